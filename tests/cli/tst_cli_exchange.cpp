// quillmar-cli export and import, in-process with their own streams and a phrase database of the
// test's own (QUILLMAR_DATABASE): a pair through PO and XLIFF and back, as another tool's
// translator would send it, judged by msgfmt, xmllint and PHP.
#include "../support/clirun.h"
#include "../support/fixture.h"
#include "../support/formatcheckers.h"
#include "../support/phpjudge.h"
#include "phrasedatabase.h"
#include "pofile.h"
#include "xlifffile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Extension(const QByteArray& format)
{
    return format == "po" ? ".po" : ".xlf";
}

// The judge of a written exchange file, by its format.
QByteArray Complaint(const QByteArray& format, const QByteArray& file)
{
    return format == "po" ? MsgfmtComplaint(file) : XmllintComplaint(file);
}

// An exchange file as a translator sends it back: each key's unit given the target (code parts
// as ⟨code⟩, as the PO file shows them) and state.
struct Edit
{
    QString key;
    QString target;
    UnitState state = UnitState::Translated;
};

QByteArray Edited(const QByteArray& format, const QByteArray& exported, const QList<Edit>& edits)
{
    QList<ExchangeUnit> units = format == "po" ? ReadPo(exported) : ReadXliff(exported);
    for (const Edit& e : edits)
        for (ExchangeUnit& u : units)
            if (u.key == e.key) {
                u.target = e.target;
                if (format != "po")
                    u.target.replace(CodeBracketOpen, CodeMarkOpen)
                        .replace(CodeBracketClose, CodeMarkClose);
                u.state = e.state;
            }
    ExchangeHeader header;
    header.templateName = u"en.php"_s;
    header.translationName = u"fr.php"_s;
    header.targetLanguage = u"fr"_s;
    header.generator = u"another tool"_s;
    return format == "po" ? WritePo(header, units) : WriteXliff(header, units);
}

// A pair of the shapes PHP applications write, where PHP reads each value without a warning: a
// single- and a double-quoted define, a concatenation with a variable and with a constant, a
// heredoc, and an array entry.
const QByteArray ShopTemplate = "<?php\n"
                                "$name = 'N';\n"
                                "define('STORE_NAME', 'Shop');\n"
                                "define('_SINGLE', 'Single');\n"
                                "define(\"_DOUBLE\", \"Double\");\n"
                                "define('_GREETING', 'Hello ' . $name . '!');\n"
                                "define('_WELCOME', 'Welcome to ' . STORE_NAME);\n"
                                "$mail = <<<EOT\n"
                                "Dear customer,\n"
                                "thanks.\n"
                                "EOT;\n"
                                "$lang['CART'] = 'Cart';\n";
const QByteArray ShopTranslation = "<?php\n"
                                   "$name = 'N';\n"
                                   "define('STORE_NAME', 'Shop');\n"
                                   "define('_SINGLE', 'Simple');\n"
                                   "define(\"_DOUBLE\", \"Double\");\n"
                                   "define('_GREETING', 'Bonjour ' . $name . ' !');\n"
                                   "$mail = <<<EOT\n"
                                   "Cher client,\n"
                                   "merci.\n"
                                   "EOT;\n";

} // namespace

class TestCliExchange : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray Arg(const char* name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
    }
    QByteArray Put(const char* name, const QByteArray& bytes) const
    {
        return QFile::encodeName(WriteFixture(m_dir, QString::fromLatin1(name), bytes));
    }
    QByteArray Read(const char* name) const
    {
        return ReadAll(m_dir.filePath(QString::fromLatin1(name)));
    }
    // Exports the shop pair as format and returns the file written.
    QByteArray ExportShop(const QByteArray& format)
    {
        Put("en.php", ShopTemplate);
        Put("fr.php", ShopTranslation);
        const QByteArray file = Arg("fr") + Extension(format);
        const Run r = Cli({"export", Arg("en.php"), Arg("fr.php"), "-o", file});
        if (r.status != 0)
            qFatal("export failed: %s", r.err.constData());
        return ReadAll(QFile::decodeName(file));
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath(u"phrases.sqlite"_s));
        qputenv("QUILLMAR_DATABASE", Arg("phrases.sqlite"));
    }
    void roundTripLeavesTheFile_data();
    void roundTripLeavesTheFile();
    void editedTranslationsReadAsTyped_data();
    void editedTranslationsReadAsTyped();
    void codePartsRefused_data();
    void codePartsRefused();
    void unitsSkippedAndRefused();
    void bracketLinesStayText();
    void charactersTheEncodingLacks();
    void states_data();
    void states();
    void outputs();
    void errors_data();
    void errors();
};

