// The translation memory through TMX: every text back as it was, other tools' files read, and
// malformed files reported where they break.
#include "memoryfixture.h"
#include "tmx.h"

#include <QBuffer>

namespace {

// Every segment in the database, in the order ForEachSegment gives them. The empty first argument
// selects all, and the callback returns true for each one so that none is left out.
QList<MemorySegment> AllSegments(PhraseDatabase& db)
{
    QList<MemorySegment> all;
    db.ForEachSegment({}, [&all](const MemorySegment& s) { return all.append(s), true; });
    return all;
}

// Imports the TMX text into a fresh database in dir.
struct Imported
{
    // What ImportTmx returned.
    bool ok;
    TmxReport report;
    // What the database holds after the import, read back by AllSegments.
    QList<MemorySegment> segments;
};

// Each call makes a new in.sqlite, and a database that cannot be opened ends the test run.
// Segments are read back whether or not the import succeeded, so a failed import still shows what
// its earlier batches kept.
Imported Import(const QTemporaryDir& dir, QByteArray tmx, int batchSize = 10000)
{
    PhraseDatabase db;
    QFile::remove(dir.filePath(u"in.sqlite"_s));
    if (!db.Open(dir.filePath(u"in.sqlite"_s)))
        qFatal("%s", qPrintable(db.ErrorString()));
    QBuffer in(&tmx);
    in.open(QIODevice::ReadOnly);
    Imported result;
    result.ok = ImportTmx(in, db, result.report, batchSize);
    result.segments = AllSegments(db);
    return result;
}

} // namespace

