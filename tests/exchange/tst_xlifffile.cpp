// XLIFF 1.2 files: every text back as it was written, xmllint's judgement of what is written,
// the files other translation tools write read as they mean, and broken files reported on their
// line.
#include "../support/formatcheckers.h"
#include "unitsummary.h"
#include "xlifffile.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The same header as in the PO test, without a revision time.
ExchangeHeader Header()
{
    ExchangeHeader h;
    h.templateName = u"lang/english.php"_s;
    h.translationName = u"lang/french.php"_s;
    h.sourceLanguage = u"en"_s;
    h.targetLanguage = u"fr"_s;
    h.generator = u"quillmar-cli 1"_s;
    return h;
}

// A document of other tools' units.
QByteArray Xliff(const QByteArray& units)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
           "<file original=\"fr.php\" source-language=\"en\" datatype=\"php\"><body>\n" +
           units + "</body></file></xliff>\n";
}

} // namespace

class TestXliffFile : public QObject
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

// What is written reads back as the same texts, and xmllint takes it.
void TestXliffFile::roundTrip_data()
{
    // Unlike the PO test, every text comes back exactly as written, code parts included, with
    // bracketedCode false and no problem.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("state");
    const int translated = int(UnitState::Translated);
    // Markup and entities in the texts are written as text, so a literal "]]>" must not end
    // anything.
    QTest::newRow("markup and entities as text")
        << u"$lang['BOLD']"_s << u"<b>Bold</b> &amp; \"quoted\""_s << u"<b>Gras</b> & ']]>"_s
        << translated;
    // XML reads a CR LF in text as LF; written as references, every line end stays.
    QTest::newRow("line ends") << u"_LINES"_s << u"one\r\ntwo\rthree\n"_s
                               << u"  un\r\ndeux\rtrois\n  "_s << translated;
    // Characters XML cannot contain directly, such as these control characters and U+FFFE, must
    // still round-trip, and the file must still pass xmllint.
    QTest::newRow("characters XML cannot hold") << u"_CTRL"_s
                                                << u"a\x01"
                                                   "b\x1f"_s
                                                << u"\x0b"
                                                   "x"_s +
                                                       QChar(0xfffe)
                                                << translated;
    // A code part in the target may move, repeat or be absent from the source, as $other is.
    QTest::newRow("code parts, moved and repeated")
        << u"TEXT_GREETING"_s << u"Hello \x0e$name\x0f, see \x0eSTORE_NAME\x0f!"_s
        << u"\x0eSTORE_NAME\x0f : bonjour \x0e$name\x0f ! \x0e$other\x0f"_s << translated;
    // Code holding markup and a CR LF keeps both exactly.
    QTest::newRow("code with markup and a line end")
        << u"_CODE"_s << u"a \x0esprintf('<b>%s</b>',\r\n X)\x0f"_s
        << u"b \x0esprintf('<b>%s</b>',\r\n X)\x0f"_s << translated;
    QTest::newRow("needs review") << u"_MENU"_s << u"Main menu"_s << u"Menu"_s
                                  << int(UnitState::NeedsReview);
    QTest::newRow("new") << u"_NEW"_s << u"New"_s << u""_s << int(UnitState::New);
}

void TestXliffFile::roundTrip()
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
    unit.line = 7;
    const QByteArray xliff = WriteXliff(Header(), {unit});

    const QList<ExchangeUnit> read = ReadXliff(xliff);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].key, key);
    QCOMPARE(read[0].source, source);
    QCOMPARE(read[0].target, target);
    QCOMPARE(read[0].state, UnitState(state));
    // hasTarget follows the state: only New units come back without one.
    QCOMPARE(read[0].hasTarget, UnitState(state) != UnitState::New);
    QVERIFY(!read[0].bracketedCode);
    QVERIFY2(read[0].problem.isEmpty(), qPrintable(read[0].problem));

    QUILLMAR_NEED_TOOL("xmllint");
    const QByteArray complaint = XmllintComplaint(xliff);
    QVERIFY2(complaint.isEmpty(), (complaint + '\n' + xliff).constData());
}

