// quillmar-cli tm, run in-process with its own streams, on a database named by
// QUILLMAR_DATABASE in the test's folder.
#include "../support/clirun.h"
#include "memoryfixture.h"

#include <QBuffer>
#include <QFile>

namespace {

// Four units: a keyed English–French pair, an English–Russian pair, a second English–French pair
// and one with English alone. An import therefore reports three segments and one skipped unit, and
// stats list en fr 2 and en ru 1.
const QByteArray Tmx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
 <header creationtool="X" creationtoolversion="1" segtype="sentence" o-tmf="x" adminlang="en"
         srclang="en" datatype="plaintext"/>
 <body>
  <tu><prop type="x-key">_SAVE</prop>
   <tuv xml:lang="en"><seg>Save changes</seg></tuv><tuv xml:lang="fr"><seg>Enregistrer</seg></tuv>
  </tu>
  <tu><tuv xml:lang="en"><seg>Save changes</seg></tuv><tuv xml:lang="ru"><seg>Сохранить</seg></tuv></tu>
  <tu><tuv xml:lang="en"><seg>Log out</seg></tuv><tuv xml:lang="fr"><seg>Quitter</seg></tuv></tu>
  <tu><tuv xml:lang="en"><seg>Alone</seg></tuv></tu>
 </body>
</tmx>
)";

} // namespace

class TestTmCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of name inside the test's temporary folder, in the file system's byte encoding, as it
    // is handed both to the command line and to qputenv.
    QByteArray Arg(const char* name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
    }

