#pragma once
#include "fileio.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <vector>

// An application keeps its English texts in files whose paths name English (language/english/,
// lang-en.php, locale/en_US/admin/, e107_languages/English/lan_*.php, ...) and each translation
// at the same path with the language named instead. A language is named by a whole token of a
// folder or file name: a run of letters between the name's start or end and a non-letter (. - _
// / a digit), never part of a longer word, so open.php, menu.php and siren/ name no language.
// Any byte of 0x80 and above counts as a letter, so a token never ends inside a UTF-8 word.

/// How a path spells a language; a translation's path spells its language the same way.
enum class LanguageStyle : quint8 {
    Name = 0, ///< the English name, in any case: english, English, ENGLISH, norwegian_nynorsk
    Code = 1, ///< an ISO 639 code of two or three letters, maybe with a script and a territory:
              ///< en, EN, eng, en_US, en-gb, zh_Hant_TW, es_419
};

/// One language named in a path.
struct LanguageToken
{
    qsizetype begin = 0; ///< the token's first byte in the path
    qsizetype end = 0;   ///< one past its last byte
    QLocale::Language language = QLocale::AnyLanguage;
    LanguageStyle style = LanguageStyle::Name;
};

/// Every whole token of path that names a language by QLocale's English name, a common alias
/// (norwegian, farsi) or an ISO 639 code, in the order they stand.
std::vector<LanguageToken> LanguageTokensIn(QByteArrayView path);

/// target spelt the way token spells its language: a name as a name in the same case (English
/// -> French, english -> french, ENGLISH -> FRENCH), a code as a code of the same length and case
/// (en -> fr, eng -> fra, EN -> FR), a territory as the target's usual one (en_US -> fr_FR); a
/// script or territory the target has none of is left out with its separator.
QByteArray SpellLanguageLike(QByteArrayView token, LanguageStyle style, QLocale::Language target);

/// templatePath with every English token spelt for target (SpellLanguageLike).
QByteArray TranslationPathFor(QByteArrayView templatePath, QLocale::Language target);

/// The length of an encoding named right after a language token ("-utf8", ".UTF-8", "-iso",
/// "_iso-8859-1", "-euc", "-euc-jp", "_big5", "-win1251"), or 0. Such a suffix marks one file of
/// a language among several, so lang-ru-utf8.php is a translation of lang-english.php.
qsizetype EncodingSuffixLength(QByteArrayView afterToken);

/// A language other than English that a folder holds translations in.
struct FolderLanguage
{
    QLocale::Language language = QLocale::AnyLanguage;
    int files = 0; ///< its files at the place of an English file (a template's, or a sibling's)
};

/// What a template's translation into the target language is.
enum class PackFileState : quint8 {
    Translated = 0,      ///< translationFile exists
    Ambiguous = 1,       ///< several files differ from translationFile only in style or suffix
    NotStarted = 2,      ///< there is no translation: translationFile is where it would be made
    TemplateMissing = 3, ///< translationFile exists but its English file is gone
};

/// One template and its translation. Paths are relative to the pack's root.
struct PackFile
{
    FilePath templateFile;    ///< empty for TemplateMissing
    FilePath translationFile; ///< for Ambiguous: the path spelt like the template, which is free
    std::vector<FilePath> candidates; ///< for Ambiguous: the files to choose from, sorted
    PackFileState state = PackFileState::NotStarted;
};

/// The English files of an application and their translations into one language.
struct LanguagePack
{
    FilePath root;
    QLocale::Language target = QLocale::AnyLanguage;
    /// Sorted by the template's path (the translation's where the template is missing).
    std::vector<PackFile> files;

    /// The full path of a file of the pack.
    FilePath PathOf(const FilePath& relative) const;
    /// Makes the folders below root that relative stands in, those missing, as a translation
    /// not started needs them (language/fr/ for language/en/main.php). Throws EFCreateError,
    /// naming the folder, when one cannot be made.
    void MakeFoldersOf(const FilePath& relative) const;
};

/// The language files under an application's root, found by one walk of its folders. A template
/// is a .php, .inc, .php.inc or .inc.php file whose path (below the root) names English; its
/// translation into a language is the file at the same path with that language named instead in
/// the same style, else the one file whose path differs from that only in the style of a name
/// or an encoding suffix (french/ for en/, lang-ru-utf8.php for lang-english.php). Folders of
/// version control and dependencies (hidden folders, node_modules, vendor, bower_components,
/// CVS) and links to folders are not entered.
class LanguageFolder
{
public:
    /// Walks root; throws EFOpenError when root cannot be read. Unreadable folders below it are
    /// passed over.
    explicit LanguageFolder(const FilePath& root);

    const FilePath& Root() const { return m_root; }
    /// The number of English files found.
    qsizetype TemplateCount() const;
    /// The languages besides English that the folder translates into, sorted by name: those of
    /// the files a Pack into them would list, a file in two styles counted twice.
    std::vector<FolderLanguage> Languages() const;
    /// Every template and its translation into target, and target's translations whose template
    /// is missing: those at the place of a template (the same path but for one folder or file
    /// name: language/fr/old.php beside language/en/main.php). Empty for English.
    LanguagePack Pack(QLocale::Language target) const;

private:
    struct Slot // one language token of a path
    {
        QByteArray text;
        QLocale::Language language;
    };
    struct Entry
    {
        QByteArray path;
        QByteArray key;             // the path with each token a NUL, encoding suffixes dropped
        std::vector<Slot> tokens;   // the tokens the NULs stand for
        bool isTemplate = false;    // a token names English
        qsizetype templateRank = 0; // for a template: its index among the templates
    };
    struct Relation
    {
        qsizetype templateRank;
        QLocale::Language language;
        bool samePlace; // the same key as the template's, not only its shape
    };

    void Relate();
    static QLocale::Language TranslatedLanguage(const Entry& templ, const Entry& file);

    FilePath m_root;
    std::vector<Entry> m_entries;
    std::vector<qsizetype> m_templates;             // entry indices of the templates
    std::vector<std::vector<Relation>> m_relations; // per entry: the templates it translates
};

/// The languages root holds translations in (LanguageFolder::Languages).
std::vector<FolderLanguage> LanguagesInFolder(const FilePath& root);
/// The language a name or code typed alone names, read as a path's token is (french, French,
/// fr, fr_FR, fra, pt-BR), or AnyLanguage when the whole text is no such token.
QLocale::Language LanguageNamed(QByteArrayView text);
/// Every template under root and its translation into target (LanguageFolder::Pack).
LanguagePack FindLanguagePack(const FilePath& root, QLocale::Language target);
