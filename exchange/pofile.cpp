#include "pofile.h"

#include "asciicase.h"

#include <QCoreApplication>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("PoFile", text);
}

// --- writing

// Appends text as the inside of a PO string: quotes, backslashes and control characters escaped
// as C does, every other character in UTF-8.
void AppendEscaped(QByteArray& out, QStringView text)
{
    qsizetype plain = 0;
    const auto flush = [&](qsizetype end) {
        if (end > plain)
            out += text.sliced(plain, end - plain).toUtf8();
        plain = end;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* escape = c == u'\\'   ? "\\\\"
                             : c == u'"'  ? "\\\""
                             : c == u'\n' ? "\\n"
                             : c == u'\t' ? "\\t"
                             : c == u'\r' ? "\\r"
                                          : nullptr;
        if (!escape && c >= 0x20 && c != 0x7f)
            continue;
        flush(i);
        if (escape) {
            out += escape;
        } else {
            // Octal, as gettext writes it: a hex escape would take the digits after it along.
            out += '\\';
            out += char('0' + ((c >> 6) & 7));
            out += char('0' + ((c >> 3) & 7));
            out += char('0' + (c & 7));
        }
        plain = i + 1;
    }
    flush(text.size());
}

// keyword "text", or for a text with line breaks before its end, keyword "" and then each line
// (ending with its \n) as a string of its own, as PO editors show it.
void AppendString(QByteArray& out, const char* keyword, QStringView text)
{
    out += keyword;
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak < 0 || firstBreak == text.size() - 1) {
        out += " \"";
        AppendEscaped(out, text);
        out += "\"\n";
        return;
    }
    out += " \"\"\n";
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf(u'\n', from);
        const qsizetype to = end < 0 ? text.size() : end + 1;
        out += '"';
        AppendEscaped(out, text.sliced(from, to - from));
        out += "\"\n";
        from = to;
    }
}

// --- reading

// An entry as read, its strings as the file's bytes until the charset is known.
struct PoEntry
{
    qint64 line = 0; ///< of its first keyword
    QByteArray context;
    QByteArray id;
    QByteArray str;
    bool hasContext = false;
    bool hasId = false;
    bool hasStr = false;
    bool plural = false;
    bool fuzzy = false;
};

[[noreturn]] void Fail(qint64 line, const QString& message)
{
    throw EExchangeReadError(line, message);
}

// Reads the string that begins at line[at] (its opening quote) into out; nothing but blanks may
// follow it on the line.
void ReadString(QByteArrayView line, qsizetype at, qint64 lineNumber, QByteArray& out)
{
    if (at >= line.size() || line[at] != '"')
        Fail(lineNumber, Tr("a string in double quotes is expected"));
    qsizetype i = at + 1;
    for (;;) {
        if (i >= line.size())
            Fail(lineNumber, Tr("the string does not end on its line"));
        const char c = line[i++];
        if (c == '"')
            break;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= line.size())
            Fail(lineNumber, Tr("the string does not end on its line"));
        const char e = line[i++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '\\':
        case '"':
        case '\'':
        case '?':
            out += e;
            break;
        case 'x': {
            int value = 0, digits = 0;
            for (int d; i < line.size() && (d = AsciiHexValue(line[i])) >= 0; ++i, ++digits)
                value = (value * 16 + d) & 0xff;
            if (digits == 0)
                Fail(lineNumber, Tr("\\x without hexadecimal digits"));
            out += char(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int n = 1; n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n)
                    value = value * 8 + (line[i++] - '0');
                out += char(value & 0xff);
                break;
            }
            Fail(lineNumber, Tr("unknown escape \\%1").arg(QString::fromLatin1(&e, 1)));
        }
    }
    for (; i < line.size(); ++i)
        if (line[i] != ' ' && line[i] != '\t')
            Fail(lineNumber, Tr("text after the string's closing quote"));
}

qsizetype SkipBlanks(QByteArrayView line, qsizetype i)
{
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i;
}