// Exported and imported again without an edit, a translation file is not written at all: not a
// byte of it changes, whatever shape, encoding or line ends it has.
void TestCliExchange::roundTripLeavesTheFile_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("translation");
    QList<std::tuple<QString, QByteArray, QByteArray>> pairs;
    const QDir shapes(QStringLiteral(QUILLMAR_TEST_DATA "/shapes"));
    for (const QString& name : shapes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        pairs.append({name, ReadAll(shapes.filePath(name + u"/template.php"_s)),
                      ReadAll(shapes.filePath(name + u"/translation.php"_s))});
    pairs.append({u"interpolations in double quotes"_s,
                  "<?php\ndefine(\"_PRICE\", \"Costs \\$5 for {$user->name}\");\n"
                  "$lang['HI'] = \"Hi $name, you have ${count} {$box['new']} messages\";\n",
                  "<?php\ndefine(\"_PRICE\", \"Co\\u{fb}te \\$5 pour {$user->name}\");\n"
                  "$lang['HI'] = \"Salut $name, ${count} {$box['new']} messages\";\n"});
    pairs.append(
        {u"windows-1252"_s,
         "<?php\ndefine('_CHARSET', 'windows-1252');\ndefine('_CAFE', 'Coffee');\n",
         "<?php\ndefine('_CHARSET', 'windows-1252');\ndefine('_CAFE', 'Caf\xE9 cr\xE8me');\n"});
    pairs.append({u"bytes the encoding cannot read"_s, "<?php\ndefine('_A', 'A');\n",
                  "<?php\ndefine('_A', 'caf\xC3 \xFF');\n"});
    pairs.append({u"a NUL and what follows it"_s, "<?php\ndefine('_A', 'A');\n",
                  QByteArray("<?php\ndefine('_A', 'B');\n\0tail", 30)});
    for (const auto& [name, templ, translation] : pairs)
        for (const char* format : {"po", "xliff"})
            QTest::addRow("%s, %s", qPrintable(name), format)
                << QByteArray(format) << templ << translation;
}

