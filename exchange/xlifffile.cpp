#include "xlifffile.h"

#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("XliffFile", text);
}

const QString XliffNamespace = u"urn:oasis:names:tc:xliff:document:1.2"_s;
// A character XML cannot hold stands as <x ctype="x-char-NUMBER"/>.
const QString CharType = u"x-char-"_s;

// --- writing

// What XML 1.0 lets a document hold as a character.
bool XmlAllows(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The layout between elements; text inside <source> and <target> is never indented.
void Indent(QXmlStreamWriter& w, int level)
{
    w.writeCharacters(u"\n"_s + QString(level, u' '));
}

// Writes plain text: a carriage return as a reference, which XML reads back as itself and not
// as a line end, and a character XML cannot hold as an <x/>.
void WritePlain(QXmlStreamWriter& w, QStringView text, int& specials)
{
    qsizetype plain = 0;
    const auto flush = [&](qsizetype end) {
        if (end > plain)
            w.writeCharacters(text.sliced(plain, end - plain).toString());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (c == u'\r') {
            flush(i);
            w.writeEntityReference(u"#13"_s);
            plain = i + 1;
        } else if (QChar::isSurrogate(c) || !XmlAllows(c)) {
            flush(i);
            w.writeEmptyElement(u"x"_s);
            w.writeAttribute(u"id"_s, u"c"_s + QString::number(++specials));
            w.writeAttribute(u"ctype"_s, CharType + QString::number(quint32(c)));
            plain = i + 1;
        }
        i += length - 1;
    }
    flush(text.size());
}

// Writes a unit's text, each code part a <ph>. codes holds the code of each <ph> of the source
// by its id (its index, from 1): a target's code part takes the id of the same code in the
// source, so that tools pair them; one the source lacks takes a new id.
void WriteText(QXmlStreamWriter& w, QStringView text, QList<QString>& codes, bool source)
{
    int specials = 0;
    QList<bool> used(codes.size(), false);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype open = text.indexOf(CodeMarkOpen, i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(CodeMarkClose, open + 1);
        if (close < 0) {
            WritePlain(w, text.sliced(i), specials);
            break;
        }
        WritePlain(w, text.sliced(i, open - i), specials);
        const QString code = text.sliced(open + 1, close - open - 1).toString();
        qsizetype id = -1;
        if (source) {
            codes.append(code);
            id = codes.size();
        } else {
            for (qsizetype k = 0; k < codes.size() && id < 0; ++k)
                if (!used[k] && codes[k] == code)
                    used[k] = true, id = k + 1;
            if (id < 0) {
                codes.append(code);
                used.append(true);
                id = codes.size();
            }
        }
        w.writeStartElement(u"ph"_s);
        w.writeAttribute(u"id"_s, QString::number(id));
        w.writeAttribute(u"ctype"_s, u"x-php-code"_s);
        WritePlain(w, code, specials);
        w.writeEndElement();
        i = close + 1;
    }
}

QString StateName(UnitState state)
{
    switch (state) {
    case UnitState::New:
        return u"new"_s;
    case UnitState::Translated:
        return u"translated"_s;
    case UnitState::NeedsReview:
        return u"needs-review-translation"_s;
    }
    return {};
}

// --- reading

[[noreturn]] void Fail(qint64 line, const QString& message)
{
    throw EExchangeReadError(line, message);
}

// The state a target's state attribute gives, or nothing when it names none.
std::optional<UnitState> StateNamed(QStringView name)
{
    if (name == u"new" || name == u"needs-translation")
        return UnitState::New;
    if (name == u"translated" || name == u"final" || name == u"signed-off")
        return UnitState::Translated;
    if (name.startsWith(u"needs-"))
        return UnitState::NeedsReview; // needs-review-*, needs-adaptation, needs-l10n
    return std::nullopt;
}

// Reads the content of the element just started (a <source>, a <target>, or a <g> or <mrk>
// inside one) up to its end into text, code parts marked. codes maps a <ph> id of the source to
// its code: the source fills it, a target's empty <ph> reads from it.
void ReadText(QXmlStreamReader& r, QString& text, QHash<QString, QString>& codes, bool source,
              QString& problem)
{
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::Characters:
            text += r.text();
            break;
        case QXmlStreamReader::EndElement:
            return;
        case QXmlStreamReader::StartElement: {
            const QStringView name = r.name();
            const QString id = r.attributes().value(u"id"_s).toString();
            if (name == u"ph") {
                QString code = r.readElementText(QXmlStreamReader::IncludeChildElements);
                if (source)
                    codes.insert(id, code);
                else if (code.isEmpty())
                    code = codes.value(id);
                if (code.isEmpty() && problem.isEmpty())
                    problem = Tr("a <ph> without code, and none of its id in the source");
                text += CodeMarkOpen + code + CodeMarkClose;
            } else if (name == u"x" && r.attributes().value(u"ctype"_s).startsWith(CharType)) {
                bool number = false;
                const uint c =
                    r.attributes().value(u"ctype"_s).sliced(CharType.size()).toUInt(&number);
                if (number && c <= 0x10FFFF) {
                    const char32_t one = c;
                    text += QString::fromUcs4(&one, 1);
                } else if (problem.isEmpty()) {
                    problem = Tr("an <x> whose ctype names no character");
                }
                r.skipCurrentElement();
            } else if (name == u"g" || name == u"mrk") {
                ReadText(r, text, codes, source, problem);
            } else {
                if (problem.isEmpty())
                    problem = Tr("<%1> in its text, an element this program does not write")
                                  .arg(name.toString());
                r.skipCurrentElement();
            }
            break;
        }
        default:
            break;
        }
    }
}

