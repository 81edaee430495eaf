#include "phraseexchange.h"

#include "phpvalue.h"
#include "phrasedocument.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <optional>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("PhraseExchange", text);
}

// A text form (in the shown form the document lends) as a unit's text: decoded, each code part
// as the window shows it.
QString UnitText(const TextCodec& codec, QByteArrayView text)
{
    const QString decoded = codec.ToUnicode(text);
    if (!decoded.contains(CodeMarkOpen))
        return decoded;
    QString out;
    out.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const qsizetype open = decoded.indexOf(CodeMarkOpen, i);
        const qsizetype close = open < 0 ? -1 : decoded.indexOf(CodeMarkClose, open + 1);
        if (close < 0) {
            out += QStringView(decoded).sliced(i);
            break;
        }
        out += QStringView(decoded).sliced(i, open - i);
        out += CodeMarkOpen;
        out += ShownCodePart(QStringView(decoded).sliced(open + 1, close - open - 1));
        out += CodeMarkClose;
        i = close + 1;
    }
    return out;
}

// Other tools may write a line end in their own way (XML reads CR LF as LF): texts that differ
// only there are the same text.
QString SameLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// One code part of a phrase: as shown, and the bytes of its text form.
struct CodePart
{
    QString shown;
    QByteArray code;
};

QList<CodePart> CodePartsOf(const TextCodec& codec, QByteArrayView text)
{
    QList<CodePart> parts;
    for (const QByteArrayView code : PhpCodeParts(text))
        parts.append({ShownCodePart(codec.ToUnicode(code)).toString(), code.toByteArray()});
    return parts;
}

QStringList Shown(const QList<CodePart>& parts)
{
    QStringList shown;
    for (const CodePart& p : parts)
        shown.append(p.shown);
    shown.sort();
    return shown;
}

// A piece of a unit's target: text, or a code part as shown.
struct Piece
{
    bool code = false;
    QString text;
};

// Splits a target at its marked code parts (XLIFF).
QList<Piece> MarkedPieces(QStringView target)
{
    QList<Piece> pieces;
    for (qsizetype i = 0; i < target.size();) {
        const qsizetype open = target.indexOf(CodeMarkOpen, i);
        const qsizetype close = open < 0 ? -1 : target.indexOf(CodeMarkClose, open + 1);
        if (close < 0) {
            pieces.append({false, target.sliced(i).toString()});
            break;
        }
        pieces.append({false, target.sliced(i, open - i).toString()});
        pieces.append({true, target.sliced(open + 1, close - open - 1).toString()});
        i = close + 1;
    }
    return pieces;
}

// Splits a PO target at its ⟨code⟩: brackets around one of the phrase's code parts are that
// code part; around anything else they are text where the original has them as text, and an
// invented code part otherwise (nothing), named in *invented.
std::optional<QList<Piece>> BracketedPieces(QStringView target, const QStringList& known,
                                            const QString& original, QString* invented)
{
    QList<Piece> pieces;
    QString text;
    for (qsizetype i = 0; i < target.size();) {
        const qsizetype open = target.indexOf(CodeBracketOpen, i);
        const qsizetype close = open < 0 ? -1 : target.indexOf(CodeBracketClose, open + 1);
        if (close < 0) {
            text += target.sliced(i);
            break;
        }
        text += target.sliced(i, open - i);
        const QString code = target.sliced(open + 1, close - open - 1).toString();
        if (known.contains(code)) {
            pieces.append({false, text});
            text.clear();
            pieces.append({true, code});
        } else if (original.contains(target.sliced(open, close + 1 - open))) {
            text += target.sliced(open, close + 1 - open);
        } else {
            *invented = target.sliced(open, close + 1 - open).toString();
            return std::nullopt;
        }
        i = close + 1;
    }
    pieces.append({false, text});
    return pieces;
}

// The first character of a typed text that no stored text may hold: what stands for bytes that
// could not be read, a lone surrogate, NUL (where PHP's text would end for this program), and
// the marks of code parts and kept characters, which only this program writes.
std::optional<char32_t> RefusedCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c == QChar::ReplacementCharacter || c.unicode() == 0 ||
            (c.unicode() >= 0x0e && c.unicode() <= 0x11))
            return c.unicode();
    }
    return std::nullopt;
}

QString CharacterName(char32_t c)
{
    return QStringLiteral("U+") + QString::number(quint32(c), 16).rightJustified(4, u'0').toUpper();
}

// A text of one line, as the window makes a pasted text for a phrase whose original has no line
// break: each run of breaks between two lines becomes a blank, and those at either end go.
QString JoinedLines(QStringView text)
{
    QString out;
    qsizetype from = 0, to = text.size();
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    while (from < to && isBreak(text[from]))
        ++from;
    while (to > from && isBreak(text[to - 1]))
        --to;
    for (qsizetype i = from; i < to;) {
        if (!isBreak(text[i])) {
            out += text[i++];
            continue;
        }
        while (isBreak(text[i]))
            ++i;
        out += u' ';
    }
    return out;
}

} // namespace

