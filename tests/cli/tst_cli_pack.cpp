// quillmar-cli stats, check and merge --pack over a small application: three layouts of
// language files, a French translation not started, one stale and one with a problem, run
// in-process with a phrase database of the test's own (QUILLMAR_DATABASE, never created).
#include "../support/clirun.h"
#include "../support/formatcheckers.h"
#include "../support/phpjudge.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The main file: the French one is stale, as the template gained _WELCOME since; it still has
// _OLD, which the template dropped, and _LOGIN left in English.
const QByteArray MainTemplate = "<?php\n"
                                "define('_HOME', 'Home');\n"
                                "define('_LOGIN', 'Log in');\n"
                                "define('_WELCOME', 'Welcome, %s');\n";
const QByteArray MainFrench = "<?php\n"
                              "define('_HOME', 'Accueil');\n"
                              "define('_LOGIN', 'Log in');\n"
                              "define('_OLD', 'Ancien');\n";
// A module's file, up to date, with a %s dropped on its line 3.
const QByteArray ModuleTemplate = "<?php\n"
                                  "define('_NEWS_TITLE', 'News');\n"
                                  "define('_NEWS_DELETED', 'Deleted %s stories');\n";
const QByteArray ModuleFrench = "<?php\n"
                                "define('_NEWS_TITLE', 'Actualités');\n"
                                "define('_NEWS_DELETED', 'Articles supprimés');\n";
// The administration's file, not translated yet: its French folder does not exist either.
const QByteArray AdminTemplate = "<?php\n"
                                 "$lang['SAVE'] = 'Save';\n"
                                 "$lang['DELETED'] = 'Deleted %s files';\n";

const char MainFile[] = "includes/languages/french.php";
const char ModuleFile[] = "modules/News/language/lang-french.php";
const char AdminFile[] = "admin/language/fr/admin.php";

// The counts of a file or of the total in stats --format json, in its columns' order.
QList<int> Counts(const QJsonObject& o)
{
    QList<int> counts;
    for (const char* name :
         {"phrases", "translated", "untranslated", "missing", "needsReview", "obsolete"})
        counts << o.value(QLatin1String(name)).toInt(-1);
    return counts;
}

} // namespace

class TestCliPack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statsText();
    void statsJson_data();
    void statsJson();
    void checkNamesEachFile();
    void checkJson();
    void mergeCreatesAndUpdates();
    void mergeGoesOnPastAFailure();
    void translationWithoutTemplate();
    void unreadableTemplateFailsItsFileOnly_data();
    void unreadableTemplateFailsItsFileOnly();
    void wrongUsage_data();
    void wrongUsage();

private:
    QByteArray Root() const { return QFile::encodeName(m_dir->path()); }
    QString PathOf(const char* relative) const
    {
        return m_dir->filePath(QString::fromUtf8(relative));
    }
    void Put(const char* relative, const QByteArray& bytes) const;
    QByteArray Read(const char* relative) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_home;
};

