#include "utf8conversion.h"

#include "asciicase.h"

#include "encodingdetect.h"
#include "phplexer.h"
#include "phpvalue.h"
#include "textcodec.h"
#include "textlines.h"

#include <QHash>
#include <optional>

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The byte of the \x or octal escape at text[at] (a backslash) and the escape's length, when it
// writes one above 0x7F.
std::optional<std::pair<char, qsizetype>> HighByteEscape(QByteArrayView text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != '\\')
        return std::nullopt;
    int value = 0;
    qsizetype i = at + 1;
    if (text[i] == 'x') {
        ++i;
        while (i < text.size() && i < at + 4 && AsciiHexValue(text[i]) >= 0)
            value = value * 16 + AsciiHexValue(text[i++]);
        if (i == at + 2)
            return std::nullopt;
    } else {
        while (i < text.size() && i < at + 4 && IsOctal(text[i]))
            value = value * 8 + (text[i++] - '0');
        if (i == at + 1)
            return std::nullopt;
    }
    if (value < 0x80 || value > 0xFF)
        return std::nullopt;
    return std::pair{char(value), i - at};
}

// The escapes of high bytes in a UTF-8 text form of PHP's double-quoted convention, each run that
// the old encoding reads as whole characters written as those characters. Code parts and
// escaped backslashes are passed over.
QByteArray EscapesInUtf8(const QByteArray& text, const TextCodec& from)
{
    if (!text.contains('\\'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    bool inCode = false;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == PhpCodeOpen || c == PhpCodeClose)
            inCode = c == PhpCodeOpen;
        if (inCode || c != '\\') {
            out += c;
            ++i;
            continue;
        }
        QByteArray bytes;
        qsizetype end = i;
        while (const auto escape = HighByteEscape(text, end)) {
            bytes += escape->first;
            end += escape->second;
        }
        const QString characters = from.ToUnicode(bytes);
        if (bytes.isEmpty() || characters.contains(QChar::ReplacementCharacter)) {
            // Not an escape of a high byte, or bytes that make no character of their own here.
            const qsizetype n = bytes.isEmpty() ? std::min<qsizetype>(2, text.size() - i) : end - i;
            out += QByteArrayView(text).sliced(i, n);
            i += n;
            continue;
        }
        out += characters.toUtf8();
        i = end;
    }
    return out;
}

// PHP code in UTF-8, read as PHP reads it: in a double-byte encoding, a string's character whose
// second byte is 0x5C loses the backslash that escaped that byte for PHP (PhpTextShown), which
// no UTF-8 character needs. A nowdoc's and a comment's bytes are never escapes.
QByteArray CodeInUtf8(QByteArrayView code, const PhpLexOptions& options, const TextCodec& from)
{
    if (from.LeadBytes().scheme != LeadByteTable::Scheme::DoubleByte)
        return from.ToUnicode(code).toUtf8();
    QByteArray read;
    read.reserve(code.size());
    QByteArray scratch;
    qsizetype done = 0;
    LexPhp(code, options, [&](const PhpToken& t) {
        const char quote =
            t.kind == PhpTokenKind::SingleQuoted                                         ? '\''
            : t.kind == PhpTokenKind::DoubleQuoted || t.kind == PhpTokenKind::Backquoted ? '"'
            : t.kind == PhpTokenKind::Heredoc                                            ? 'h'
                                                                                         : '\0';
        if (quote == '\0')
            return;
        read += code.sliced(done, t.offset - done);
        read += PhpTextShown(code.sliced(t.offset, t.length), quote, from.LeadBytes(), scratch);
        done = t.offset + t.length;
    });
    read += code.sliced(done);
    return from.ToUnicode(read).toUtf8();
}

QByteArray FileInUtf8(const QByteArray& data, QByteArrayView text, const PhpLexOptions& options,
                      const TextCodec& from)
{
    QByteArray out = DeclaringUtf8(CodeInUtf8(text, options, from));
    out += QByteArrayView(data).sliced(text.size());
    return out;
}

QByteArray BytesInUtf8(QByteArrayView bytes, const TextCodec& from)
{
    return from.ToUnicode(bytes).toUtf8();
}

} // namespace