QList<ExchangeUnit> ExportUnits(const PhraseDocument& doc, const TextCodec& codec)
{
    QList<ExchangeUnit> units;
    BorrowedPhraseTexts texts;
    for (int i = 0; i < doc.Store().TemplateCount(); ++i) {
        if (!doc.PhraseEditable(i))
            continue;
        doc.BorrowPhraseTexts(i, texts, true, true);
        ExchangeUnit unit;
        unit.key = codec.ToUnicode(texts.key);
        unit.source = UnitText(codec, texts.original);
        unit.line = doc.PhraseKeyTag(i) + 1;
        switch (doc.PhraseState(i)) {
        case TranslationState::tsTranslated:
            unit.state = UnitState::Translated;
            break;
        case TranslationState::tsNeedsReview:
            unit.state = UnitState::NeedsReview;
            break;
        default:
            unit.state = UnitState::New;
            break;
        }
        if (unit.state != UnitState::New)
            unit.target = UnitText(codec, texts.translation);
        unit.hasTarget = unit.state != UnitState::New;
        units.append(unit);
    }
    return units;
}

namespace {

// The code parts a target has, against those of the original (refused: what it drops and adds).
QString CodeDifference(const QStringList& original, QStringList target)
{
    QStringList dropped;
    for (const QString& code : original)
        if (!target.removeOne(code))
            dropped.append(CodeBracketOpen + code + CodeBracketClose);
    QStringList added;
    for (const QString& code : target)
        added.append(CodeBracketOpen + code + CodeBracketClose);
    if (!dropped.isEmpty() && !added.isEmpty())
        return Tr("the translation drops the code %1 and adds %2")
            .arg(dropped.join(u", "), added.join(u", "));
    if (!dropped.isEmpty())
        return Tr("the translation drops the code %1").arg(dropped.join(u", "));
    return Tr("the translation adds the code %1, which its original does not have")
        .arg(added.join(u", "));
}

// What one phrase is, for typing a unit's target into it.
struct PhraseForTyping
{
    QString original; ///< as a unit's text
    QList<CodePart> originalCode;
    QList<CodePart> translationCode;
    bool oneLine = false;
    bool bracketLine = false;
};

// The shown text form of unit's target, as typed into the phrase: its code parts those of the
// phrase, its text in the document's encoding. Nothing, with why, when it cannot be typed;
// notes says what changed on the way.
std::optional<QByteArray> TypedTarget(const ExchangeUnit& unit, const PhraseForTyping& phrase,
                                      const TextCodec& codec, QString* why, QStringList* notes)
{
    QString target = unit.target;
    if (phrase.oneLine && (target.contains(u'\n') || target.contains(u'\r'))) {
        target = JoinedLines(target);
        notes->append(Tr("its original is one line, so the lines were joined with blanks"));
    }
    QStringList known;
    for (const QList<CodePart>* parts : {&phrase.originalCode, &phrase.translationCode})
        for (const CodePart& p : *parts)
            if (!known.contains(p.shown))
                known.append(p.shown);
    QList<Piece> pieces;
    if (unit.bracketedCode) {
        QString invented;
        const auto split =
            BracketedPieces(target, known, BracketedCode(phrase.original), &invented);
        if (!split) {
            *why = Tr("%1 is no code of its original; the translation may only move the original's "
                      "code")
                       .arg(invented);
            return std::nullopt;
        }
        pieces = *split;
    } else {
        pieces = MarkedPieces(target);
    }
    QStringList codes;
    for (const Piece& p : pieces)
        if (p.code)
            codes.append(p.text);
    codes.sort();
    const QStringList originalCodes = Shown(phrase.originalCode);
    if (codes != originalCodes && codes != Shown(phrase.translationCode)) {
        *why = CodeDifference(originalCodes, codes);
        return std::nullopt;
    }
    QString text; // the text pieces, for the checks of a bracket line
    for (const Piece& p : pieces) {
        if (p.code)
            continue;
        if (const std::optional<char32_t> c = RefusedCharacter(p.text)) {
            *why = Tr("the translation holds the character %1, which no translation may hold")
                       .arg(CharacterName(*c));
            return std::nullopt;
        }
        text += p.text;
    }
    // A bracket line stands outside PHP code: an open tag there would start code, and "]]" or
    // a final "]" would end the value early when the file is read again.
    if (phrase.bracketLine && text.contains(QStringLiteral("<?"))) {
        *why = Tr("the translation holds <?, which would begin PHP code in a bracket line");
        return std::nullopt;
    }
    if (phrase.bracketLine && (text.contains(QStringLiteral("]]")) || text.endsWith(u']'))) {
        *why = Tr("the translation holds ]] or ends with ], which would end a bracket line's "
                  "value early");
        return std::nullopt;
    }
    QByteArray bytes;
    QList<CodePart> left = phrase.originalCode + phrase.translationCode;
    bool kept = false;
    for (const Piece& p : pieces) {
        if (p.code) {
            const auto match = std::find_if(left.begin(), left.end(),
                                            [&](const CodePart& c) { return c.shown == p.text; });
            bytes += PhpCodeOpen + match->code + PhpCodeClose;
            left.erase(match);
            continue;
        }
        QString bad;
        if (const std::optional<QByteArray> encoded = codec.FromUnicode(p.text, &bad)) {
            bytes += *encoded;
            continue;
        }
        // Kept as the window keeps a typed character its encoding lacks: the file gets its
        // HTML entity.
        bytes += codec.Encode(p.text);
        if (!kept)
            notes->append(Tr("\"%1\" cannot be written in %2, so the file gets its HTML entity")
                              .arg(bad, QString::fromLatin1(codec.Name())));
        kept = true;
    }
    return bytes;
}

} // namespace