void TestCliPack::Put(const char* relative, const QByteArray& bytes) const
{
    const QString path = PathOf(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestCliPack::Read(const char* relative) const
{
    QFile f(PathOf(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestCliPack::init()
{
    // States come from a database of the test's own, which no command here creates.
    qputenv("QUILLMAR_DATABASE", QFile::encodeName(m_home.filePath(u"phrases.sqlite"_s)));
    m_dir = std::make_unique<QTemporaryDir>();
    Put("includes/languages/english.php", MainTemplate);
    Put(MainFile, MainFrench);
    Put("modules/News/language/lang-english.php", ModuleTemplate);
    Put(ModuleFile, ModuleFrench);
    Put("modules/News/index.php", "<?php\necho 'not a language file';\n");
    Put("admin/language/en/admin.php", AdminTemplate);
}

void TestCliPack::cleanup()
{
    QVERIFY(!QFile::exists(m_home.filePath(u"phrases.sqlite"_s)));
    // A read-only folder would keep the temporary folder from being removed.
    ::chmod(QFile::encodeName(PathOf(MainFile)).constData(), 0644);
}

// A table a person reads and a script cuts: the counts under their headings, the file last,
// a translation not started said so, then the application's total.
void TestCliPack::statsText()
{
    const Run r = Cli({"stats", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, "phrases  translated  untranslated  missing  needs-review  obsolete  file\n"
                    "      2           0             0        2             0         0  "
                    "admin/language/fr/admin.php (not started)\n"
                    "      3           1             1        1             0         1  "
                    "includes/languages/french.php\n"
                    "      2           2             0        0             0         0  "
                    "modules/News/language/lang-french.php\n"
                    "      7           3             1        3             0         1  total\n");
}

// --lang takes the language as a path names it, by name or code in any case.
void TestCliPack::statsJson_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::newRow("code") << QByteArray("fr");
    QTest::newRow("name") << QByteArray("french");
    QTest::newRow("name capitalised") << QByteArray("French");
    QTest::newRow("code and territory") << QByteArray("fr_FR");
    QTest::newRow("three-letter code") << QByteArray("fra");
}

void TestCliPack::statsJson()
{
    QFETCH(QByteArray, lang);
    const Run r = Cli({"stats", "--pack", Root(), "--lang", lang, "--format", "json"});
    QVERIFY2(r.status == 0 && r.err.isEmpty(), r.err.constData());
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(report.value(u"language"_s).toString(), u"fr"_s);
    const QJsonArray files = report.value(u"files"_s).toArray();
    QCOMPARE(files.size(), 3);
    const QJsonObject main = files.at(1).toObject();
    QCOMPARE(main.value(u"file"_s).toString(), QString::fromUtf8(MainFile));
    QCOMPARE(main.value(u"template"_s).toString(), u"includes/languages/english.php"_s);
    QCOMPARE(main.value(u"state"_s).toString(), u"translated"_s);
    QCOMPARE(Counts(main), (QList<int>{3, 1, 1, 1, 0, 1}));
    const QJsonObject admin = files.at(0).toObject();
    QCOMPARE(admin.value(u"file"_s).toString(), QString::fromUtf8(AdminFile));
    QCOMPARE(admin.value(u"state"_s).toString(), u"not started"_s);
    QCOMPARE(Counts(admin), (QList<int>{2, 0, 0, 2, 0, 0}));
    const QJsonObject total = report.value(u"total"_s).toObject();
    QCOMPARE(Counts(total), (QList<int>{7, 3, 1, 3, 0, 1}));
    QCOMPARE(total.value(u"files"_s).toInt(), 3);
    QCOMPARE(total.value(u"notStarted"_s).toInt(), 1);
    QCOMPARE(total.value(u"failed"_s).toInt(), 0);
}

// Each problem names its file below the pack's folder and its line there, as check of a pair
// does; a translation not started is no problem, only said in the summary.
void TestCliPack::checkNamesEachFile()
{
    const Run r = Cli({"check", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(r.status, 1);
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(
        lines[0].startsWith("modules/News/language/lang-french.php:3: warning: [placeholders] "),
        r.out.constData());
    QVERIFY2(
        r.err.contains("modules/News/language/lang-french.php: 1 problem in 2 translated phrases"),
        r.err.constData());
    QVERIFY2(r.err.contains("admin/language/fr/admin.php: not started\n"), r.err.constData());

    // Fixed, the pack passes: the untranslated _LOGIN and the obsolete _OLD are no problems.
    Put(ModuleFile, "<?php\n"
                    "define('_NEWS_TITLE', 'Actualités');\n"
                    "define('_NEWS_DELETED', '%s articles supprimés');\n");
    const Run fixed = Cli({"check", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(fixed.out, QByteArray());
    QCOMPARE(fixed.status, 0);
}

void TestCliPack::checkJson()
{
    const Run r = Cli({"check", "--pack", Root(), "--lang", "fr", "--format", "json"});
    QCOMPARE(r.status, 1);
    const QJsonArray files = QJsonDocument::fromJson(r.out).object().value(u"files"_s).toArray();
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(0).toObject().value(u"state"_s).toString(), u"not started"_s);
    QCOMPARE(files.at(1).toObject().value(u"problems"_s).toArray().size(), 0);
    const QJsonObject module = files.at(2).toObject();
    QCOMPARE(module.value(u"file"_s).toString(), QString::fromUtf8(ModuleFile));
    QCOMPARE(module.value(u"template"_s).toString(), u"modules/News/language/lang-english.php"_s);
    const QJsonArray problems = module.value(u"problems"_s).toArray();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.at(0).toObject().value(u"key"_s).toString(), u"_NEWS_DELETED"_s);
    QCOMPARE(problems.at(0).toObject().value(u"check"_s).toString(), u"placeholders"_s);
    QCOMPARE(problems.at(0).toObject().value(u"line"_s).toInt(), 3);
}

// The missing translation is made in the folder its template's path names, the stale one takes
// the new phrase, the one up to date is left alone; PHP reads every file written.
void TestCliPack::mergeCreatesAndUpdates()
{
    QUILLMAR_NEED_TOOL("php");
    const Run r = Cli({"merge", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, "admin/language/fr/admin.php: created\n"
                    "includes/languages/french.php: written\n"
                    "modules/News/language/lang-french.php: unchanged\n");
    QCOMPARE(r.status, 0);
    QCOMPARE(Read(ModuleFile), ModuleFrench);

    QByteArray said;
    const std::optional<QJsonObject> main = JudgeWithPhp(PathOf(MainFile), &said);
    QVERIFY2(main, said.constData());
    QCOMPARE(main->value(u"_HOME"_s).toString(), u"Accueil"_s);
    QCOMPARE(main->value(u"_WELCOME"_s).toString(), u"Welcome, %s"_s);
    QCOMPARE(main->value(u"_OLD"_s).toString(), u"Ancien"_s); // obsolete phrases are kept
    const std::optional<QJsonObject> admin = JudgeWithPhp(PathOf(AdminFile), &said);
    QVERIFY2(admin, said.constData());
    QCOMPARE(admin->value(u"$lang['DELETED']"_s).toString(), u"Deleted %s files"_s);

    // Merged once, the pack is up to date: a second merge writes nothing.
    const Run again = Cli({"merge", "--pack", Root(), "--lang", "fr", "--format", "json"});
    QCOMPARE(again.status, 0);
    const QJsonObject total =
        QJsonDocument::fromJson(again.out).object().value(u"total"_s).toObject();
    QCOMPARE(total.value(u"unchanged"_s).toInt(), 3);
    QCOMPARE(total.value(u"written"_s).toInt() + total.value(u"created"_s).toInt(), 0);
}

// A read-only translation is refused as merge refuses it, and the other files are still
// merged; --force writes it too.
void TestCliPack::mergeGoesOnPastAFailure()
{
    QVERIFY(::chmod(QFile::encodeName(PathOf(MainFile)).constData(), 0444) == 0);
    const Run r = Cli({"merge", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains("includes/languages/french.php: failed: ") &&
                 r.out.contains("is read-only"),
             r.out.constData());
    QVERIFY2(r.out.contains("admin/language/fr/admin.php: created\n"), r.out.constData());
    QCOMPARE(Read(MainFile), MainFrench);
    QVERIFY(Read(AdminFile).contains("'Deleted %s files'"));

    const Run forced = Cli({"merge", "--pack", Root(), "--lang", "fr", "--force"});
    QCOMPARE(forced.status, 0);
    QVERIFY2(forced.out.contains("includes/languages/french.php: written\n"),
             forced.out.constData());
    QVERIFY(Read(MainFile).contains("_WELCOME"));
}

// A French file beside the French main file whose English file is gone: its phrases count as
// obsolete, check has nothing to hold it against, and merge leaves it as it is.
void TestCliPack::translationWithoutTemplate()
{
    const QByteArray gone = "<?php\ndefine('_GONE', 'Parti');\ndefine('_LEFT', 'Gauche');\n";
    Put("includes/languages/french/gone.php", gone);
    Put("includes/languages/english/page.php", "<?php\ndefine('_PAGE', 'Page');\n");
    const Run stats = Cli({"stats", "--pack", Root(), "--lang", "fr", "--format", "json"});
    QCOMPARE(stats.status, 0);
    const QJsonObject report = QJsonDocument::fromJson(stats.out).object();
    QJsonObject goneFile;
    for (const QJsonValue& f : report.value(u"files"_s).toArray())
        if (f.toObject().value(u"file"_s) == u"includes/languages/french/gone.php"_s)
            goneFile = f.toObject();
    QCOMPARE(goneFile.value(u"state"_s).toString(), u"template missing"_s);
    QCOMPARE(Counts(goneFile), (QList<int>{0, 0, 0, 0, 0, 2}));
    QCOMPARE(report.value(u"total"_s).toObject().value(u"obsolete"_s).toInt(), 3);

    const Run check = Cli({"check", "--pack", Root(), "--lang", "fr"});
    QVERIFY2(check.err.contains("includes/languages/french/gone.php: template missing\n"),
             check.err.constData());
    const Run merge = Cli({"merge", "--pack", Root(), "--lang", "fr"});
    QCOMPARE(merge.status, 0);
    QVERIFY2(merge.out.contains("includes/languages/french/gone.php: skipped: "),
             merge.out.constData());
    QVERIFY2(merge.out.contains("includes/languages/french/page.php: created\n"),
             merge.out.constData());
    QCOMPARE(Read("includes/languages/french/gone.php"), gone);
}

// A template in UTF-16, which the reader refuses, fails its own file in each command; the
// others are counted, checked and merged all the same.
void TestCliPack::unreadableTemplateFailsItsFileOnly_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("shown"); // what stdout says of the other files
    QTest::newRow("stats") << QByteArray("stats") << 1
                           << QByteArray(
                                  "      2           2             0        0       "
                                  "      0         0  modules/News/language/lang-french.php\n");
    QTest::newRow("check") << QByteArray("check") << 2
                           << QByteArray("modules/News/language/lang-french.php:3: warning: ");
    QTest::newRow("merge") << QByteArray("merge") << 1
                           << QByteArray("includes/languages/french.php: written\n");
}

void TestCliPack::unreadableTemplateFailsItsFileOnly()
{
    QFETCH(QByteArray, command);
    QFETCH(int, status);
    QFETCH(QByteArray, shown);
    Put("forum/lang/english/forum.php", QByteArray("\xFF\xFE<\0?\0p\0h\0p\0\n\0", 14));
    Put("forum/lang/french/forum.php", "<?php\n");
    const Run r = Cli({command, "--pack", Root(), "--lang", "fr"});
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(shown), r.out.constData());
    QVERIFY2((r.out + r.err).contains("forum/lang/french/forum.php") &&
                 (r.out + r.err).contains("UTF-16"),
             (r.out + r.err).constData());
    QCOMPARE(Read("forum/lang/french/forum.php"), "<?php\n");
}

void TestCliPack::wrongUsage_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no language") << QList<QByteArray>{"stats", "--pack", "ROOT"}
                                 << QByteArray("needs --lang");
    QTest::newRow("no such language")
        << QList<QByteArray>{"check", "--pack", "ROOT", "--lang", "elvish"}
        << QByteArray("elvish names no language");
    QTest::newRow("the templates' language")
        << QList<QByteArray>{"merge", "--pack", "ROOT", "--lang", "en"}
        << QByteArray("the templates are the English files");
    QTest::newRow("files beside the pack")
        << QList<QByteArray>{"check", "--pack", "ROOT", "--lang", "fr", "a.php", "b.php"}
        << QByteArray("takes no file names");
    QTest::newRow("an output for the pack")
        << QList<QByteArray>{"merge", "--pack", "ROOT", "--lang", "fr", "-o", "out.php"}
        << QByteArray("-o names the output of one pair");
    QTest::newRow("an unknown layout")
        << QList<QByteArray>{"merge", "--pack", "ROOT", "--lang", "fr", "--layout", "tidy"}
        << QByteArray("usage:");
    QTest::newRow("no English file")
        << QList<QByteArray>{"stats", "--pack", "ROOT/empty", "--lang", "fr"}
        << QByteArray("holds no English language file");
}

// Wrong usage ends in 2 before any file is read or written, as with every command.
void TestCliPack::wrongUsage()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, message);
    Put("empty/README.txt", "nothing here\n");
    for (QByteArray& arg : args)
        arg.replace("ROOT", Root());
    const Run r = Cli(args);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(!QFile::exists(PathOf("admin/language/fr")));
}

QTEST_GUILESS_MAIN(TestCliPack)
#include "tst_cli_pack.moc"