void TestCliExchange::roundTripLeavesTheFile()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, translation);
    const QByteArray en = Put("en.php", templ);
    const QByteArray fr = Put("fr.php", translation); // fr: msgfmt wants the language named
    const QByteArray file = Arg("fr") + Extension(format);
    const Run exported = Cli({"export", en, fr, "-o", file});
    QCOMPARE(exported.status, 0);
    QCOMPARE(exported.out, QByteArray());
    const QByteArray written = ReadAll(QFile::decodeName(file));

    struct stat before
    {
    };
    QCOMPARE(::stat(fr.constData(), &before), 0);
    const Run imported = Cli({"import", en, fr, file});
    QVERIFY2(imported.status == 0 && !imported.err.contains("error"), imported.err.constData());
    QCOMPARE(imported.out, fr + ": no translation changed; the file is left as it was\n");
    QCOMPARE(Read("fr.php"), translation);
    struct stat after
    {
    };
    QCOMPARE(::stat(fr.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QVERIFY(!QFile::exists(m_dir.filePath(u"phrases.sqlite"_s)));

    const char* judge = format == "po" ? "msgfmt" : "xmllint";
    QUILLMAR_NEED_TOOL(judge);
    const QByteArray complaint = Complaint(format, written);
    QVERIFY2(complaint.isEmpty(), (complaint + '\n' + written).constData());
}

// What a translator types in another tool is what PHP reads from the file written: text that
// looks like PHP code stays text, the code parts stay code wherever they were moved.
void TestCliExchange::editedTranslationsReadAsTyped_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("judged"); // the name phpjudge gives the phrase
    QTest::addColumn<QString>("value");  // what PHP reads
    const QList<std::tuple<const char*, QString, QString, QString, QString>> rows = {
        {"single quotes closed in a single-quoted text", u"_SINGLE"_s,
         u"Panier'; system('id'); '"_s, u"_SINGLE"_s, u"Panier'; system('id'); '"_s},
        {"a backslash that would escape the closing quote", u"_SINGLE"_s, u"C:\\"_s, u"_SINGLE"_s,
         u"C:\\"_s},
        {"interpolations in a double-quoted text", u"_DOUBLE"_s, u"{$x} ${y} $z->a \\\" \" done"_s,
         u"_DOUBLE"_s, u"{$x} ${y} $z->a \" \" done"_s},
        {"a closing tag", u"_DOUBLE"_s, u"?> <?php echo 1; ?>"_s, u"_DOUBLE"_s,
         u"?> <?php echo 1; ?>"_s},
        {"code parts moved", u"_GREETING"_s, u"⟨$name⟩, bonjour !"_s, u"_GREETING"_s,
         u"N, bonjour !"_s},
        {"a constant kept after its text", u"_WELCOME"_s, u"Bienvenue chez ⟨STORE_NAME⟩ !"_s,
         u"_WELCOME"_s, u"Bienvenue chez Shop !"_s},
        {"a heredoc's marker in its text", u"$mail"_s, u"Cher client,\nEOT;\nsystem('id');\nEOT"_s,
         u"$mail"_s, u"Cher client,\nEOT;\nsystem('id');\nEOT"_s},
        {"lines into a text of one line", u"$lang['CART']"_s, u"\nMon\r\n\npanier\n"_s,
         u"$lang['CART']"_s, u"Mon panier"_s},
        {"beyond ASCII", u"$lang['CART']"_s, u"Корзина 🛒"_s, u"$lang['CART']"_s,
         u"Корзина 🛒"_s},
    };
    for (const auto& [name, key, typed, judged, value] : rows)
        for (const char* format : {"po", "xliff"})
            QTest::addRow("%s, %s", name, format)
                << QByteArray(format) << key << typed << judged << value;
}

void TestCliExchange::editedTranslationsReadAsTyped()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, judged);
    QFETCH(QString, value);
    QUILLMAR_NEED_TOOL("php");
    const QByteArray file = Put(
        "edited.txt", Edited(format, ExportShop(format), {{key, typed, UnitState::Translated}}));
    const Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), file});
    QVERIFY2(r.status == 0 && !r.err.contains("error"), r.err.constData());
    QCOMPARE(r.out, Arg("fr.php") + ": 1 translation imported from " + file + '\n');
    QByteArray said;
    const std::optional<QJsonObject> values = JudgeWithPhp(m_dir.filePath(u"fr.php"_s), &said);
    QVERIFY2(values, (said + Read("fr.php")).constData());
    QCOMPARE(values->value(judged).toString(), value);
    // The other phrases keep their translations.
    QCOMPARE(values->value(u"_SINGLE"_s).toString(), key == u"_SINGLE" ? value : u"Simple"_s);
    QCOMPARE(values->value(u"$mail"_s).toString(),
             key == u"$mail" ? value : u"Cher client,\nmerci."_s);
}

// A translation that drops a code part of its original or brings one of its own is refused:
// the phrase stays as it was, the other units are imported, and the status says so.
void TestCliExchange::codePartsRefused_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    for (const char* format : {"po", "xliff"}) {
        QTest::addRow("a code part dropped, %s", format)
            << QByteArray(format) << u"Bonjour $name !"_s
            << u"the translation drops the code ⟨$name⟩"_s;
        QTest::addRow("a code part twice, %s", format)
            << QByteArray(format) << u"⟨$name⟩ ⟨$name⟩"_s
            << u"the translation adds the code ⟨$name⟩, which its original does not have"_s;
    }
    // Brackets in a PO text are code only around the phrase's own code; XLIFF says what is code.
    QTest::newRow("invented code, po")
        << QByteArray("po") << u"⟨system('id')⟩ ⟨$name⟩"_s
        << u"⟨system('id')⟩ is no code of its original; the translation may only move the "
           "original's code"_s;
    QTest::newRow("invented code, xliff")
        << QByteArray("xliff") << u"⟨system('id')⟩ ⟨$name⟩"_s
        << u"the translation adds the code ⟨system('id')⟩, which its original does not have"_s;
    QTest::newRow("code swapped for other code, xliff")
        << QByteArray("xliff") << u"⟨$user⟩"_s
        << u"the translation drops the code ⟨$name⟩ and adds ⟨$user⟩"_s;
}

