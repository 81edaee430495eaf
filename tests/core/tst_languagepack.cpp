/*
 * Tests for finding an application's language files and naming their translations. Each test
 * builds a throwaway tree of files under a temporary folder with MakeTree, and the code under test
 * either reads paths as text (tokens, translation paths, encoding suffixes, typed language names)
 * or walks that tree (FindLanguagePack, LanguageFolder, LanguagesInFolder). Lines flattens a found
 * pack into one string per file, so a whole result is checked with a single QCOMPARE against the
 * row's expected list. The files only need names: MakeTree writes the same short PHP opening into
 * each, and the tests look only at paths, states and counts.
 */
#include "errors.h"
#include "languagepack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes every file of a tree, with its folders, below root; a name ending in '/' is an empty
// folder, "NAME -> TARGET" a symbolic link.
void MakeTree(const QString& root, const QStringList& files)
{
    // Entries are handled in list order, so a link's target can be written before or after the
    // link.
    for (const QString& entry : files) {
        // " -> " is four characters, hence mid(arrow + 4) below; for "language/loop -> .." the
        // name is "language/loop" and the target "..".
        const qsizetype arrow = entry.indexOf(QLatin1String(" -> "));
        const QString name = arrow < 0 ? entry : entry.left(arrow);
        const QString path = root + QLatin1Char('/') + name;
        // The folder above the entry is made first, whatever the entry is; mkpath also succeeds on
        // a folder that already exists, so entries sharing folders do not fail here.
        if (!QDir().mkpath(QFileInfo(path).path()))
            qFatal("cannot make the folder of %s", qPrintable(path));
        if (arrow >= 0) {
            // The target is stored as written, so a relative target such as ".." or
            // "../shared/x.php" is read from the link's own folder, not from root.
            if (!QFile::link(entry.mid(arrow + 4), path))
                qFatal("cannot link %s", qPrintable(path));
        } else if (!name.endsWith(QLatin1Char('/'))) {
            QFile f(path);
            // A short write counts as a failure as well as a failed open: the six bytes must all
            // land.
            if (!f.open(QIODevice::WriteOnly) || f.write("<?php\n") != 6)
                qFatal("cannot write %s", qPrintable(path));
        }
    }
}

// Gives the words Lines prints for each state; "?" is reached only for a value that none of the
// four cases names.
QString StateName(PackFileState state)
{
    switch (state) {
    case PackFileState::Translated:
        return QStringLiteral("translated");
    case PackFileState::Ambiguous:
        return QStringLiteral("ambiguous");
    case PackFileState::NotStarted:
        return QStringLiteral("not started");
    case PackFileState::TemplateMissing:
        return QStringLiteral("template missing");
    }
    return QStringLiteral("?");
}

// One line per file of the pack: "template | translation | state[: candidates]".
QStringList Lines(const LanguagePack& pack)
{
    // Lines follow pack.files as they stand; the function adds no sorting of its own.
    QStringList lines;
    for (const PackFile& f : pack.files) {
        // A file whose template is missing has an empty template path, so its line starts with " |
        // ", as in the template missing row.
        QString line = QString::fromUtf8(f.templateFile.Native()) + QLatin1String(" | ") +
                       QString::fromUtf8(f.translationFile.Native()) + QLatin1String(" | ") +
                       StateName(f.state);
        QStringList candidates;
        for (const FilePath& c : f.candidates)
            candidates << QString::fromUtf8(c.Native());
        // Candidates appear only when there are some, so a translated or not started line carries
        // no colon.
        if (!candidates.isEmpty())
            line += QLatin1String(": ") + candidates.join(QLatin1String(", "));
        lines << line;
    }
    return lines;
}

// begin and end are byte offsets into path with end exclusive: in "lang2en.php" the token runs
// from 5 to 7 and prints as "en=English/code". Any style other than Name prints as /code.
QString TokenText(QByteArrayView path, const LanguageToken& t)
{
    return QString::fromUtf8(path.sliced(t.begin, t.end - t.begin)) + QLatin1Char('=') +
           QLocale::languageToString(t.language) +
           (t.style == LanguageStyle::Name ? QLatin1String("/name") : QLatin1String("/code"));
}

