/*
 * Moves translation-memory segments between a PhraseDatabase and TMX documents. Import streams the
 * XML through TmxReader: Read walks the header and body, ReadUnit turns each <tu> into segments
 * that pair its original with every other variant, ReadInline gathers a segment's text, and Flush
 * hands the collected segments to the database every batchSize units, with Stop recording the
 * first error. Export writes a header, then one <tu> per segment from ForEachSegment, with
 * WriteSegText escaping what XML cannot carry in a form ReadInline rebuilds.
 */
#include "tmx.h"

#include "languagecode.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Messages come from the "Tmx" translation context, so report errors follow the user's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("Tmx", text);
}

// The namespace the xml: prefix is bound to, so xml:lang is found by namespace rather than by its
// prefix.
const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// A TMX date, YYYYMMDDThhmmssZ, always UTC. Read by hand: QDateTime's parser reads the time
// zone files for every unit, which is most of the time of a large import.
QDateTime ReadTmxTime(QStringView s)
{
    // Any other form, such as one with a time zone offset or separators, gives a null QDateTime.
    if (s.size() != 16 || s[8] != u'T' || s[15] != u'Z')
        return {};
    // Reads n decimal digits from position at; a non-digit gives -1, which no QDate or QTime
    // accepts.
    auto number = [s](qsizetype at, qsizetype n) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            if (s[i] < u'0' || s[i] > u'9')
                return -1;
            v = v * 10 + (s[i].unicode() - u'0');
        }
        return v;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(9, 2), number(11, 2), number(13, 2));
    // Catches impossible fields such as month 13 or hour 24 as well as the -1 of a non-digit.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString WriteTmxTime(const QDateTime& time)
{
    // Converted to UTC first because the format always ends in Z; each field is zero-padded to its
    // width.
    const QDateTime t = time.toUTC();
    const QDate d = t.date();
    const QTime h = t.time();
    return QStringLiteral("%1%2%3T%4%5%6Z")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(h.hour(), 2, 10, QLatin1Char('0'))
        .arg(h.minute(), 2, 10, QLatin1Char('0'))
        .arg(h.second(), 2, 10, QLatin1Char('0'));
}

// What XML 1.0 lets a document hold as a character.
bool XmlAllows(char32_t c)
{
    // Left out are the other C0 controls, the surrogate range and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes text as a seg's content so that ReadInline gets back the same UTF-16: runs of ordinary
// text go out as character data, and each carriage return or forbidden code unit breaks the run.
// For example "a", U+0001, "b" is written as a, <ph type="x-char" x="1"/>, b.
void WriteSegText(QXmlStreamWriter& w, const QString& text)
{
    qsizetype plain = 0; // the start of the text not written yet
    // Writes the pending run up to end, if there is one, in a single call.
    auto flush = [&](qsizetype end) {
        if (end > plain)
            w.writeCharacters(text.sliced(plain, end - plain));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        // A valid pair always lies in XmlAllows' upper range, so only single code units ever
        // become a ph.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        // A lone surrogate is no character XML can hold either.
        const bool lone = QChar::isSurrogate(c);
        // Tested before the XML check, because XmlAllows accepts 0xD.
        if (c == u'\r') {
            flush(i);
            w.writeEntityReference(QStringLiteral("#13")); // read back as written, not as \n
            plain = i + 1;
        } else if (lone || !XmlAllows(c)) {
            flush(i);
            w.writeEmptyElement(QStringLiteral("ph"));
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("x-char"));
            w.writeAttribute(QStringLiteral("x"), QString::number(quint32(c)));
            plain = i + 1;
        }
        // Steps over the low half of a pair; the loop's own increment does the rest.
        i += length - 1;
    }
    flush(text.size());
}

void WriteTuv(QXmlStreamWriter& w, const QString& language, const QString& text)
{
    w.writeStartElement(QStringLiteral("tuv"));
    w.writeAttribute(QStringLiteral("xml:lang"), language);
    w.writeStartElement(QStringLiteral("seg"));
    WriteSegText(w, text);
    w.writeEndElement();
    w.writeEndElement();
}

void WriteProp(QXmlStreamWriter& w, const QString& type, const QString& value)
{
    w.writeStartElement(QStringLiteral("prop"));
    w.writeAttribute(QStringLiteral("type"), type);
    w.writeCharacters(value);
    w.writeEndElement();
}

// A key goes out as its text when it is UTF-8 that XML can hold, else in base64.
bool KeyIsText(const QByteArray& key, QString& text)
{
    // Text is filled either way; a key with any character XML forbids, a carriage return or any
    // surrogate half (so any character above U+FFFF) goes out in base64.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    text = decoder.decode(key);
    if (decoder.hasError())
        return false;
    for (QChar c : text)
        if (!XmlAllows(c.unicode()) || c == u'\r' || c.isSurrogate())
            return false;
    return true;
}

// The reading of one file, unit by unit.
class TmxReader
{
public:
    // A batch size below 1 becomes 1, so each unit is then flushed on its own.
    TmxReader(QIODevice& in, PhraseDatabase& db, TmxReport& report, int batchSize)
        : m_xml(&in), m_db(db), m_report(report), m_batchSize(std::max(1, batchSize))
    {
    }