// The entries of a PO file, in order, the header entry among them.
QList<PoEntry> ReadEntries(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QList<PoEntry> entries;
    PoEntry entry;
    QByteArray ignored;            // the strings of msgid_plural and msgstr[1] on
    QByteArray* strings = nullptr; // what a string on a line of its own goes on
    qint64 lineNumber = 0;
    const auto finish = [&] {
        if (entry.hasStr)
            entries.append(entry);
        entry = PoEntry();
        strings = nullptr;
    };
    for (qsizetype from = 0; from < data.size();) {
        qsizetype end = data.indexOf('\n', from);
        if (end < 0)
            end = data.size();
        QByteArrayView line = data.sliced(from, end - from);
        from = end + 1;
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype start = SkipBlanks(line, 0);
        if (start == line.size())
            continue; // entries are told apart by their keywords, not by blank lines
        if (line[start] == '#') {
            // A comment after a msgstr begins the next entry.
            if (entry.hasStr)
                finish();
            strings = nullptr;
            const QByteArrayView comment = line.sliced(start);
            if (comment.startsWith("#,"))
                for (const QByteArrayView flag : comment.sliced(2).toByteArray().split(','))
                    entry.fuzzy = entry.fuzzy || flag.trimmed() == "fuzzy";
            continue; // #~ (obsolete), #: #. #| and a translator's # say nothing to import
        }
        if (line[start] == '"') {
            if (!strings)
                Fail(lineNumber, Tr("a string that follows no keyword"));
            ReadString(line, start, lineNumber, *strings);
            continue;
        }
        qsizetype k = start;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '"')
            ++k;
        const QByteArrayView keyword = line.sliced(start, k - start);
        const qsizetype at = SkipBlanks(line, k);
        if (keyword == "msgctxt") {
            if (entry.hasStr)
                finish();
            else if (entry.hasContext || entry.hasId)
                Fail(lineNumber, Tr("msgctxt inside an entry that has no msgstr yet"));
            entry.hasContext = true;
            entry.line = lineNumber;
            strings = &entry.context;
        } else if (keyword == "msgid") {
            if (entry.hasStr)
                finish();
            else if (entry.hasId)
                Fail(lineNumber, Tr("msgid follows a msgid that has no msgstr"));
            entry.hasId = true;
            if (!entry.hasContext)
                entry.line = lineNumber;
            strings = &entry.id;
        } else if (keyword == "msgid_plural") {
            if (!entry.hasId || entry.hasStr || entry.plural)
                Fail(lineNumber, Tr("msgid_plural without the msgid it belongs to"));
            entry.plural = true;
            ignored.clear();
            strings = &ignored;
        } else if (keyword == "msgstr" || keyword.startsWith("msgstr[")) {
            const bool indexed = keyword != "msgstr";
            if (!entry.hasId)
                Fail(lineNumber, Tr("msgstr without a msgid before it"));
            if (indexed != entry.plural)
                Fail(lineNumber, indexed ? Tr("msgstr[N] in an entry without msgid_plural")
                                         : Tr("msgstr in a plural entry, which takes msgstr[N]"));
            if (!indexed && entry.hasStr)
                Fail(lineNumber, Tr("a second msgstr in one entry"));
            // msgstr[0] is kept only so that the entry ends; a plural entry is refused anyway.
            strings = indexed && entry.hasStr ? &ignored : &entry.str;
            ignored.clear();
            entry.hasStr = true;
        } else {
            Fail(lineNumber, Tr("\"%1\" is no PO keyword").arg(QString::fromUtf8(keyword)));
        }
        ReadString(line, at, lineNumber, *strings);
    }
    if (!entry.hasStr && (entry.hasContext || entry.hasId))
        Fail(lineNumber, Tr("the last entry has no msgstr"));
    finish();
    return entries;
}

// The charset the header entry's Content-Type names, or empty.
QByteArray HeaderCharset(const QByteArray& header)
{
    for (const QByteArrayView line : header.split('\n')) {
        if (!line.trimmed().toByteArray().toLower().startsWith("content-type:"))
            continue;
        const qsizetype at = line.toByteArray().toLower().indexOf("charset=");
        if (at < 0)
            return {};
        QByteArrayView rest = line.sliced(at + 8);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != ';' && rest[end] != ' ')
            ++end;
        return rest.first(end).trimmed().toByteArray();
    }
    return {};
}