// One "Language count" string per entry, such as "French 3", in the order given.
QStringList Counts(const std::vector<FolderLanguage>& languages)
{
    QStringList counts;
    for (const FolderLanguage& l : languages)
        counts << QLocale::languageToString(l.language) + QLatin1Char(' ') +
                      QString::number(l.files);
    return counts;
}

} // namespace

// How an application names its languages in paths: whole tokens only, by English name or code,
// and a translation's path spelt in the template's style.
class TestLanguagePack : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("tokens");
        const QStringList none;
        // A name is matched whatever its case, and the token keeps the path's own spelling.
        QTest::newRow("name in a file") << QByteArray("modules/News/language/lang-english.php")
                                        << QStringList{"english=English/name"};
        QTest::newRow("capitalised folder") << QByteArray("e107_languages/English/lan_admin.php")
                                            << QStringList{"English=English/name"};
        // "en" inside siren, open, generic, entry and enum is no token: only a whole word counts.
        QTest::newRow("words holding en")
            << QByteArray("siren/open/menu/generic_entry/enum.php") << none;
        // The UTF-8 bytes of é after "en" carry the word on, so "en" is not a word of its own
        // here.
        QTest::newRow("a word running on in UTF-8")
            << QByteArray("en\xc3\xa9t\xc3\xa9.php") << none;
        QTest::newRow("codes of two and three letters")
            << QByteArray("lang/en/EN.eng.inc.php")
            << QStringList{"en=English/code", "EN=English/code", "eng=English/code"};
        // A digit ends a token as a separator does, so "lang2en" holds "en".
        QTest::newRow("a digit ends a token")
            << QByteArray("lang2en.php") << QStringList{"en=English/code"};
        // A territory joined by '_' or '-' is part of the same token, in either case.
        QTest::newRow("territory") << QByteArray("locale/en_US/admin/en-gb.php")
                                   << QStringList{"en_US=English/code", "en-gb=English/code"};
        QTest::newRow("script and territory")
            << QByteArray("zh_Hant_TW/es_419.php")
            << QStringList{"zh_Hant_TW=Chinese/code", "es_419=Spanish/code"};
        // "utf8", "euc" and "tw" after a language are left out of its token.
        QTest::newRow("encoding suffixes")
            << QByteArray("lang-ru-utf8/japanese-euc/chinese-euc-tw.php")
            << QStringList{"ru=Russian/code", "japanese=Japanese/name", "chinese=Chinese/name"};
        // Several words joined by '_' make one name, and the bare "Norwegian" is read as Bokmal.
        QTest::newRow("names of several words and aliases")
            << QByteArray("norwegian_nynorsk/Norwegian/farsi.php")
            << QStringList{"norwegian_nynorsk=Norwegian Nynorsk/name",
                           "Norwegian=Norwegian Bokmal/name", "farsi=Persian/name"};
    }

    void tokens()
    {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, tokens);
        QStringList found;
        // Tokens are expected in the order they stand in the path.
        for (const LanguageToken& t : LanguageTokensIn(path))
            found << TokenText(path, t);
        QCOMPARE(found, tokens);
    }

    void translationPath_data()
    {
        QTest::addColumn<QByteArray>("templatePath");
        QTest::addColumn<QLocale::Language>("target");
        QTest::addColumn<QByteArray>("translationPath");
        QTest::newRow("lower-case name")
            << QByteArray("language/english/main.php") << QLocale::French
            << QByteArray("language/french/main.php");
        // The target keeps the template's capitalisation: English gives German, ENGLISH gives
        // FRENCH.
        QTest::newRow("capitalised name")
            << QByteArray("e107_languages/English/English.php") << QLocale::German
            << QByteArray("e107_languages/German/German.php");
        QTest::newRow("upper-case name")
            << QByteArray("ENGLISH.php") << QLocale::French << QByteArray("FRENCH.php");
        // Every token of the template's language is replaced, in the folder and in the file name
        // alike.
        QTest::newRow("folder and file") << QByteArray("lang/en/en.inc.php") << QLocale::German
                                         << QByteArray("lang/de/de.inc.php");
        QTest::newRow("code beside name") << QByteArray("en/lang-english.php") << QLocale::French
                                          << QByteArray("fr/lang-french.php");
        QTest::newRow("upper-case code")
            << QByteArray("lang-EN.php") << QLocale::French << QByteArray("lang-FR.php");
        // A three-letter code is replaced by a three-letter code.
        QTest::newRow("three-letter code")
            << QByteArray("eng/main.php") << QLocale::French << QByteArray("fra/main.php");
        // en_US becomes pt_BR: the territory written is the one usual for the target, not the
        // template's.
        QTest::newRow("usual territory")
            << QByteArray("locale/en_US/admin/users.php") << QLocale::Portuguese
            << QByteArray("locale/pt_BR/admin/users.php");
        QTest::newRow("territory in lower case")
            << QByteArray("en-gb.php") << QLocale::French << QByteArray("fr-fr.php");
        // Esperanto has no territory to write, so only the code remains.
        QTest::newRow("language of the world")
            << QByteArray("locale/en_US/main.php") << QLocale::Esperanto
            << QByteArray("locale/eo/main.php");
        // Asturian has no two-letter code, so its three-letter one stands where "en" stood.
        QTest::newRow("no two-letter code")
            << QByteArray("lang_en.inc.php") << QLocale::Asturian << QByteArray("lang_ast.inc.php");
        // A script in the template is kept as a script, here the one used for Serbian with its
        // territory.
        QTest::newRow("script kept for a script")
            << QByteArray("en_Latn_US.php") << QLocale::Serbian << QByteArray("sr_Cyrl_RS.php");
        QTest::newRow("name of two words")
            << QByteArray("lang-english.php") << QLocale::NorwegianNynorsk
            << QByteArray("lang-norwegian_nynorsk.php");
        // The name written for Bokmal is the bare "Norwegian", matching how "Norwegian" is read in
        // tokens_data.
        QTest::newRow("name applications use")
            << QByteArray("lang-English.php") << QLocale::NorwegianBokmal
            << QByteArray("lang-Norwegian.php");
        QTest::newRow("suffix kept") << QByteArray("lang-english-utf8.php") << QLocale::Russian
                                     << QByteArray("lang-russian-utf8.php");
        // Only tokens of the template's language change: "de" in de_bank stays.
        QTest::newRow("other languages kept")
            << QByteArray("en/de_bank.php") << QLocale::French << QByteArray("fr/de_bank.php");
        QTest::newRow("words holding en kept")
            << QByteArray("siren/menu-en.php") << QLocale::Dutch << QByteArray("siren/menu-nl.php");
    }

    void translationPath()
    {
        QFETCH(QByteArray, templatePath);
        QFETCH(QLocale::Language, target);
        QFETCH(QByteArray, translationPath);
        QCOMPARE(TranslationPathFor(templatePath, target), translationPath);
    }

    // The length counts the separator and the suffix but not what follows: "-utf8" is 5,
    // "_iso-8859-1" is 11.
    void encodingSuffix_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("utf8") << QByteArray("-utf8.php") << qsizetype(5);
        QTest::newRow("UTF-8") << QByteArray(".UTF-8/main.php") << qsizetype(6);
        QTest::newRow("iso alone") << QByteArray("-iso.php") << qsizetype(4);
        QTest::newRow("iso-8859-1") << QByteArray("_iso-8859-1.php") << qsizetype(11);
        QTest::newRow("euc-jp") << QByteArray("-euc-jp.php") << qsizetype(7);
        QTest::newRow("koi8-r") << QByteArray("-koi8-r.php") << qsizetype(7);
        QTest::newRow("the extension") << QByteArray(".php") << qsizetype(0);
        // "-utfoo" starts like "-utf8" but is no encoding, so nothing is taken.
        QTest::newRow("a word beginning like one") << QByteArray("-utfoo.php") << qsizetype(0);
        // Without a separator before it, "utf8" is not a suffix.
        QTest::newRow("no separator") << QByteArray("utf8.php") << qsizetype(0);
    }

    void encodingSuffix()
    {
        QFETCH(QByteArray, after);
        QFETCH(qsizetype, length);
        QCOMPARE(EncodingSuffixLength(after), length);
    }

    void pack_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QLocale::Language>("target");
        QTest::addColumn<QStringList>("expected");
        // Files with no language token (index.php, open.php, menu.php) are not listed; an English
        // file is translated when a French file stands at its place.
        QTest::newRow("modules, html and admin")
            << QStringList{"modules/News/language/lang-english.php",
                           "modules/News/language/lang-french.php",
                           "modules/News/index.php",
                           "modules/Forums/language/lang-english.php",
                           "modules/Forums/open.php",
                           "html/language/lang-english.php",
                           "html/menu.php",
                           "admin/language/lang-english.php",
                           "admin/language/lang-french.php"}
            << QLocale::French
            << QStringList{
                   "admin/language/lang-english.php | admin/language/lang-french.php | translated",
                   "html/language/lang-english.php | html/language/lang-french.php | not started",
                   "modules/Forums/language/lang-english.php | "
                   "modules/Forums/language/lang-french.php | not started",
                   "modules/News/language/lang-english.php | "
                   "modules/News/language/lang-french.php | translated"};
        QTest::newRow("language folder")
            << QStringList{"language/english/main.php", "language/english/admin.php",
                           "language/french/main.php", "language/german/main.php"}
            << QLocale::French
            << QStringList{"language/english/admin.php | language/french/admin.php | not started",
                           "language/english/main.php | language/french/main.php | translated"};
        QTest::newRow("locale with territory")
            << QStringList{"locale/en_US/admin/users.php", "locale/en_US/common.php",
                           "locale/fr_FR/common.php"}
            << QLocale::French
            << QStringList{
                   "locale/en_US/admin/users.php | locale/fr_FR/admin/users.php | not started",
                   "locale/en_US/common.php | locale/fr_FR/common.php | translated"};
        // A French file with another territory than the usual one still counts as the translation.
        QTest::newRow("another territory taken")
            << QStringList{"locale/en_US/common.php", "locale/fr_CA/common.php"} << QLocale::French
            << QStringList{"locale/en_US/common.php | locale/fr_CA/common.php | translated"};
        QTest::newRow("capitalised language folder")
            << QStringList{"e107_languages/English/English.php",
                           "e107_languages/English/lan_admin.php",
                           "e107_languages/English/admin/lan_banner.php",
                           "e107_languages/French/lan_admin.php"}
            << QLocale::French
            << QStringList{"e107_languages/English/English.php | "
                           "e107_languages/French/French.php | not started",
                           "e107_languages/English/admin/lan_banner.php | "
                           "e107_languages/French/admin/lan_banner.php | not started",
                           "e107_languages/English/lan_admin.php | "
                           "e107_languages/French/lan_admin.php | translated"};
        // A file named like a language beside a folder of that name is a template of its own, and
        // so is each file below the folder.
        QTest::newRow("a file beside its folder")
            << QStringList{"includes/languages/english.php", "includes/languages/english/index.php",
                           "includes/languages/english/modules/payment/cod.php",
                           "includes/languages/german.php", "includes/languages/german/index.php"}
            << QLocale::German
            << QStringList{
                   "includes/languages/english.php | includes/languages/german.php | translated",
                   "includes/languages/english/index.php | includes/languages/german/index.php | "
                   "translated",
                   "includes/languages/english/modules/payment/cod.php | "
                   "includes/languages/german/modules/payment/cod.php | not started"};
        // Codes as the last word of a file name or as whole folder names both mark templates;
        // ".php.inc" counts as a language file.
        QTest::newRow("codes in file names and folders")
            << QStringList{"lang/serendipity_lang_en.inc.php",
                           "lang/serendipity_lang_de.inc.php",
                           "plugins/serendipity_event_foo/lang_en.inc.php",
                           "plugins/serendipity_event_foo/lang_de.inc.php",
                           "plugins/serendipity_plugin_bar/lang_en.inc.php",
                           "lang/en/en.inc.php",
                           "lang/de/de.inc.php",
                           "docs/lang-english.php.inc"}
            << QLocale::German
            << QStringList{"docs/lang-english.php.inc | docs/lang-german.php.inc | not started",
                           "lang/en/en.inc.php | lang/de/de.inc.php | translated",
                           "lang/serendipity_lang_en.inc.php | lang/serendipity_lang_de.inc.php | "
                           "translated",
                           "plugins/serendipity_event_foo/lang_en.inc.php | "
                           "plugins/serendipity_event_foo/lang_de.inc.php | translated",
                           "plugins/serendipity_plugin_bar/lang_en.inc.php | "
                           "plugins/serendipity_plugin_bar/lang_de.inc.php | not started"};
        // Of all these paths only language/en.php holds "en" as a whole token.
        QTest::newRow("words holding en")
            << QStringList{"open.php",          "menu.php",     "siren/lang.php",
                           "generic/entry.php", "lib/enum.php", "language/en.php"}
            << QLocale::French << QStringList{"language/en.php | language/fr.php | not started"};
        // Only .php and .inc files count, the extension in any case; .txt, .js and the empty
        // folder are dropped.
        QTest::newRow("only language files")
            << QStringList{"language/english.txt", "language/english.js", "language/english/",
                           "language/english.inc", "language/english.PHP"}
            << QLocale::French
            << QStringList{"language/english.PHP | language/french.PHP | not started",
                           "language/english.inc | language/french.inc | not started"};
        // fr/lang-fr.php is taken for en/lang-english.php although it spells the language another
        // way; de/lang-french.php sits under a German folder and is not taken.
        QTest::newRow("folder en beside lang-english")
            << QStringList{"language/en/main.php", "language/lang-english.php",
                           "language/fr/main.php", "en/lang-english.php",
                           "fr/lang-fr.php",       "de/lang-french.php"}
            << QLocale::French
            << QStringList{"en/lang-english.php | fr/lang-fr.php | translated",
                           "language/en/main.php | language/fr/main.php | translated",
                           "language/lang-english.php | language/lang-french.php | not started"};
        // A translation may spell its language otherwise than the template, a name for a code or a
        // different case.
        QTest::newRow("translation in another style")
            << QStringList{"language/en/main.php", "language/french/main.php",
                           "Language/English/Help.php", "Language/french/Help.php"}
            << QLocale::French
            << QStringList{"Language/English/Help.php | Language/french/Help.php | translated",
                           "language/en/main.php | language/french/main.php | translated"};
        // A translation may carry an encoding suffix that the template does not.
        QTest::newRow("encoding suffix on the translation")
            << QStringList{"language/lang-english.php", "language/lang-ru-utf8.php",
                           "includes/languages/english.php",
                           "includes/languages/russian-koi8-r.php"}
            << QLocale::Russian
            << QStringList{"includes/languages/english.php | "
                           "includes/languages/russian-koi8-r.php | translated",
                           "language/lang-english.php | language/lang-ru-utf8.php | translated"};
        // The template's own suffix does not have to be matched by the translation's.
        QTest::newRow("encoding suffix on the template")
            << QStringList{"lang/english-iso.php", "lang/japanese-euc.php"} << QLocale::Japanese
            << QStringList{"lang/english-iso.php | lang/japanese-euc.php | translated"};
        // When no file has the template's own spelling and several others fit, the state is
        // ambiguous, the translation path is the one in the template's style, and every fitting
        // file is listed.
        QTest::newRow("several candidates")
            << QStringList{"language/lang-english.php", "language/lang-ru.php",
                           "language/lang-ru-utf8.php", "language/lang-russian-win1251.php"}
            << QLocale::Russian
            << QStringList{"language/lang-english.php | language/lang-russian.php | ambiguous: "
                           "language/lang-ru-utf8.php, language/lang-ru.php, "
                           "language/lang-russian-win1251.php"};
        // A file in the template's own spelling wins, so lang-ru.php is not a rival.
        QTest::newRow("the template's own style first")
            << QStringList{"language/lang-english.php", "language/lang-russian.php",
                           "language/lang-ru.php"}
            << QLocale::Russian
            << QStringList{"language/lang-english.php | language/lang-russian.php | translated"};
        // The expected lines run in the byte order of their translation paths, so lines with no
        // template sit among the others; lib/fr/helper.php appears in no line.
        QTest::newRow("template missing")
            << QStringList{"language/en/main.php",
                           "language/fr/main.php",
                           "language/fr/old.php",
                           "modules/News/language/lang-english.php",
                           "modules/Gone/language/lang-french.php",
                           "lib/fr/helper.php"}
            << QLocale::French
            << QStringList{"language/en/main.php | language/fr/main.php | translated",
                           " | language/fr/old.php | template missing",
                           " | modules/Gone/language/lang-french.php | template missing",
                           "modules/News/language/lang-english.php | "
                           "modules/News/language/lang-french.php | not started"};
        // de_bank keeps its "de", so fr/de_bank.php is expected and fr/fr_bank.php appears in no
        // line.
        QTest::newRow("other languages in a template's path")
            << QStringList{"en/de_bank.php", "fr/fr_bank.php"} << QLocale::French
            << QStringList{"en/de_bank.php | fr/de_bank.php | not started"};
        // Files under .git, .svn, node_modules and vendor are not listed at all.
        QTest::newRow("folders that hold no application texts")
            << QStringList{".git/language/lang-english.php", ".svn/lang-english.php",
                           "node_modules/pkg/lang/en.php", "vendor/lib/lang/en.php",
                           "language/lang-english.php"}
            << QLocale::French
            << QStringList{"language/lang-english.php | language/lang-french.php | not started"};
        // With English as the target the pack is empty.
        QTest::newRow("English is no target")
            << QStringList{"language/lang-english.php", "language/lang-en.php"} << QLocale::English
            << QStringList{};
    }

    void pack()
    {
        QFETCH(QStringList, tree);
        QFETCH(QLocale::Language, target);
        QFETCH(QStringList, expected);
        // Each row gets its own empty folder, removed when dir goes out of scope.
        QTemporaryDir dir;
        MakeTree(dir.path(), tree);
        const LanguagePack pack = FindLanguagePack(FilePath::FromText(dir.path()), target);
        QCOMPARE(Lines(pack), expected);
    }

    // The walk enters neither a linked folder, which may lead back up the tree, nor the root's
    // own name: only what lies below it.
    void walk()
    {
        QTemporaryDir dir;
        // The root itself is named "english"; no file below it may be read as English because of
        // that name.
        const QString root = dir.path() + QStringLiteral("/english");
        // "language/loop" leads back to root and lang-spanish.php is a link to a real file.
        MakeTree(root,
                 {"language/lang-english.php", "shared/lang-english.php", "language/loop -> ..",
                  "language/lang-spanish.php -> ../shared/x.php", "shared/x.php"});
        const LanguagePack pack = FindLanguagePack(FilePath::FromText(root), QLocale::Spanish);
        QCOMPARE(Lines(pack),
                 (QStringList{"language/lang-english.php | language/lang-spanish.php | translated",
                              "shared/lang-english.php | shared/lang-spanish.php | not started"}));
        // PathOf joins the pack's root with the relative path, giving the full path under root.
        QCOMPARE(QString::fromUtf8(pack.PathOf(pack.files[0].translationFile).Native()),
                 root + QStringLiteral("/language/lang-spanish.php"));
    }

    void unreadableRoot()
    {
        QTemporaryDir dir;
        // The folder "none" is never made, so building a LanguageFolder on it must throw
        // EFOpenError.
        QVERIFY_THROWS_EXCEPTION(EFOpenError,
                                 LanguageFolder(FilePath::FromText(dir.filePath("none"))));
    }

    // Only files at the place of an English file count for a language: a folder that happens
    // to be named like a language, or a word that is a code, does not.
    void languagesOffered()
    {
        QTemporaryDir dir;
        MakeTree(dir.path(),
                 {"language/english/main.php", "language/english/admin.php",
                  "language/french/main.php", "language/fr/admin.php", "language/German/main.php",
                  "modules/Poll/language/lang-english.php", "modules/Poll/language/lang-ru.php",
                  "modules/Poll/language/lang-ru-utf8.php", "modules/Gone/language/lang-french.php",
                  "lib/it/helper.php", "new_feature.php"});
        const LanguageFolder folder(FilePath::FromText(dir.path()));
        // The tree holds three English files: two in language/english and one in
        // modules/Poll/language.
        QCOMPARE(folder.TemplateCount(), qsizetype(3));
        // lib/it/helper.php adds no Italian entry, and English itself is not counted.
        const QStringList expected = {"French 3", "German 1", "Russian 2"};
        QCOMPARE(Counts(folder.Languages()), expected);
        // The free function is expected to give exactly what the LanguageFolder object gives.
        QCOMPARE(Counts(LanguagesInFolder(FilePath::FromText(dir.path()))), expected);
    }

    // A language typed alone (quillmar-cli --lang) is read as a path's token: the whole text
    // must be one, so a file name or a word around a code names none.
    void languageNamed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QLocale::Language>("language");
        QTest::newRow("name") << QByteArray("french") << QLocale::French;
        QTest::newRow("name in capitals") << QByteArray("FRENCH") << QLocale::French;
        QTest::newRow("alias") << QByteArray("farsi") << QLocale::Persian;
        QTest::newRow("two letters") << QByteArray("de") << QLocale::German;
        QTest::newRow("three letters") << QByteArray("deu") << QLocale::German;
        QTest::newRow("territory") << QByteArray("pt_BR") << QLocale::Portuguese;
        QTest::newRow("script and territory") << QByteArray("zh-Hant-TW") << QLocale::Chinese;
        // English is named here even though it is never a pack's target.
        QTest::newRow("English") << QByteArray("en") << QLocale::English;
        QTest::newRow("no language") << QByteArray("elvish") << QLocale::AnyLanguage;
        // The whole text must be one token, so a file name names no language.
        QTest::newRow("a file name") << QByteArray("fr.php") << QLocale::AnyLanguage;
        QTest::newRow("two languages") << QByteArray("french-german") << QLocale::AnyLanguage;
        // Empty text names no language.
        QTest::newRow("empty") << QByteArray() << QLocale::AnyLanguage;
    }

    void languageNamed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QLocale::Language, language);
        QCOMPARE(LanguageNamed(text), language);
    }

    // A translation not started gets the folders its path names, those already there kept; a
    // file standing where a folder must be is reported by the folder's name.
    void makeFoldersOf()
    {
        QTemporaryDir dir;
        // "modules/News" is written as a file, so no folder can be made below it.
        MakeTree(dir.path(), {"admin/language/en/main.php", "modules/News"});
        LanguagePack pack;
        pack.root = FilePath::FromText(dir.path());
        // The path is relative to pack.root, and only its folders are made.
        pack.MakeFoldersOf(FilePath::FromNative("admin/language/fr/main.php"));
        QVERIFY(QFileInfo(dir.filePath("admin/language/fr")).isDir());
        // The translation file itself is not created.
        QVERIFY(!QFile::exists(dir.filePath("admin/language/fr/main.php")));
        try {
            pack.MakeFoldersOf(FilePath::FromNative("modules/News/language/lang-french.php"));
            QFAIL("a folder was made over a file");
        } catch (const EFCreateError& e) {
            // The message must hold the full path of the blocking file; QVERIFY2 prints the
            // message if it does not.
            QVERIFY2(e.Message().contains(dir.filePath("modules/News")), qPrintable(e.Message()));
        }
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestLanguagePack)
#include "tst_languagepack.moc"