    bool Read()
    {
        // An empty or broken document fails here with the parser's message, a different root
        // element with its name.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"tmx") {
            if (!m_xml.hasError())
                return Stop(Tr("not a TMX document: it begins with <%1> instead of <tmx>")
                                .arg(m_xml.name()));
            return Stop(m_xml.errorString());
        }
        while (m_xml.readNextStartElement()) {
            // Only the header's srclang is kept, as the original language of units without their
            // own.
            if (m_xml.name() == u"header") {
                m_sourceLanguage = m_xml.attributes().value(QLatin1String("srclang")).toString();
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"body") {
                // Only tu elements inside body count; anything else, there or beside header and
                // body, is skipped with its content.
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"tu") {
                        if (!ReadUnit())
                            return false;
                    } else {
                        m_xml.skipCurrentElement();
                    }
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // Whatever follows the root element must be well-formed too.
        while (!m_xml.atEnd())
            m_xml.readNext();
        // A parse error anywhere stops before the last, partial batch is written; batches flushed
        // earlier stay in the database.
        if (m_xml.hasError())
            return Stop(m_xml.errorString());
        return Flush();
    }

private:
    struct Variant
    {
        QString language;
        QString text;
    };

    bool ReadUnit()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        // A unit's own srclang overrides the header's.
        QString unitSource = attributes.value(QLatin1String("srclang")).toString();
        if (unitSource.isEmpty())
            unitSource = m_sourceLanguage;
        // changedate wins over creationdate; a missing or malformed stamp leaves the time null.
        QStringView stamp = attributes.value(QLatin1String("changedate"));
        if (stamp.isEmpty())
            stamp = attributes.value(QLatin1String("creationdate"));
        const QDateTime time = ReadTmxTime(stamp);
        QByteArray key;
        QString file;
        QList<Variant> variants;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"prop") {
                const QString type = m_xml.attributes().value(QLatin1String("type")).toString();
                // Takes the text of nested elements too; a later prop of the same type overwrites
                // an earlier one, and other types are ignored.
                const QString value = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (type == u"x-key")
                    key = value.toUtf8();
                else if (type == u"x-key-base64")
                    key = QByteArray::fromBase64(value.toLatin1());
                else if (type == u"x-file")
                    file = value;
            } else if (m_xml.name() == u"tuv") {
                QString language =
                    m_xml.attributes().value(XmlNamespace, QLatin1String("lang")).toString();
                if (language.isEmpty()) // TMX 1.1 named it lang
                    language = m_xml.attributes().value(QLatin1String("lang")).toString();
                QString text;
                bool hasSeg = false;
                // The text of every seg in the tuv is appended into one string; a tuv with no seg
                // is no variant, while one with an empty seg is, and is dropped below.
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"seg") {
                        hasSeg = true;
                        ReadInline(text);
                    } else {
                        m_xml.skipCurrentElement();
                    }
                }
                if (hasSeg)
                    variants.append({language, text});
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            return Stop(m_xml.errorString());

        // The original is the first variant whose language matches, or simply the first with
        // "*all*" or no srclang; no match leaves source at -1 and the unit adds nothing.
        qsizetype source = -1;
        const bool anySource = unitSource.isEmpty() || unitSource == u"*all*";
        for (qsizetype i = 0; i < variants.size() && source < 0; ++i)
            if (anySource || SameLanguage(variants[i].language, unitSource))
                source = i;
        qint64 added = 0;
        // Each other variant with both language and text pairs with the original: tuvs en, de, fr
        // under srclang en give en to de and en to fr, two segments sharing the unit's key, file
        // and time.
        for (qsizetype i = 0; source >= 0 && i < variants.size(); ++i) {
            if (i == source || variants[i].language.isEmpty() || variants[i].text.isEmpty() ||
                variants[source].text.isEmpty() || variants[source].language.isEmpty())
                continue;
            m_batch.append({variants[source].text, variants[i].text, variants[source].language,
                            variants[i].language, key, file, time});
            ++added;
        }
        if (added == 0)
            ++m_report.skipped;
        // Counts units read, skipped ones included, so flushes come every m_batchSize units, not
        // segments.
        if (++m_units >= m_batchSize)
            return Flush();
        return true;
    }

    // The text of an element, its own and of the elements in it; a character kept as
    // <ph type="x-char" x="N"/> is that character.
    void ReadInline(QString& text)
    {
        // Runs from just after an element's start tag to its end tag: each nested element is
        // consumed by its own recursive call or by skipCurrentElement, so the EndElement seen here
        // is this element's.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += m_xml.text();
                break;
            case QXmlStreamReader::StartElement:
                if (m_xml.name() == u"ph" &&
                    m_xml.attributes().value(QLatin1String("type")) == u"x-char") {
                    bool ok = false;
                    const uint c = m_xml.attributes().value(QLatin1String("x")).toUInt(&ok);
                    // A number that does not parse or exceeds U+10FFFF is dropped; above U+FFFF it
                    // becomes a surrogate pair.
                    if (ok && c <= 0x10FFFF) {
                        const char32_t ch = c;
                        text += QChar::requiresSurrogates(ch) ? QString::fromUcs4(&ch, 1)
                                                              : QString(QChar(char16_t(c)));
                    }
                    // Consumes the ph through its end tag, so that tag does not end the seg.
                    m_xml.skipCurrentElement();
                } else {
                    // Other inline elements, such as bpt, ept, hi or a foreign ph, add their text;
                    // their end tag ends only that call.
                    ReadInline(text);
                }
                break;
            case QXmlStreamReader::EndElement:
                return;
            default:
                break;
            }
        }
    }

    static bool SameLanguage(const QString& a, const QString& b)
    {
        if (a.compare(b, Qt::CaseInsensitive) == 0)
            return true;
        const QString x = NormalizeLanguageCode(a);
        // Two codes that both normalize to empty never match this way.
        return !x.isEmpty() && x == NormalizeLanguageCode(b);
    }

    // Resets the unit count even when nothing was collected; the batch goes to the database in one
    // AddSegments call.
    bool Flush()
    {
        m_units = 0;
        if (m_batch.isEmpty())
            return true;
        if (!m_db.AddSegments(m_batch))
            return Stop(m_db.ErrorString(), false);
        m_report.segments += m_batch.size();
        m_batch.clear();
        return true;
    }

    bool Stop(const QString& message, bool where = true)
    {
        // Returns false so callers can return its result directly.
        m_report.error = where ? Tr("line %1, column %2: %3")
                                     .arg(m_xml.lineNumber())
                                     .arg(m_xml.columnNumber())
                                     .arg(message)
                               : message;
        return false;
    }

    QXmlStreamReader m_xml;
    PhraseDatabase& m_db;
    TmxReport& m_report;
    const int m_batchSize;
    QString m_sourceLanguage;
    QList<MemorySegment> m_batch;
    int m_units = 0;
};

} // namespace