QByteArray TextInUtf8(QByteArrayView text, char quote, const TextCodec& from)
{
    QByteArray scratch;
    QByteArray out = from.ToUnicode(PhpTextShown(text, quote, from.LeadBytes(), scratch)).toUtf8();
    if (quote == '"' || quote == 'h')
        out = EscapesInUtf8(out, from);
    return out;
}

QByteArray DeclaringUtf8(QByteArrayView text)
{
    QByteArray out;
    qsizetype from = 0;
    for (auto found = FindEncodingDeclaration(text); found;
         found = FindEncodingDeclaration(text, found->start + found->length)) {
        if (found->name == "UTF-8")
            continue;
        out += text.sliced(from, found->start - from);
        out += "UTF-8";
        from = found->start + found->length;
    }
    if (from == 0)
        return text.toByteArray();
    out += text.sliced(from);
    return out;
}

QByteArray PhraseDeclaringUtf8(QByteArrayView key, QByteArrayView text)
{
    QByteArray out = DeclaringUtf8(text);
    if (out != text)
        return out;
    // The key and its value as a statement gives them: the declaration names the whole text.
    QByteArray statement = key.toByteArray();
    statement += "='";
    statement += text;
    statement += '\'';
    const auto found = FindEncodingDeclaration(statement);
    if (found && found->name != "UTF-8" && found->start == key.size() + 2 &&
        found->length == text.size())
        return "UTF-8";
    return out;
}

PhraseStore StoreInUtf8(const PhraseStore& store, const TextCodec& from)
{
    const PhpLexOptions& read = store.LexOptions();
    PhpLexOptions options = read;
    options.encoding = LeadByteTable::Utf8();
    PhraseStore out;
    out.LoadTemplate(FileInUtf8(store.TemplateData(), store.TemplateText(), read, from), options);
    if (const QByteArray* merged = store.LastMergedData())
        out.Merge(FileInUtf8(*merged, TextBeforeNul(*merged), read, from));

    // Phrase by phrase as the store has them: the same keys in the same order, unless the bytes
    // read otherwise in UTF-8 (a trail byte 0x5C of a double-byte encoding the store was not
    // read in); then each phrase finds its own key.
    const bool sameCount = out.TemplateCount() == store.TemplateCount();
    QHash<QByteArray, int> byKey;
    QByteArray keyScratch;
    const auto before = [&](int i) -> int {
        const QByteArray key = BytesInUtf8(out.Key(i, keyScratch), from);
        if (sameCount && BytesInUtf8(store.Key(i, keyScratch), from) == key)
            return i;
        if (byKey.isEmpty())
            for (int k = 0; k < store.TemplateCount(); ++k)
                byKey.insert(BytesInUtf8(store.Key(k, keyScratch), from), k);
        return byKey.value(key, -1);
    };
    QByteArray scratch;
    for (int i = 0; i < out.TemplateCount(); ++i) {
        const int old = before(i);
        if (old < 0)
            continue;
        TranslationState state = store.State(old);
        const QByteArray now = out.Translation(i, scratch).toByteArray();
        // A missing or untranslated phrase holds the text its file holds, converted with it;
        // any other holds the translator's own.
        const bool fromFile =
            state == TranslationState::tsMissing || state == TranslationState::tsUntranslated;
        QByteArray text = fromFile ? now
                                   : TextInUtf8(store.Translation(old, scratch),
                                                store.TranslationQuote(old), from);
        if (QByteArray declaring = PhraseDeclaringUtf8(out.Key(i, keyScratch), text);
            declaring != text) {
            text = std::move(declaring);
            state = TranslationState::tsTranslated;
        }
        if (text != now)
            out.SetTranslation(i, text, state);
        else if (out.State(i) != state)
            out.SetState(i, state);
    }

    std::vector<ObsoletePhrase> obsolete = store.ObsoletePhrases();
    for (ObsoletePhrase& phrase : obsolete) {
        phrase.key = BytesInUtf8(phrase.key, from);
        PhpLexOptions inCode = read;
        inCode.startInCode = true;
        phrase.statement = DeclaringUtf8(CodeInUtf8(phrase.statement, inCode, from));
        phrase.text = PhraseDeclaringUtf8(phrase.key, TextInUtf8(phrase.text, phrase.quote, from));
    }
    out.TakeObsolete();
    out.PutObsolete(std::move(obsolete));
    return out;
}
