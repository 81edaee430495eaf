// PO files: every text back as it was written, msgfmt's judgement of what is written, the files
// other PO editors write read as they mean, and broken files reported on their line.
#include "../support/formatcheckers.h"
#include "pofile.h"
#include "unitsummary.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed header for WritePo; its templateName appears in the reference comment "#:
// lang/english.php:12" that roundTrip looks for.
ExchangeHeader Header()
{
    ExchangeHeader h;
    h.templateName = u"lang/english.php"_s;
    h.translationName = u"lang/french.php"_s;
    h.sourceLanguage = u"en"_s;
    h.targetLanguage = u"fr"_s;
    h.revised = QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
    h.generator = u"quillmar-cli 1"_s;
    return h;
}

// A minimal header entry declaring UTF-8, put before the entries of most read and error rows so
// their bytes are decoded as UTF-8.
const QByteArray HeaderEntry = "msgid \"\"\n"
                               "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

} // namespace

class TestPoFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void read_data();
    void read();
    void errors_data();
    void errors();
};

// What is written reads back as the same texts, and msgfmt -c takes it.
void TestPoFile::roundTrip_data()
{
    // Each row's unit is written ahead of a second unit, so a text that runs into the next entry
    // shows up as a wrong second target.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("state");
    const int translated = int(UnitState::Translated);
    QTest::newRow("plain") << u"_HELLO"_s << u"Hello"_s << u"Bonjour"_s << translated;
    // Quotes and backslashes must be escaped when written; the target holds a literal backslash
    // followed by n, which must not come back as a line break.
    QTest::newRow("quotes and backslashes") << u"$lang[\"PATH\"]"_s << u"Say \"hi\" in C:\\dir\\"_s
                                            << u"Dis \"salut\" \\n"_s << translated;
    // Lines of their own, the last one with and without its break; msgfmt wants msgid and
    // msgstr to end alike.
    QTest::newRow("lines") << u"return['mail']['body']"_s << u"Dear user,\n\nThanks.\n"_s
                           << u"Cher client,\n\nMerci.\n"_s << translated;
    // CR LF and a lone CR must both survive the trip as escapes.
    QTest::newRow("CR LF and a lone CR")
        << u"_CRLF"_s << u"one\r\ntwo\rthree"_s << u"un\r\ndeux\rtrois"_s << translated;
    // A tab, a control character and DEL must be written in a form msgfmt accepts and read back
    // unchanged.
    QTest::newRow("tab and control characters")
        << u"_CTRL"_s << u"a\tb\x01"_s + QChar(0x7f) << u"x\ty\x01"_s + QChar(0x7f) << translated;
    QTest::newRow("beyond ASCII") << u"_WORLD"_s << u"World 🌍"_s << u"Мир 🌍 عالم"_s << translated;
    // Code parts marked with \x0e and \x0f come back in BracketedCode form, and the unit read is
    // flagged bracketedCode; the target also reorders the parts.
    QTest::newRow("code parts as brackets")
        << u"TEXT_GREETING"_s << u"Hello \x0e$name\x0f, see \x0eSTORE_NAME\x0f!"_s
        << u"\x0eSTORE_NAME\x0f : bonjour \x0e$name\x0f !"_s << translated;
    // NeedsReview is written as the fuzzy flag and read back as NeedsReview.
    QTest::newRow("needs review is fuzzy")
        << u"_MENU"_s << u"Main menu"_s << u"Menu"_s << int(UnitState::NeedsReview);
    // A New unit gets an empty msgstr, and hasTarget reads back false.
    QTest::newRow("new has no msgstr") << u"_NEW"_s << u"New"_s << u""_s << int(UnitState::New);
    // An empty msgid with a msgctxt must still read back as a unit of its own, not be taken for
    // the header entry.
    QTest::newRow("empty original") << u"_EMPTY"_s << u""_s << u""_s << int(UnitState::New);
}