class TestTmx : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        QList<MemorySegment> segments = ShopMemory();
        // Texts XML holds only with care: markup and entities, line ends of both kinds, blanks
        // at the ends, the code marks of a value's text form, a character beyond the basic
        // plane, a key that is not UTF-8.
        segments << Segment(u"<b>Bold</b> & \"quoted\" &amp;"_s, u"<b>Gras</b> & « cité » &amp;"_s,
                            "en", "fr", "_MARKUP")
                 << Segment(u"Line one\r\nLine two\nthree\r"_s,
                            u"Ligne un\r\nLigne deux\ntrois\r"_s, "en", "fr", "_LINES")
                 << Segment(u"  Total: \x0e$total\x0f \t"_s, u"  Всего: \x0e$total\x0f \t"_s, "en",
                            "ru", "_TOTAL")
                 << Segment(u"Like 👍"_s, u"J'aime 👍"_s, "en", "fr", "_LIKE")
                 << Segment(u"Ключ"_s, u"Clé"_s, "ru", "fr", QByteArray("$lang['\xca\xeb']"),
                            u"/srv/lang/ру.php"_s);
        QByteArray tmx;
        {
            // The block ends the export's database before its output is checked and imported.
            OPEN_DATABASE(db, dir);
            QVERIFY(db.AddSegments(segments));
            QBuffer out(&tmx);
            out.open(QIODevice::WriteOnly);
            TmxReport report;
            // The empty filter exports every language pair.
            QVERIFY2(ExportTmx(db, {}, out, report), qPrintable(report.error));
            QCOMPARE(report.segments, segments.size());
        }
        QVERIFY(tmx.contains("<tmx version=\"1.4\">"));
        // The segments have several source languages, so the header's srclang is the wildcard form
        // instead of one language.
        QVERIFY(tmx.contains("srclang=\"*all*\""));
        QVERIFY(tmx.contains("<prop type=\"x-key\">_SAVE</prop>"));
        // The key that is not UTF-8 goes into a base64 property instead of the x-key one.
        QVERIFY(tmx.contains("<prop type=\"x-key-base64\">"));
        // The code mark \x0e, 14 in decimal, is written as a placeholder element rather than as a
        // character XML 1.0 does not allow.
        QVERIFY(tmx.contains("<ph type=\"x-char\" x=\"14\"/>"));
        // A batch size of 3 splits this import into several batches.
        const Imported back = Import(dir, tmx, 3); // batches smaller than the file
        QVERIFY2(back.ok, qPrintable(back.report.error));
        QCOMPARE(back.report.segments, segments.size());
        QCOMPARE(back.report.skipped, 0);
        // Equal lists mean every field given to Segment came back unchanged and in the same order.
        QCOMPARE(back.segments, segments);
    }

    void exportFilter()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(ShopMemory()));
        QByteArray tmx;
        QBuffer out(&tmx);
        out.open(QIODevice::WriteOnly);
        TmxReport report;
        // en_US matches segments stored as en, and only the English–Russian ones are picked.
        QVERIFY(ExportTmx(db, {u"en_US"_s, u"ru"_s}, out, report));
        QCOMPARE(report.segments, 2);
        // With one source language, the header names it.
        QVERIFY(tmx.contains("srclang=\"en\""));
        QVERIFY(!tmx.contains("xml:lang=\"fr\""));
    }

    // Files other tools write: the header's srclang in another spelling, a unit's own srclang,
    // three languages in one unit, inline codes, units with one language only.
    void otherToolsFiles()
    {
        QTemporaryDir dir;
        const Imported r = Import(dir, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tmx SYSTEM "tmx14.dtd">
<tmx version="1.4">
  <header creationtool="X" creationtoolversion="1" segtype="sentence" o-tmf="x"
          adminlang="en-US" srclang="EN-US" datatype="html"/>
  <body>
    <tu tuid="1" changedate="20220301T101500Z">
      <note>reviewed</note>
      <tuv xml:lang="fr-FR"><seg>Ouvrir <bpt i="1">&lt;b&gt;</bpt>le fichier<ept i="1">&lt;/b&gt;</ept></seg></tuv>
      <tuv xml:lang="en-US"><seg>Open <bpt i="1">&lt;b&gt;</bpt>the file<ept i="1">&lt;/b&gt;</ept></seg></tuv>
      <tuv xml:lang="de-DE"><seg>Datei <hi>öffnen</hi></seg></tuv>
    </tu>
    <tu srclang="de">
      <tuv xml:lang="en"><seg>Close</seg></tuv>
      <tuv xml:lang="de"><seg>Schließen</seg></tuv>
    </tu>
    <tu><tuv xml:lang="en"><seg>Only English</seg></tuv></tu>
    <tu><tuv xml:lang="fr"><seg>Seulement français</seg></tuv><tuv xml:lang="de"><seg>Nur</seg></tuv></tu>
    <tu><tuv xml:lang="en"><seg></seg></tuv><tuv xml:lang="fr"><seg>Vide</seg></tuv></tu>
  </body>
</tmx>
)");
        QVERIFY2(r.ok, qPrintable(r.report.error));
        // The first unit gives en→fr and en→de, with the header's EN-US as source. The second
        // gives de→en, by its own srclang. Three units are skipped: the English-only one, the
        // French–German one lacking the source language, and the one whose English segment is
        // empty.
        QCOMPARE(r.report.segments, 3);
        QCOMPARE(r.report.skipped, 3);
        QCOMPARE(r.segments.size(), 3);
        // Inline codes keep their escaped text as markup, and region subtags are dropped, so en-US
        // becomes en.
        QCOMPARE(r.segments[0].source, u"Open <b>the file</b>"_s);
        QCOMPARE(r.segments[0].sourceLanguage, u"en"_s);
        QCOMPARE(r.segments[0].target, u"Ouvrir <b>le fichier</b>"_s);
        QCOMPARE(r.segments[0].targetLanguage, u"fr"_s);
        // The unit's changedate becomes the segment's time.
        QCOMPARE(r.segments[0].time, At("2022-03-01T10:15:00"));
        // The hi element is dropped and its text kept.
        QCOMPARE(r.segments[1].target, u"Datei öffnen"_s);
        QCOMPARE(r.segments[2].source, u"Schließen"_s);
        QCOMPARE(r.segments[2].sourceLanguage, u"de"_s);
        QCOMPARE(r.segments[2].target, u"Close"_s);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("tmx");
        QTest::addColumn<QString>("where"); // line and column of the report
        QTest::addColumn<int>("kept");      // segments of the batches before the fault
        const QByteArray head = "<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
        const QByteArray unit = "<tu><tuv xml:lang=\"en\"><seg>Save</seg></tuv>"
                                "<tuv xml:lang=\"fr\"><seg>Enregistrer</seg></tuv></tu>\n";
        // The two complete units are identical, so the second adds nothing and one segment is
        // kept.
        QTest::newRow("unclosed element")
            << head + unit + unit + "<tu><tuv xml:lang=\"en\"><seg>Open</tuv></tu>\n</body></tmx>"
            << u"line 4, column 38"_s << 1;
        QTest::newRow("unknown entity")
            << head + "<tu><tuv xml:lang=\"en\"><seg>&nbsp;</seg>" << u"line 2, column 34"_s << 0;
        QTest::newRow("cut short")
            << head + unit + "<tu><tuv xml:lang=\"en\"><se" << u"line 3, column 26"_s << 1;
        // Well-formed XML with another root element is reported where that element ends.
        QTest::newRow("not TMX") << QByteArray("<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"/>")
                                 << u"line 2, column 22: not a TMX document"_s << 0;
        // Plain text fails at the very first character.
        QTest::newRow("not XML") << QByteArray("Save\tEnregistrer\n") << u"line 1, column 1"_s << 0;
        // A second root element after the document's end is reported at its position.
        QTest::newRow("text after the document")
            << head + unit + "</body></tmx>\n<tmx/>" << u"line 4, column 6"_s << 1;
    }
    void malformed()
    {
        QFETCH(QByteArray, tmx);
        QFETCH(QString, where);
        QFETCH(int, kept);
        QTemporaryDir dir;
        // A batch size of 1 commits each unit as it is read, so kept counts the distinct units
        // before the fault.
        const Imported r = Import(dir, tmx, 1);
        QVERIFY(!r.ok);
        QVERIFY2(r.report.error.startsWith(where), qPrintable(r.report.error));
        QCOMPARE(r.segments.size(), kept);
    }
};

QTEST_GUILESS_MAIN(TestTmx)
#include "tst_tmx.moc"