// A name on a comment line: a line break in it would begin a line that is no comment.
QByteArray CommentText(QString text)
{
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    return text.toUtf8();
}

} // namespace

QByteArray WritePo(const ExchangeHeader& header, const QList<ExchangeUnit>& units)
{
    QByteArray out;
    out += "# " + CommentText(header.translationName) + ", the translation of " +
           CommentText(header.templateName) + ".\n";
    out += "# msgctxt is the phrase's key. \xE2\x9F\xA8...\xE2\x9F\xA9 is PHP code: keep each one, "
           "as it is, in the translation.\n";
    QString fields;
    fields +=
        u"Project-Id-Version: "_s + QString::fromUtf8(CommentText(header.translationName)) + u'\n';
    fields += u"PO-Revision-Date: "_s +
              header.revised.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + u"+0000\n"_s;
    fields += u"Last-Translator: \nLanguage-Team: \n"_s;
    // An empty Language is a header's unfilled default: the field is left out instead.
    if (!header.targetLanguage.isEmpty())
        fields += u"Language: "_s + header.targetLanguage + u'\n';
    fields += u"MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
              u"Content-Transfer-Encoding: 8bit\n"_s;
    fields += u"X-Generator: "_s + header.generator + u'\n';
    AppendString(out, "msgid", u"");
    AppendString(out, "msgstr", fields);
    for (const ExchangeUnit& unit : units) {
        out += '\n';
        if (unit.source.contains(CodeMarkOpen))
            out += "#. \xE2\x9F\xA8...\xE2\x9F\xA9 is PHP code: keep each one as it is; it may "
                   "move.\n";
        out +=
            "#: " + CommentText(header.templateName) + ':' + QByteArray::number(unit.line) + '\n';
        if (unit.state == UnitState::NeedsReview)
            out += "#, fuzzy\n";
        AppendString(out, "msgctxt", unit.key);
        AppendString(out, "msgid", BracketedCode(unit.source));
        AppendString(out, "msgstr",
                     unit.state == UnitState::New ? QString() : BracketedCode(unit.target));
    }
    return out;
}

QList<ExchangeUnit> ReadPo(QByteArrayView data)
{
    const QList<PoEntry> entries = ReadEntries(data);
    QByteArray charset = "UTF-8";
    for (const PoEntry& e : entries) {
        if (e.hasContext || !e.id.isEmpty())
            continue;
        const QByteArray named = HeaderCharset(e.str);
        // "CHARSET" is the unfilled header of a template, whose texts are ASCII.
        if (!named.isEmpty() && named.toUpper() != "CHARSET")
            charset = named;
        if (!QStringDecoder(charset.constData()).isValid())
            Fail(e.line, Tr("the header names the charset %1, which this program cannot read")
                             .arg(QString::fromLatin1(charset)));
        break;
    }
    // Each string is decoded on its own; a U+FEFF beginning one is a character of its text, not
    // a byte order mark (the file's own mark is skipped above).
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const auto decode = [&](const QByteArray& bytes, qint64 line) {
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            Fail(line, Tr("text that is not valid %1, the charset of the file")
                           .arg(QString::fromLatin1(charset)));
        return text;
    };
    QList<ExchangeUnit> units;
    for (const PoEntry& e : entries) {
        if (!e.hasContext && e.id.isEmpty())
            continue; // the header
        ExchangeUnit unit;
        unit.key = decode(e.context, e.line);
        unit.source = decode(e.id, e.line);
        unit.target = decode(e.str, e.line);
        unit.hasTarget = !unit.target.isEmpty();
        unit.state = !unit.hasTarget ? UnitState::New
                     : e.fuzzy       ? UnitState::NeedsReview
                                     : UnitState::Translated;
        unit.bracketedCode = true;
        unit.line = int(e.line);
        if (e.plural)
            unit.problem = Tr("a plural entry (msgid_plural): a phrase of a PHP language file "
                              "has one text");
        units.append(unit);
    }
    return units;
}