// Reads the <trans-unit> just started, to its end.
ExchangeUnit ReadUnit(QXmlStreamReader& r)
{
    ExchangeUnit unit;
    unit.line = int(r.lineNumber());
    const QXmlStreamAttributes attributes = r.attributes();
    unit.key = attributes.value(u"resname"_s).toString();
    if (unit.key.isEmpty())
        unit.key = attributes.value(u"id"_s).toString();
    QHash<QString, QString> codes;
    std::optional<UnitState> stated;
    while (r.readNextStartElement()) {
        if (r.name() == u"source") {
            ReadText(r, unit.source, codes, true, unit.problem);
        } else if (r.name() == u"target") {
            stated = StateNamed(r.attributes().value(u"state"_s));
            ReadText(r, unit.target, codes, false, unit.problem);
        } else {
            r.skipCurrentElement(); // notes, contexts, alternatives and nested units' kin
        }
    }
    // An empty target is a translation only where its state says it is one.
    unit.hasTarget = !unit.target.isEmpty() || stated == UnitState::Translated ||
                     stated == UnitState::NeedsReview;
    unit.state = !unit.hasTarget ? UnitState::New
                 : stated        ? (*stated == UnitState::New ? UnitState::Translated : *stated)
                                 : UnitState::Translated;
    return unit;
}

} // namespace

QByteArray WriteXliff(const ExchangeHeader& header, const QList<ExchangeUnit>& units)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    Indent(w, 0);
    w.writeDefaultNamespace(XliffNamespace);
    w.writeStartElement(XliffNamespace, u"xliff"_s);
    w.writeAttribute(u"version"_s, u"1.2"_s);
    Indent(w, 2);
    w.writeStartElement(u"file"_s);
    w.writeAttribute(u"original"_s, header.translationName);
    // The template is English unless its name says otherwise.
    w.writeAttribute(u"source-language"_s,
                     header.sourceLanguage.isEmpty() ? u"en"_s : header.sourceLanguage);
    if (!header.targetLanguage.isEmpty())
        w.writeAttribute(u"target-language"_s, header.targetLanguage);
    w.writeAttribute(u"datatype"_s, u"php"_s);
    Indent(w, 4);
    w.writeStartElement(u"header"_s);
    Indent(w, 6);
    w.writeEmptyElement(u"tool"_s);
    w.writeAttribute(u"tool-id"_s, u"quillmar"_s);
    w.writeAttribute(u"tool-name"_s, header.generator);
    Indent(w, 6);
    w.writeTextElement(u"note"_s, u"The translation of "_s + header.templateName);
    Indent(w, 4);
    w.writeEndElement(); // header
    Indent(w, 4);
    w.writeStartElement(u"body"_s);
    for (const ExchangeUnit& unit : units) {
        Indent(w, 6);
        w.writeStartElement(u"trans-unit"_s);
        w.writeAttribute(u"id"_s, unit.key);
        w.writeAttribute(u"resname"_s, unit.key);
        w.writeAttribute(u"xml:space"_s, u"preserve"_s);
        QList<QString> codes;
        Indent(w, 8);
        w.writeStartElement(u"source"_s);
        WriteText(w, unit.source, codes, true);
        w.writeEndElement();
        Indent(w, 8);
        w.writeStartElement(u"target"_s);
        w.writeAttribute(u"state"_s, StateName(unit.state));
        if (unit.state != UnitState::New)
            WriteText(w, unit.target, codes, false);
        w.writeEndElement();
        Indent(w, 8);
        w.writeStartElement(u"context-group"_s);
        w.writeAttribute(u"purpose"_s, u"location"_s);
        Indent(w, 10);
        w.writeStartElement(u"context"_s);
        w.writeAttribute(u"context-type"_s, u"sourcefile"_s);
        w.writeCharacters(header.templateName);
        w.writeEndElement();
        Indent(w, 10);
        w.writeStartElement(u"context"_s);
        w.writeAttribute(u"context-type"_s, u"linenumber"_s);
        w.writeCharacters(QString::number(unit.line));
        w.writeEndElement();
        Indent(w, 8);
        w.writeEndElement(); // context-group
        Indent(w, 6);
        w.writeEndElement(); // trans-unit
    }
    Indent(w, 4);
    w.writeEndElement(); // body
    Indent(w, 2);
    w.writeEndElement(); // file
    Indent(w, 0);
    w.writeEndElement(); // xliff
    w.writeEndDocument();
    return out;
}

QList<ExchangeUnit> ReadXliff(QByteArrayView data)
{
    QXmlStreamReader r(data.toByteArray());
    QList<ExchangeUnit> units;
    if (!r.readNextStartElement()) {
        Fail(r.lineNumber(), r.hasError() ? r.errorString() : Tr("no XML element in the file"));
    }
    if (r.name() != u"xliff")
        Fail(r.lineNumber(), Tr("<%1> is the first element: an XLIFF file begins with <xliff>")
                                 .arg(r.qualifiedName().toString()));
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"trans-unit")
            continue;
        const bool skipped = r.attributes().value(u"translate"_s) == u"no";
        ExchangeUnit unit = ReadUnit(r);
        if (!skipped && !r.hasError())
            units.append(unit);
    }
    if (r.hasError())
        Fail(r.lineNumber(), r.errorString());
    return units;
}