bool ImportTmx(QIODevice& in, PhraseDatabase& db, TmxReport& report, int batchSize)
{
    // Clears an earlier report, so the counts start at zero.
    report = {};
    return TmxReader(in, db, report, batchSize).Read();
}

bool ExportTmx(PhraseDatabase& db, const SegmentFilter& filter, QIODevice& out, TmxReport& report)
{
    report = {};
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("tmx"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.4"));
    // An empty element: the attributes written next belong to it.
    w.writeEmptyElement(QStringLiteral("header"));
    w.writeAttribute(QStringLiteral("creationtool"), QStringLiteral("Quillmar"));
    const QString version = QCoreApplication::applicationVersion();
    w.writeAttribute(QStringLiteral("creationtoolversion"),
                     version.isEmpty() ? QStringLiteral("1") : version);
    w.writeAttribute(QStringLiteral("segtype"), QStringLiteral("sentence"));
    w.writeAttribute(QStringLiteral("o-tmf"), QStringLiteral("Quillmar"));
    w.writeAttribute(QStringLiteral("adminlang"), QStringLiteral("en"));
    // "*all*" when the filter takes every source language, else the normalized code, or the
    // filter's own text when normalizing yields nothing.
    const QString source = filter.sourceLanguage.isEmpty()
                               ? QStringLiteral("*all*")
                               : NormalizeLanguageCode(filter.sourceLanguage);
    w.writeAttribute(QStringLiteral("srclang"), source.isEmpty() ? filter.sourceLanguage : source);
    w.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    w.writeStartElement(QStringLiteral("body"));
    // Each unit writes the original's tuv before the translation's, so ImportTmx finds the
    // original under srclang or "*all*".
    const bool read = db.ForEachSegment(filter, [&](const MemorySegment& s) {
        w.writeStartElement(QStringLiteral("tu"));
        w.writeAttribute(QStringLiteral("srclang"), s.sourceLanguage);
        w.writeAttribute(QStringLiteral("creationdate"), WriteTmxTime(s.time));
        if (!s.key.isEmpty()) {
            QString key;
            if (KeyIsText(s.key, key))
                WriteProp(w, QStringLiteral("x-key"), key);
            else
                WriteProp(w, QStringLiteral("x-key-base64"), QString::fromLatin1(s.key.toBase64()));
        }
        if (!s.file.isEmpty())
            WriteProp(w, QStringLiteral("x-file"), s.file);
        WriteTuv(w, s.sourceLanguage, s.source);
        WriteTuv(w, s.targetLanguage, s.target);
        w.writeEndElement();
        ++report.segments;
        // Returning false on a writer error ends ForEachSegment early.
        return !w.hasError();
    });
    if (!read) {
        report.error = db.ErrorString();
        return false;
    }
    w.writeEndElement();
    w.writeEndElement();
    // writeEndDocument closes any element still open.
    w.writeEndDocument();
    if (w.hasError()) {
        report.error = Tr("cannot write the TMX document: %1").arg(out.errorString());
        return false;
    }
    return true;
}