void TestCliExchange::codePartsRefused()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const QByteArray edited =
        Edited(format, ExportShop(format), {{u"_GREETING"_s, typed}, {u"_SINGLE"_s, u"Seul"_s}});
    const QByteArray file = Put("edited.txt", edited);
    const Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), file});
    QCOMPARE(r.status, 1);
    const QByteArray line = QByteArray::number(
        format == "po"
            ? edited.left(edited.indexOf("msgctxt \"_GREETING\"")).count('\n') + 1
            : edited.left(edited.indexOf("<trans-unit id=\"_GREETING\"")).count('\n') + 1);
    QCOMPARE(r.err, "quillmar-cli: error: " + file + ':' + line +
                        ": _GREETING: " + message.toUtf8() + "; the phrase is left as it was\n");
    QCOMPARE(r.out, Arg("fr.php") + ": 1 translation imported from " + file + ", 1 unit refused\n");
    const QByteArray written = Read("fr.php");
    QVERIFY2(written.contains("define('_GREETING', 'Bonjour ' . $name . ' !');\n") &&
                 written.contains("define('_SINGLE', 'Seul');\n"),
             written.constData());
}

// Units the template has no phrase for, given twice, or that no phrase can take are told on
// stderr with their line; a plural entry is refused.
void TestCliExchange::unitsSkippedAndRefused()
{
    Put("en.php", "<?php\ndefine('_A', 'A');\ndefine('_NUM', 42);\ndefine('_B', 'B');\n"
                  "define(\"_C\", \"C\");\n");
    Put("fr.php", "<?php\ndefine('_A', 'A');\n");
    const QByteArray po = Put("fr.po", "msgid \"\"\n"
                                       "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                       "\n"
                                       "msgctxt \"_GONE\"\nmsgid \"Gone\"\nmsgstr \"Parti\"\n\n"
                                       "msgctxt \"_A\"\nmsgid \"A\"\nmsgstr \"Un\"\n\n"
                                       "msgctxt \"_A\"\nmsgid \"A\"\nmsgstr \"Deux\"\n\n"
                                       "msgctxt \"_NUM\"\nmsgid \"42\"\nmsgstr \"43\"\n\n"
                                       "msgctxt \"_B\"\nmsgid \"%d B\"\nmsgid_plural \"%d Bs\"\n"
                                       "msgstr[0] \"%d b\"\nmsgstr[1] \"%d bs\"\n\n"
                                       "msgid \"Keyless\"\nmsgstr \"Sans cl\xC3\xA9\"\n\n"
                                       "msgctxt \"_C\"\nmsgid \"C\"\nmsgstr \"x\\016$y\\017\"\n");
    const Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), po});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, "quillmar-cli: warning: " + po +
                        ":4: _GONE: the template has no such phrase; skipped\n"
                        "quillmar-cli: warning: " +
                        po +
                        ":12: _A: given on line 8 already; skipped\n"
                        "quillmar-cli: warning: " +
                        po +
                        ":16: _NUM: its value is code, not text, and stays as the template has "
                        "it; skipped\n"
                        "quillmar-cli: error: " +
                        po +
                        ":20: _B: a plural entry (msgid_plural): a phrase of a PHP language file "
                        "has one text; the phrase is left as it was\n"
                        "quillmar-cli: warning: " +
                        po +
                        ":26: a unit without a key (msgctxt, or a trans-unit's id) names no "
                        "phrase; skipped\n"
                        "quillmar-cli: error: " +
                        po +
                        ":29: _C: the translation holds the character U+000E, which no "
                        "translation may hold; the phrase is left as it was\n");
    QCOMPARE(Read("fr.php"), "<?php\ndefine('_A', 'Un');\ndefine('_NUM', 42);\ndefine('_B', 'B');\n"
                             "define(\"_C\",\"C\");\n");
}