ImportReport ImportUnits(PhraseDocument& doc, const TextCodec& codec,
                         const QList<ExchangeUnit>& units)
{
    ImportReport report;
    QHash<QString, int> phrases;
    for (int i = 0; i < doc.Store().TemplateCount(); ++i) {
        const QString key = codec.ToUnicode(doc.PhraseKey(i));
        if (!phrases.contains(key))
            phrases.insert(key, i);
    }
    QHash<int, int> taken; // phrase: the line of the unit that gave it
    BorrowedPhraseTexts texts;
    for (const ExchangeUnit& unit : units) {
        const auto say = [&](bool refused, const QString& text) {
            report.messages.append({unit.line, refused, unit.key + QStringLiteral(": ") + text});
            report.refused += refused;
        };
        if (unit.key.isEmpty()) {
            report.messages.append({unit.line, false,
                                    Tr("a unit without a key (msgctxt, or a trans-unit's id) names "
                                       "no phrase; skipped")});
            continue;
        }
        const auto found = phrases.constFind(unit.key);
        if (found == phrases.constEnd()) {
            say(false, Tr("the template has no such phrase; skipped"));
            continue;
        }
        const int i = *found;
        if (const auto before = taken.constFind(i); before != taken.constEnd()) {
            say(false, Tr("given on line %1 already; skipped").arg(*before));
            continue;
        }
        taken.insert(i, unit.line);
        if (!unit.problem.isEmpty()) {
            say(true, unit.problem + Tr("; the phrase is left as it was"));
            continue;
        }
        if (!doc.PhraseEditable(i)) {
            say(false, Tr("its value is code, not text, and stays as the template has it; "
                          "skipped"));
            continue;
        }
        if (!unit.hasTarget)
            continue;
        doc.BorrowPhraseTexts(i, texts, true, true);
        PhraseForTyping phrase;
        phrase.original = UnitText(codec, texts.original);
        const QString current = UnitText(codec, texts.translation);
        const auto asUnit = [&](const QString& text) {
            return SameLineEnds(unit.bracketedCode ? BracketedCode(text) : text);
        };
        const bool sourceChanged = SameLineEnds(unit.source) != asUnit(phrase.original);
        const TranslationState wanted = unit.state == UnitState::NeedsReview || sourceChanged
                                            ? TranslationState::tsNeedsReview
                                            : TranslationState::tsTranslated;
        const TranslationState now = doc.PhraseState(i);
        const auto setState = [&] {
            if (now != wanted && doc.SetPhraseState(i, wanted)) {
                ++report.stateChanges;
                if (sourceChanged)
                    say(false, Tr("its original is no longer the one the file gives, so it needs "
                                  "review"));
            }
        };
        if (now != TranslationState::tsMissing && SameLineEnds(unit.target) == asUnit(current)) {
            setState();
            continue;
        }
        phrase.originalCode = CodePartsOf(codec, texts.original);
        phrase.translationCode = CodePartsOf(codec, texts.translation);
        phrase.oneLine = !texts.original.contains('\n') && !texts.original.contains('\r');
        phrase.bracketLine = doc.PhraseKind(i) == PhraseLineKind::lkBracket;
        QString why;
        QStringList notes;
        const std::optional<QByteArray> typed = TypedTarget(unit, phrase, codec, &why, &notes);
        if (!typed) {
            say(true, why + Tr("; the phrase is left as it was"));
            continue;
        }
        // A missing phrase given the template's own text changes no text, but the file gets it.
        if (!doc.CommitTranslation(i, *typed) && now != TranslationState::tsMissing) {
            setState(); // the same text once joined into one line
            continue;
        }
        doc.SetPhraseState(i, wanted);
        ++report.changed;
        for (const QString& note : notes)
            say(false, note);
        if (sourceChanged)
            say(false, Tr("its original is no longer the one the file gives, so it needs review"));
    }
    return report;
}