void TestPoFile::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, state);
    ExchangeUnit unit;
    unit.key = key;
    unit.source = source;
    unit.target = target;
    unit.state = UnitState(state);
    unit.line = 12;
    ExchangeUnit other;
    other.key = u"_OTHER"_s;
    other.source = u"Other"_s;
    other.target = u"Autre"_s;
    other.state = UnitState::Translated;
    const QByteArray po = WritePo(Header(), {unit, other});

    const QList<ExchangeUnit> read = ReadPo(po);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0].key, key);
    QCOMPARE(read[0].source, BracketedCode(source));
    QCOMPARE(read[0].target, BracketedCode(target));
    QCOMPARE(read[0].state, UnitState(state));
    QCOMPARE(read[0].hasTarget, !target.isEmpty());
    QVERIFY(read[0].bracketedCode);
    // The second unit's target is checked so that an entry which swallowed its successor is
    // caught.
    QCOMPARE(read[1].target, u"Autre"_s);
    QVERIFY2(po.contains("\n#: lang/english.php:12\n"), po.constData());

    // Only the msgfmt check needs the tool; the reading checks above run before it.
    QUILLMAR_NEED_TOOL("msgfmt");
    // The complaint must be empty; on failure it is printed together with the whole file.
    const QByteArray complaint = MsgfmtComplaint(po);
    QVERIFY2(complaint.isEmpty(), (complaint + '\n' + po).constData());
}

// Files as PO editors and gettext's tools write them.
void TestPoFile::read_data()
{
    // units is the UnitSummary of what ReadPo returns, one line per unit as
    // key|source|target|state; in these rows + goes with a msgstr present, and ! with the plural
    // entry's problem.
    QTest::addColumn<QByteArray>("po");
    QTest::addColumn<QString>("units");
    // Continuation strings are joined, blanks before a continuation are allowed, and a new entry
    // starts at msgctxt without a blank line.
    QTest::newRow("entries without blank lines, strings over lines")
        << HeaderEntry + "msgctxt \"A\"\nmsgid \"\"\n\"Hello \"\n  \"world\"\nmsgstr \"Bonjour \"\n"
                         "\"monde\"\nmsgctxt \"B\"\nmsgid \"Bye\"\nmsgstr \"\"\n"
        << u"A|Hello world|Bonjour monde|translated+\nB|Bye||new"_s;
    // #| previous texts and #~ obsolete entries yield no units.
    QTest::newRow("obsolete entries and previous texts")
        << HeaderEntry + "#| msgctxt \"A\"\n#| msgid \"Hi\"\nmsgctxt \"A\"\nmsgid \"Hello\"\n"
                         "msgstr \"Salut\"\n\n#~ msgctxt \"OLD\"\n#~ msgid \"Old\"\n"
                         "#~ msgstr \"Vieux\"\n"
        << u"A|Hello|Salut|translated+"_s;
    // fuzzy counts among other flags on a "#," line; on an entry with an empty msgstr the unit
    // still reads as new.
    QTest::newRow("fuzzy among other flags, and on an empty msgstr")
        << HeaderEntry + "# translator's note\n#. extracted\n#: en.php:3\n#, c-format, fuzzy\n"
                         "msgctxt \"A\"\nmsgid \"%d files\"\nmsgstr \"%d fichiers\"\n\n"
                         "#, fuzzy\nmsgctxt \"B\"\nmsgid \"Bye\"\nmsgstr \"\"\n\n"
                         "#, no-c-format\nmsgctxt \"C\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n"
        << u"A|%d files|%d fichiers|review+\nB|Bye||new\nC|Yes|Oui|translated+"_s;
    // A plural entry is read from msgid and msgstr[0] and marked with a problem, and the entry
    // after it reads normally.
    QTest::newRow("a plural entry comes with a problem")
        << HeaderEntry + "msgctxt \"N\"\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                         "msgstr[0] \"%d fichier\"\nmsgstr[1] \"%d fichiers\"\n\n"
                         "msgctxt \"A\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n"
        << u"N|%d file|%d fichier|translated+!\nA|Yes|Oui|translated+"_s;
    // The header's Content-Type charset decodes the entries after it: these ISO-8859-1 bytes come
    // back as é and è.
    QTest::newRow("the header's charset")
        << QByteArray(
               "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n"
               "\nmsgctxt \"A\"\nmsgid \"Caf\xE9\"\nmsgstr \"Caf\xE9 cr\xE8me\"\n")
        << u"A|Café|Café crème|translated+"_s;
    // The unfilled CHARSET placeholder is read as ASCII rather than reported as an error.
    QTest::newRow("the template's unfilled CHARSET, as ASCII")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CHARSET\\n\"\n\n"
                      "msgctxt \"A\"\nmsgid \"Yes\"\nmsgstr \"\"\n")
        << u"A|Yes||new"_s;
    // A leading byte order mark, CR LF line ends and a missing header entry are all accepted, and
    // the escaped \r\n inside msgstr stays in the text.
    QTest::newRow("CR LF lines, a byte order mark, no header")
        << QByteArray("\xEF\xBB\xBFmsgctxt \"A\"\r\nmsgid \"\"\r\n\"x\"\r\nmsgstr \"y\\r\\n\"\r\n")
        << u"A|x|y\r\n|translated+"_s;
    QTest::newRow("C escapes")
        << HeaderEntry + "msgctxt \"A\"\nmsgid \"\\x41\\102\\'\\?\\a\"\nmsgstr \"\\\\\\\"\"\n"
        << u"A|AB'?\a|\\\"|translated+"_s;
    QTest::newRow("an entry without msgctxt has no key")
        << HeaderEntry + "msgid \"Yes\"\nmsgstr \"Oui\"\n"
        << u"|Yes|Oui|translated+"_s;
    // ReadPo leaves the bracket characters in the text as they are.
    QTest::newRow("code in brackets stays text until the phrase is known")
        << HeaderEntry + "msgctxt \"G\"\nmsgid \"Hi \xE2\x9F\xA8$name\xE2\x9F\xA9\"\n"
                         "msgstr \"Salut \xE2\x9F\xA8$name\xE2\x9F\xA9\"\n"
        << u"G|Hi ⟨$name⟩|Salut ⟨$name⟩|translated+"_s;
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestPoFile::read()
{
    QFETCH(QByteArray, po);
    QFETCH(QString, units);
    QCOMPARE(UnitSummary(ReadPo(po)), units);
}