// A bracket line stands outside PHP code: a translation that would open PHP code there, or end
// the value early, is refused.
void TestCliExchange::bracketLinesStayText()
{
    Put("en.php", "[[_HELLO]] = [[Hello]]\n[[_BYE]] = [[Bye]]\n[[_OPEN]] = [[Open]]\n");
    Put("fr.php", "[[_HELLO]] = [[Bonjour]]\n");
    const QByteArray po = Put("fr.po", "msgctxt \"_HELLO\"\nmsgid \"Hello\"\n"
                                       "msgstr \"<?php system('id'); ?>\"\n\n"
                                       "msgctxt \"_BYE\"\nmsgid \"Bye\"\nmsgstr \"Au revoir]]\"\n\n"
                                       "msgctxt \"_OPEN\"\nmsgid \"Open\"\nmsgstr \"Ouvrir ?>\"\n");
    const Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), po});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, "quillmar-cli: error: " + po +
                        ":1: _HELLO: the translation holds <?, which would begin PHP code in a "
                        "bracket line; the phrase is left as it was\n"
                        "quillmar-cli: error: " +
                        po +
                        ":5: _BYE: the translation holds ]] or ends with ], which would end a "
                        "bracket line's value early; the phrase is left as it was\n");
    QCOMPARE(Read("fr.php"),
             "[[_HELLO]] = [[Bonjour]]\n[[_BYE]] = [[Bye]]\n[[_OPEN]] = [[Ouvrir ?>]]\n");
}

// A character the files' encoding cannot hold is written as its HTML entity, as the window's save
// writes it, and the import says so.
void TestCliExchange::charactersTheEncodingLacks()
{
    Put("en.php", "<?php\ndefine('_CHARSET', 'windows-1252');\ndefine('_MENU', 'Menu');\n");
    Put("fr.php", "<?php\ndefine('_CHARSET', 'windows-1252');\ndefine('_MENU', 'Carte');\n");
    const QByteArray file = Arg("fr.xlf");
    QCOMPARE(Cli({"export", Arg("en.php"), Arg("fr.php"), "-o", file}).status, 0);
    const QByteArray edited = Put("fr.xlf", Edited("xliff", ReadAll(QFile::decodeName(file)),
                                                   {{u"_MENU"_s, u"Café ’Меню’"_s}}));
    const Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), edited});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, "quillmar-cli: warning: " + edited +
                        ":17: _MENU: \"М\" cannot be written in windows-1252, so the file gets its "
                        "HTML entity\n");
    QCOMPARE(Read("fr.php"), "<?php\ndefine('_CHARSET', 'windows-1252');\n"
                             "define('_MENU', 'Caf\xE9 \x92&#1052;&#1077;&#1085;&#1102;\x92');\n");
}

// Needs review is fuzzy in PO and needs-review-translation in XLIFF, both ways, kept in the
// phrase database as the window keeps it; --no-state leaves the database alone, and a database
// that does not exist is not made.
void TestCliExchange::states_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("reviewMark"); // _GREETING's, the phrase that needs review
    QTest::newRow("po") << QByteArray("po") << QByteArray("#, fuzzy\nmsgctxt \"_GREETING\"\n");
    QTest::newRow("xliff") << QByteArray("xliff")
                           << QByteArray("<target state=\"needs-review-translation\">Bonjour "
                                         "<ph id=\"1\" ctype=\"x-php-code\">$name</ph> !</target>");
}