// Units as other tools write them.
void TestXliffFile::read_data()
{
    // Each row's units are wrapped by Xliff and summarised the same way as in the PO test.
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QString>("read");
    // No state, final, and new with text all read as translated; needs-review-adaptation reads as
    // review; a unit without a target is new.
    QTest::newRow("states, and none")
        << QByteArray("<trans-unit id='a'><source>A</source><target>x</target></trans-unit>\n"
                      "<trans-unit id='b'><source>B</source><target state='final'>y</target>"
                      "</trans-unit>\n"
                      "<trans-unit id='c'><source>C</source>"
                      "<target state='needs-review-adaptation'>z</target></trans-unit>\n"
                      "<trans-unit id='d'><source>D</source><target state='new'>w</target>"
                      "</trans-unit>\n"
                      "<trans-unit id='e'><source>E</source></trans-unit>\n")
        << u"a|A|x|translated+\nb|B|y|translated+\nc|C|z|review+\nd|D|w|translated+\ne|E||new"_s;
    // An empty target counts as a translation only when its state says translated.
    QTest::newRow("an empty target is a translation only where its state says so")
        << QByteArray("<trans-unit id='a'><source>A</source><target state='translated'/>"
                      "</trans-unit>\n"
                      "<trans-unit id='b'><source>B</source><target state='new'></target>"
                      "</trans-unit>\n")
        << u"a|A||translated+\nb|B||new"_s;
    // resname is used as the key before id, units inside groups are read, and translate='no' units
    // are skipped.
    QTest::newRow("resname before id, groups, what is not to translate")
        << QByteArray("<group id='g'><trans-unit id='1' resname='_KEY'><source>K</source>"
                      "</trans-unit>\n<trans-unit id='2' translate='no'><source>N</source>"
                      "</trans-unit></group>\n")
        << u"_KEY|K||new"_s;
    // An empty <ph> takes its content from the source <ph> of the same id, shown in braces in the
    // summary.
    QTest::newRow("an empty <ph> is its source's code of the same id")
        << QByteArray("<trans-unit id='a'><source>Hi <ph id='1'>$name</ph><ph id='2'>X</ph>"
                      "</source><target>Salut <ph id='2'/><ph id='1'/></target></trans-unit>\n")
        << u"a|Hi {$name}{X}|Salut {X}{$name}|translated+"_s;
    QTest::newRow("<g> and <mrk> are the text they hold")
        << QByteArray("<trans-unit id='a'><source>A</source><target><g id='1'>Gras</g> "
                      "<mrk mtype='term'>terme</mrk></target></trans-unit>\n")
        << u"a|A|Gras terme|translated+"_s;
    // bpt is dropped and the unit flagged; an empty ph without a matching source id reads as {}
    // and is flagged.
    QTest::newRow("inline elements this program does not write")
        << QByteArray("<trans-unit id='a'><source>A</source><target><bpt id='1'>&lt;b&gt;"
                      "</bpt>Gras</target></trans-unit>\n"
                      "<trans-unit id='b'><source>B</source><target>Y<ph id='7'/></target>"
                      "</trans-unit>\n")
        << u"a|A|Gras|translated+!\nb|B|Y{}|translated+!"_s;
    // alt-trans and note contents are not read as the unit's texts.
    QTest::newRow("alternatives, notes and contexts are passed over")
        << QByteArray("<trans-unit id='a'><source>A</source><target>x</target>"
                      "<alt-trans><source>Old</source><target>vieux</target></alt-trans>"
                      "<note>n</note></trans-unit>\n")
        << u"a|A|x|translated+"_s;
    // CDATA content is text, and the CR LF inside it reads as LF.
    QTest::newRow("CDATA, and a line end as XML reads it")
        << QByteArray("<trans-unit id='a'><source>A</source><target><![CDATA[<b>]]>\r\n"
                      "x</target></trans-unit>\n")
        << u"a|A|<b>\nx|translated+"_s;
}

void TestXliffFile::read()
{
    QFETCH(QByteArray, units);
    QFETCH(QString, read);
    QCOMPARE(UnitSummary(ReadXliff(Xliff(units))), read);
}

void TestXliffFile::errors_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("malformed") << Xliff("<trans-unit id='a'>\n<source>A</target>\n") << 5
                               << u"Opening and ending tag mismatch"_s;
    // A well-formed document with another root element is rejected at that element's line, 2.
    QTest::newRow("another XML document")
        << QByteArray("<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"/>\n") << 2
        << u"<tmx> is the first element: an XLIFF file begins with <xliff>"_s;
    QTest::newRow("no element at all") << QByteArray("\n") << 1 << u"Premature end"_s;
    QTest::newRow("cut short") << Xliff("<trans-unit id='a'><source>A</source>").chopped(30) << 4
                               << u"Premature end"_s;
}

void TestXliffFile::errors()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(QString, messageStart);
    try {
        ReadXliff(xml);
        // QFAIL runs only when ReadXliff returns without throwing.
        QFAIL("read without an error");
    } catch (const EExchangeReadError& e) {
        QVERIFY2(e.Message().startsWith(messageStart), qPrintable(e.Message()));
        QCOMPARE(e.Line(), line);
    }
}

QTEST_GUILESS_MAIN(TestXliffFile)
#include "tst_xlifffile.moc"