// A file that is no PO stops the reading at the line that breaks it.
void TestPoFile::errors_data()
{
    // Each row gives the exact message and the 1-based line that ReadPo must report.
    QTest::addColumn<QByteArray>("po");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    // The unclosed quote is reported on its own line, 2, not where the entry ends.
    QTest::newRow("a string that does not end")
        << QByteArray("msgctxt \"A\"\nmsgid \"Hello\nmsgstr \"\"\n") << 2
        << u"the string does not end on its line"_s;
    QTest::newRow("an escape C does not have")
        << QByteArray("\nmsgctxt \"A\"\nmsgid \"a\\qb\"\nmsgstr \"\"\n") << 3
        << u"unknown escape \\q"_s;
    QTest::newRow("text after the string") << QByteArray("msgid \"a\" b\nmsgstr \"\"\n") << 1
                                           << u"text after the string's closing quote"_s;
    QTest::newRow("an unknown keyword") << QByteArray("msgctxt \"A\"\nmsgid \"a\"\nmsgtxt \"b\"\n")
                                        << 3 << u"\"msgtxt\" is no PO keyword"_s;
    QTest::newRow("msgstr without msgid")
        << QByteArray("\n\nmsgstr \"b\"\n") << 3 << u"msgstr without a msgid before it"_s;
    QTest::newRow("a msgid without msgstr before the next")
        << QByteArray("msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"\"\n") << 3
        << u"msgid follows a msgid that has no msgstr"_s;
    QTest::newRow("a last entry without msgstr")
        << QByteArray("msgid \"a\"\nmsgstr \"\"\n\nmsgctxt \"B\"\nmsgid \"b\"\n") << 5
        << u"the last entry has no msgstr"_s;
    QTest::newRow("a string alone")
        << QByteArray("# note\n\"a\"\n") << 2 << u"a string that follows no keyword"_s;
    QTest::newRow("msgstr[N] without msgid_plural")
        << QByteArray("msgid \"a\"\nmsgstr[0] \"b\"\n") << 2
        << u"msgstr[N] in an entry without msgid_plural"_s;
    QTest::newRow("not UTF-8 as the header says")
        << HeaderEntry + "msgctxt \"A\"\nmsgid \"a\"\nmsgstr \"\xE9t\xE9\"\n"
        << 4 << u"text that is not valid UTF-8, the charset of the file"_s;
    // An unknown charset is reported at the header entry's first line.
    QTest::newRow("a charset no converter knows")
        << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=KLINGON\\n\"\n") << 1
        << u"the header names the charset KLINGON, which this program cannot read"_s;
    // An XML file fails at its first line, whose first word is taken as a keyword.
    QTest::newRow("an XML file") << QByteArray("<?xml version=\"1.0\"?>\n<xliff/>\n") << 1
                                 << u"\"<?xml\" is no PO keyword"_s;
}

void TestPoFile::errors()
{
    QFETCH(QByteArray, po);
    QFETCH(int, line);
    QFETCH(QString, message);
    // QFAIL runs only when ReadPo returns without throwing.
    try {
        ReadPo(po);
        QFAIL("read without an error");
    } catch (const EExchangeReadError& e) {
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.Line(), line);
    }
}

QTEST_GUILESS_MAIN(TestPoFile)
#include "tst_pofile.moc"
