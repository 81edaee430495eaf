/*
 * Checks and reshapes translation text for the editors. RefusedCharacter finds the first character
 * a stored text cannot hold, and JoinLines folds pasted lines into one line. ShowValue and
 * PlainValue turn a value's text form, whose code parts sit between CodeOpen and CodeClose, into
 * the grid's one-line view with marks, or into plain text. Both scan code parts the same way and
 * show each through ShownCode. EditTexts supplies the translated messages the window shows about
 * editing.
 */
#include "edittext.h"

#include "phrasestore.h"

std::optional<QString> RefusedCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ReplacementCharacter)
            return QString(c);
        if (!c.isSurrogate())
            continue;
        // A high surrogate followed by a low one is a valid pair: i steps over the low half so it
        // is not checked again. A lone half, such as a high surrogate at the very end, is refused.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            return QString(c);
    }
    return std::nullopt;
}

JoinedLines JoinLines(QStringView text)
{
    JoinedLines out;
    qsizetype from = 0;
    // Breaks at either end are trimmed first, so the loop below meets only breaks between two
    // lines and never adds a blank at an end.
    while (from < text.size() && BreaksPastedLine(text[from]))
        ++from;
    qsizetype to = text.size();
    while (to > from && BreaksPastedLine(text[to - 1]))
        --to;
    out.text.reserve(to - from);
    for (qsizetype i = from; i < to;) {
        if (!BreaksPastedLine(text[i])) {
            const qsizetype start = i;
            while (i < to && !BreaksPastedLine(text[i]))
                ++i;
            out.text += text.sliced(start, i - start);
            continue;
        }
        // No bound check is needed here: text[to - 1] is no break, so the run stops before to. For
        // example, "a\r\n\nb" becomes "a b" with joined set.
        while (BreaksPastedLine(text[i]))
            ++i;
        out.text += u' ';
        out.joined = true;
    }
    return out;
}

ShownValue ShowValue(QStringView value)
{
    ShownValue out;
    out.text.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const QChar c = value[i];
        if (c == u'\r' || c == u'\n') {
            out.marks.append({out.text.size(), 1, ValueMark::LineBreak});
            out.text += LineBreakMark;
            // "\r\n" is one break and one mark: "a\r\nb" shows as a↵b, with a single LineBreak
            // mark at 1.
            i += c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n' ? 2 : 1;
        } else if (c == CodeOpen) {
            // A value cut short (a long one's start) may end inside a code part.
            qsizetype close = value.indexOf(CodeClose, i + 1);
            // With no close, the code part runs to the end, and i = close + 1 then passes the end,
            // which ends the loop.
            if (close < 0)
                close = value.size();
            const qsizetype start = out.text.size();
            out.text += CodeMarkOpen;
            out.text += ShownCode(value.sliced(i + 1, close - i - 1));
            out.text += CodeMarkClose;
            // The mark covers the brackets as well as the code between them.
            out.marks.append({start, out.text.size() - start, ValueMark::Code});
            i = close + 1;
        } else {
            if (c != CodeClose) // a stray close is no character of the text
                out.text += c;
            ++i;
        }
    }
    return out;
}

QString PlainValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] == CodeOpen) {
            qsizetype close = value.indexOf(CodeClose, i + 1);
            if (close < 0)
                close = value.size();
            out += ShownCode(value.sliced(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (value[i] != CodeClose)
            out += value[i];
        ++i;
    }
    return out;
}

QStringView ShownCode(QStringView code)
{
    // Only a quoted string whose text starts with $ or { loses its quotes: "\"$name\"" shows as
    // $name, while "\"x\"" stays as written.
    if (code.size() >= 3 && code.front() == u'"' && code.back() == u'"' &&
        (code[1] == u'$' || code[1] == u'{'))
        return code.sliced(1, code.size() - 2);
    return code;
}

QString EditTexts::NotEditable()
{
    return tr("This value is code, not text (a constant, a number or an expression), so it is kept "
              "as the template has it");
}

QString EditTexts::StateName(TranslationState state)
{
    switch (state) {
    case TranslationState::tsMissing:
        return tr("Missing: the translation file does not have this phrase");
    case TranslationState::tsUntranslated:
        return tr("Untranslated: the text is still the original's");
    case TranslationState::tsTranslated:
        return tr("Translated");
    case TranslationState::tsNeedsReview:
        return tr("Needs review");
    case TranslationState::tsObsolete:
        return Obsolete();
    }
    // A value outside the enum's cases gets an empty name.
    return {};
}

QString EditTexts::Obsolete()
{
    return tr("Obsolete: the translation has this phrase and the template does not. It is saved "
              "until Edit > Remove obsolete phrases takes it out");
}

QString EditTexts::LinesJoined()
{
    return tr("The pasted lines were joined with blanks, as the original is one line; Shift+Enter "
              "makes a line break");
}
