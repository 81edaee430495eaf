// The language a language file's path names, as applications name their files and folders.
#include "languagecode.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Table-driven checks. Each _data slot adds named rows of inputs and expected outputs, and the
// slot of the same name without _data runs once per row, fetching that row's columns.
class TestLanguageCode : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a path and the language expected from it. An empty language means the path
    // must yield none: either no part of it is a language, or the only candidate sits farther up
    // than the rows allow, as the /home/de row shows.
    void fromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        const std::pair<const char*, const char*> rows[] = {
            {"/var/www/forum/language/lang-french.php", "fr"},
            {"/var/www/shop/lang/french/main.php", "fr"},
            {"/srv/app/lang/fr.php", "fr"},
            {"/srv/app/locale/fr_FR/messages.php", "fr"},
            {"/srv/app/lang/ru_RU.php", "ru"},
            {"/srv/app/lang/pt_BR.php", "pt"}, // Brazil is Portuguese's usual region
            {"/srv/app/lang/pt_PT.php", "pt-PT"},
            {"/srv/app/lang/zh-TW.php", "zh-TW"},
            {"/srv/app/lang/lang-ru-utf8.php", "ru"},
            {"/srv/cms/language/japanese-euc/admin.php", "ja"},
            {"/srv/blog/lang/serendipity_lang_de.inc.php", "de"},
            {"/srv/cms/languages/english/global.php", "en"},
            {"/srv/cms/languages/english", "en"},
            {"/srv/cms/languages/german_formal.php", "de"},
            {"/srv/cms/languages/chinese_traditional.php", "zh-Hant"},
            {"/srv/cms/languages/chinese_simplified.php", "zh"},
            {"/srv/cms/languages/brazilian_portuguese.php", "pt"},
            {"/srv/cms/languages/farsi.php", "fa"},
            {"/srv/cms/languages/norwegian.php", "nb"},
            {"/srv/cms/lang/lang-jp.php", "ja"},
            {"/srv/cms/lang/de/modules/forum/lang.php", "de"},
            {"C:/xampp/htdocs/app/lang/Spanish.php", "es"},
            // Unsure: no language, rather than a guess.
            {"/srv/app/lang/main.php", ""},
            {"/srv/app/include/user_id.php", ""},
            {"/srv/app/include/it_support.php", ""},
            {"/srv/app/lang/latin1.php", ""},
            {"/srv/app/meta.php", ""},
            {"", ""},
            // A language farther up than three folders is not the file's.
            {"/home/de/projects/app/lang/main.php", ""},
        };
        // Each row is named by its path, so a failure report shows which path failed. The empty
        // path gives a row with an empty name.
        for (const auto& [path, language] : rows)
            QTest::newRow(path) << QString::fromUtf8(path) << QString::fromLatin1(language);
    }
    void fromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        // A path with no language must give an empty string, not a guess, and a region Portuguese
        // does not usually have is kept, as pt_PT gives pt-PT while pt_BR gives pt.
        QCOMPARE(LanguageFromPath(path), language);
    }

    // The normal form drops an encoding after a dot, and any region or script the rows treat as
    // the language's usual one, as fr_FR and zh-Hans show. Any other region is kept and
    // upper-cased. Anything not a known code gives an empty string.
    void normalize_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << u"fr"_s << u"fr"_s << u"fr"_s;
        QTest::newRow("usual region dropped") << u"fr_FR"_s << u"fr"_s << u"fr"_s;
        QTest::newRow("locale with encoding") << u"de_DE.UTF-8"_s << u"de"_s << u"de"_s;
        QTest::newRow("other region kept") << u"fr-ca"_s << u"fr-CA"_s << u"fr"_s;
        QTest::newRow("script") << u"sr_Latn"_s << u"sr-Latn"_s << u"sr"_s;
        QTest::newRow("usual script dropped") << u"zh-Hans"_s << u"zh"_s << u"zh"_s;
        QTest::newRow("upper case language") << u"EN-gb"_s << u"en-GB"_s << u"en"_s;
        // A code shaped like a language but unknown gets the same empty result as a word that is
        // no code at all.
        QTest::newRow("unknown") << u"xx"_s << u""_s << u""_s;
        QTest::newRow("not a code") << u"french"_s << u""_s << u""_s;
    }
    void normalize()
    {
        QFETCH(QString, code);
        QFETCH(QString, normal);
        QFETCH(QString, base);
        QCOMPARE(NormalizeLanguageCode(code), normal);
        // BaseLanguage is called on the raw code, not on the normal form. So "EN-gb" itself must
        // give "en", and an unknown code gives an empty base too.
        QCOMPARE(BaseLanguage(code), base);
    }
};

QTEST_GUILESS_MAIN(TestLanguageCode)
#include "tst_languagecode.moc"