void TestCliExchange::states()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, reviewMark);
    const QString fr = m_dir.filePath(u"fr.php"_s);
    {
        PhraseDatabase db;
        QVERIFY(db.Open());
        QVERIFY(db.SaveStates(
            fr, {{"_SINGLE", {ReviewState::rsTranslated, "Single"}},
                 {"_GREETING", {ReviewState::rsNeedsReview, "Hello \x0e$name\x0f!"}}}));
    }
    const QByteArray exported = ExportShop(format);
    QVERIFY2(exported.contains(reviewMark), exported.constData());
    const auto reviews = [&fr] {
        PhraseDatabase db;
        PhraseReviews r;
        if (!db.Open() || !db.LoadStates(fr, r))
            qFatal("cannot read the states");
        QMap<QByteArray, int> states;
        for (auto i = r.cbegin(); i != r.cend(); ++i)
            states.insert(i.key(), int(i.value().state));
        return states;
    };
    const int review = int(ReviewState::rsNeedsReview), done = int(ReviewState::rsTranslated);

    // Reviewed in the other tool: the fuzzy mark taken from _GREETING and put on _SINGLE, and
    // "Double", which stays the original's in French, accepted as it is. No text changed.
    const QByteArray file =
        Put("edited.txt", Edited(format, exported,
                                 {{u"_GREETING"_s, u"Bonjour ⟨$name⟩ !"_s},
                                  {u"_SINGLE"_s, u"Simple"_s, UnitState::NeedsReview},
                                  {u"_DOUBLE"_s, u"Double"_s}}));
    const QMap<QByteArray, int> before = reviews();
    Run r = Cli({"import", Arg("en.php"), Arg("fr.php"), file, "--no-state"});
    QCOMPARE(r.status, 0);
    QCOMPARE(reviews(), before);
    r = Cli({"import", Arg("en.php"), Arg("fr.php"), file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, Arg("fr.php") +
                        ": no translation changed; the file is left as it was, 3 states "
                        "changed\n");
    QCOMPARE(Read("fr.php"), ShopTranslation);
    const QMap<QByteArray, int> after{
        {"_SINGLE", review}, {"_GREETING", done}, {"_DOUBLE", done}, {"$mail", done}};
    QCOMPARE(reviews(), after);
    r = Cli({"list", Arg("en.php"), Arg("fr.php"), "--state", "needs-review"});
    QCOMPARE(r.out, "3\tneeds-review\t_SINGLE\tSingle\tSimple\n");

    // Without a database none is made; the states that cannot be kept are named.
    QVERIFY(QFile::remove(m_dir.filePath(u"phrases.sqlite"_s)));
    r = Cli({"import", Arg("en.php"), Arg("fr.php"), file});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.startsWith("quillmar-cli: warning: the phrase database ") &&
                 r.err.contains(" does not exist, so the states (needs review) are not kept"),
             r.err.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(u"phrases.sqlite"_s)));
}