private slots:
    // Runs before each test. It deletes the previous test's database and sets the variable back to
    // phrases.sqlite, because importStatsExport leaves it pointing at other.sqlite.
    void init()
    {
        QFile::remove(m_dir.filePath(u"phrases.sqlite"_s));
        qputenv("QUILLMAR_DATABASE", Arg("phrases.sqlite"));
    }

    void importStatsExport()
    {
        QFile tmx(m_dir.filePath(u"in.tmx"_s));
        QVERIFY(tmx.open(QIODevice::WriteOnly));
        tmx.write(Tmx);
        tmx.close();

        // Stats before any import: the command succeeds on an empty memory and prints nothing.
        Run r = Cli({"tm", "stats"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray()); // an empty memory has no pairs
        r = Cli({"tm", "import", Arg("in.tmx")});
        QCOMPARE(r.status, 0);
        // Only the end of the line is compared, so whatever the message puts before the file's
        // name does not matter. The English-only unit is the one skipped.
        QVERIFY2(r.out.endsWith("in.tmx: 3 segments imported, 1 units without both languages "
                                "skipped\n"),
                 r.out.constData());
        QCOMPARE(r.err, QByteArray());
        // The same file a second time still succeeds, and the stats below show the counts of a
        // single import.
        r = Cli({"tm", "import", Arg("in.tmx")}); // again: nothing is doubled
        QCOMPARE(r.status, 0);
        r = Cli({"tm", "stats"});
        QCOMPARE(r.status, 0);
        // One line per language pair, giving source, target and count separated by tabs.
        QCOMPARE(r.out, QByteArray("en\tfr\t2\nen\tru\t1\n"));

        // Only the French pairs go to the file, with their x-key property, and nothing is printed.
        r = Cli({"tm", "export", Arg("fr.tmx"), "--target", "fr"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray());
        // An unreadable file gives an empty array, so the checks below fail instead of the test
        // stopping.
        const QByteArray written = [&] {
            QFile f(m_dir.filePath(u"fr.tmx"_s));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(written.contains("<seg>Enregistrer</seg>"));
        QVERIFY(written.contains("<prop type=\"x-key\">_SAVE</prop>"));
        QVERIFY(!written.contains("Сохранить"));
        // To the standard output, options before the name.
        r = Cli({"tm", "export", "--source", "en", "--target", "ru", "-"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(r.out.contains("<seg>Сохранить</seg>"));
        // "<tu " with its blank matches unit openings and not "<tuv", so exactly one
        // English–Russian unit was written.
        QCOMPARE(r.out.count("<tu "), 1);

        // What was exported imports into another database as the same memory.
        qputenv("QUILLMAR_DATABASE", Arg("other.sqlite"));
        r = Cli({"tm", "import", Arg("fr.tmx")});
        QCOMPARE(r.status, 0);
        // The exported file holds the two English–French units, so the new database counts 2 for
        // that pair and has no other pair.
        QCOMPARE(Cli({"tm", "stats"}).out, QByteArray("en\tfr\t2\n"));
    }

    // Usage errors exit with 2; failures while reading or writing a file or the database exit with
    // 1.
    void failures_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("err"); // what stderr begins with, or holds

        QTest::newRow("no subcommand")
            << QList<QByteArray>{"tm"} << 2 << QByteArray("usage: quillmar-cli tm import");
        QTest::newRow("unknown subcommand")
            << QList<QByteArray>{"tm", "purge"} << 2 << QByteArray("usage: quillmar-cli tm import");
        QTest::newRow("import without a file")
            << QList<QByteArray>{"tm", "import"} << 2 << QByteArray("usage:");
        QTest::newRow("import of two files")
            << QList<QByteArray>{"tm", "import", "a", "b"} << 2 << QByteArray("usage:");
        QTest::newRow("import takes no language")
            << QList<QByteArray>{"tm", "import", "a.tmx", "--target", "fr"} << 2
            << QByteArray("usage:");
        QTest::newRow("stats takes no file")
            << QList<QByteArray>{"tm", "stats", "x"} << 2 << QByteArray("usage:");
        QTest::newRow("option without its value")
            << QList<QByteArray>{"tm", "export", "a.tmx", "--source"} << 2 << QByteArray("usage:");
        QTest::newRow("missing file") << QList<QByteArray>{"tm", "import", "/nonexistent/a.tmx"}
                                      << 1 << QByteArray("Cannot open file /nonexistent/a.tmx");
        // "BAD" stands for the path of bad.tmx, which failures writes for every row. The report
        // names the file with the line and column where the mismatched end tag on its second line
        // breaks it.
        QTest::newRow("malformed file") << QList<QByteArray>{"tm", "import", "BAD"} << 1
                                        << QByteArray("bad.tmx: line 2, column 7: ");
        QTest::newRow("export into a missing folder")
            << QList<QByteArray>{"tm", "export", "/nonexistent/out.tmx"} << 1
            << QByteArray("Cannot create file /nonexistent/out.tmx");
        // For this row, failures fills phrases.sqlite with 4096 bytes of 'x', chosen by the first
        // word of the row's tag.
        QTest::newRow("database that cannot be opened")
            << QList<QByteArray>{"tm", "stats"} << 1 << QByteArray("is not a phrase database");
    }
    void failures()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        // Written for every row, though only rows naming "BAD" use it.
        const QString bad = m_dir.filePath(u"bad.tmx"_s);
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<tmx version=\"1.4\">\n<a></b>\n</tmx>\n");
        }
        for (QByteArray& a : args)
            if (a == "BAD")
                a = QFile::encodeName(bad);
        // init has just deleted the database, so this writes a new file that opening must reject.
        if (QByteArray(QTest::currentDataTag()).startsWith("database")) {
            QFile f(m_dir.filePath(u"phrases.sqlite"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        const Run r = Cli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(err), r.err.constData());
        // Every error message ends its line, and nothing goes to the standard output.
        QVERIFY(r.err.endsWith('\n'));
        QCOMPARE(r.out, QByteArray());
    }

    // stats and list count the states the translator set in the window, which the database
    // keeps for the translation file; --no-state counts the texts alone, and a command that only
    // reads creates no database.
    void statsAndListReadStoredStates()
    {
        // Three keys. The French file keeps _EMAIL's English text unchanged and changes the other
        // two.
        const QByteArray templ = "<?php\ndefine('_EMAIL', 'E-mail');\ndefine('_MENU', 'Main "
                                 "menu');\ndefine('_LOGIN', 'Log in');\n";
        const QByteArray translation = "<?php\ndefine('_EMAIL', 'E-mail');\ndefine('_MENU', "
                                       "'Menu');\ndefine('_LOGIN', 'Connexion');\n";
        for (const auto& [name, bytes] : {std::pair{"en.php", templ}, {"fr.php", translation}}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QList<QByteArray> pair = {Arg("en.php"), Arg("fr.php")};
        Run r = Cli(QList<QByteArray>{"stats"} + pair + QList<QByteArray>{"--format", "json"});
        QCOMPARE(r.status, 0);
        QVERIFY(!QFile::exists(m_dir.filePath(u"phrases.sqlite"_s)));
        // With no stored states, only _MENU and _LOGIN, whose texts differ from the English, count
        // as translated.
        QVERIFY2(r.out.contains("\"translated\": 2"), r.out.constData());

        {
            // The block ends, closing this handle, before the command line opens the database
            // again.
            PhraseDatabase db;
            QVERIFY(db.Open());
            // "E-mail" is right as it is; "Menu" was translated from an older English.
            QVERIFY(db.SaveStates(m_dir.filePath(u"fr.php"_s),
                                  {{"_EMAIL", {ReviewState::rsTranslated, "E-mail"}},
                                   {"_MENU", {ReviewState::rsTranslated, "Menu"}}}));
        }
        // Now _EMAIL counts as translated, and _MENU, whose stored English differs from today's
        // "Main menu", counts in the needs-review state. That gives 2 translated, 1 to look at
        // again and 0 untranslated.
        r = Cli(QList<QByteArray>{"stats"} + pair + QList<QByteArray>{"--format", "json"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("\"translated\": 2") && r.out.contains("\"needsReview\": 1") &&
                     r.out.contains("\"untranslated\": 0"),
                 r.out.constData());
        // Only _MENU is in the needs-review state, so a single line is printed.
        r = Cli(QList<QByteArray>{"list"} + pair + QList<QByteArray>{"--state", "needs-review"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.count('\n'), 1);
        QVERIFY2(r.out.contains("_MENU"), r.out.constData());
        r = Cli(QList<QByteArray>{"stats"} + pair + QList<QByteArray>{"--no-state"});
        QCOMPARE(r.status, 0);
        // Ignoring the states, _EMAIL's unchanged text counts as untranslated again.
        QCOMPARE(r.out, QByteArray("Phrases: 3, Untranslated: 1, Missing: 0\n"));
    }

    // tm --help prints the tm usage to standard output and exits with 0, and the general help
    // names the tm import form too.
    void help()
    {
        const Run r = Cli({"tm", "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("usage: quillmar-cli tm import FILE.tmx\n"));
        QVERIFY(Cli({"--help"}).out.contains("quillmar-cli tm import FILE.tmx"));
    }
};

QTEST_GUILESS_MAIN(TestTmCommands)
#include "tst_tmcommands.moc"