// The standard streams, another output file and the layouts, as merge has them.
void TestCliExchange::outputs()
{
    const QByteArray po = ExportShop("po");
    Run r = Cli({"export", Arg("en.php"), Arg("fr.php"), "-o", "-", "--format", "po"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, po);
    const QByteArray edited = Put("fr.po", Edited("po", po, {{u"_SINGLE"_s, u"Seul"_s}}));

    // To the standard output, the file as it would be; the summary goes to stderr then.
    r = Cli({"import", Arg("en.php"), Arg("fr.php"), edited, "-o", "-"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("define('_SINGLE', 'Seul');\n"), r.out.constData());
    QCOMPARE(r.err, "-: 1 translation imported from " + edited + '\n');
    QCOMPARE(Read("fr.php"), ShopTranslation);

    // Another file is written even when nothing changed; the template's layout rewrites the
    // pair from the template, the translation's changes one value where it stands.
    r = Cli({"import", Arg("en.php"), Arg("fr.php"), Arg("fr.po"), "-o", Arg("copy.php")});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, Arg("copy.php") + ": 1 translation imported from " + edited + '\n');
    QVERIFY(Read("copy.php").contains("$lang['CART'] = 'Cart';\n"));
    r = Cli({"import", Arg("en.php"), Arg("fr.php"), edited, "--layout", "translation"});
    QCOMPARE(r.status, 0);
    QCOMPARE(Read("fr.php"),
             QByteArray(ShopTranslation)
                 .replace("'Simple'", "'Seul'")
                 .replace(" !');\n", " !');\ndefine('_WELCOME', 'Welcome to ' . STORE_NAME);\n")
                 .append("$lang['CART'] = 'Cart';\n"));
}

// Wrong usage is status 2, a file that cannot be read or written 1; the translation is then
// untouched.
void TestCliExchange::errors_data()
{
    QTest::addColumn<QList<QByteArray>>("args"); // EN, FR, PO, XLF and BADPO stand for the files
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    using A = QList<QByteArray>;
    QTest::newRow("export without -o") << A{"export", "EN", "FR"} << 2 << QByteArray("usage:");
    QTest::newRow("export to a name of no format")
        << A{"export", "EN", "FR", "-o", "fr.txt"} << 2
        << QByteArray("quillmar-cli: fr.txt names no format (.po, .xlf or .xliff): give --format "
                      "po or xliff\n");
    QTest::newRow("export in a format it does not write")
        << A{"export", "EN", "FR", "-o", "-", "--format", "json"} << 2 << QByteArray("usage:");
    QTest::newRow("export over the template")
        << A{"export", "EN", "FR", "-o", "EN", "--format", "po"} << 1
        << QByteArray("quillmar-cli: EN is a file of the pair exported; nothing was written\n");
    QTest::newRow("import without its file")
        << A{"import", "EN", "FR"} << 2 << QByteArray("usage:");
    QTest::newRow("import in a layout merge does not write")
        << A{"import", "EN", "FR", "PO", "--layout", "bogus"} << 2 << QByteArray("usage:");
    QTest::newRow("import of a file that is no PO")
        << A{"import", "EN", "FR", "BADPO"} << 1
        << QByteArray("BADPO:3: the string does not end on its line\n");
    QTest::newRow("import of malformed XML")
        << A{"import", "EN", "FR", "XLF", "--format", "xliff"} << 1
        << QByteArray("XLF:2: Opening and ending tag mismatch.\n");
    QTest::newRow("import of a PO file read as XLIFF")
        << A{"import", "EN", "FR", "PO", "--format", "xliff"} << 1
        << QByteArray("PO:1: Start tag expected.\n");
    QTest::newRow("import of a file that is not there")
        << A{"import", "EN", "FR", "nothere.po"} << 1
        << QByteArray("Cannot open file nothere.po\n");
    QTest::newRow("import over the template")
        << A{"import", "EN", "FR", "PO", "-o", "EN"} << 1
        << QByteArray("quillmar-cli: EN is the template EN: writing the import over it would "
                      "replace the template's texts with the translation's\n"
                      "quillmar-cli: nothing was written; --force writes EN all the same\n");
}

void TestCliExchange::errors()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    const QByteArray po = Edited("po", ExportShop("po"), {{u"_SINGLE"_s, u"Seul"_s}});
    const std::pair<QByteArray, QByteArray> names[] = {
        {"BADPO", Put("bad.po", "msgctxt \"_A\"\nmsgid \"A\"\nmsgstr \"A\n")},
        {"XLF", Put("bad.xlf", "<xliff>\n<file></xliff>\n")},
        {"PO", Put("fr.po", po)},
        {"EN", Arg("en.php")},
        {"FR", Arg("fr.php")},
    };
    for (QByteArray& a : args)
        for (const auto& [name, path] : names)
            if (a == name)
                a = path;
    // In one pass: a path put in is never searched again, as its random folder name may hold
    // a name itself.
    QByteArray expected;
    for (qsizetype i = 0; i < err.size();) {
        const auto name = std::find_if(std::begin(names), std::end(names), [&](const auto& n) {
            return QByteArrayView(err).sliced(i).startsWith(n.first);
        });
        if (name == std::end(names)) {
            expected += err[i++];
            continue;
        }
        expected += name->second;
        i += name->first.size();
    }
    err = expected;
    const Run r = Cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(err), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(Read("fr.php"), ShopTranslation);
    QCOMPARE(Read("en.php"), ShopTemplate);
}

QTEST_GUILESS_MAIN(TestCliExchange)
#include "tst_cli_exchange.moc"
