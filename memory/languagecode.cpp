#include "languagecode.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>

namespace {

// Words in language files' names that say nothing of the language: extensions, encodings and
// backups ("lang-ru-utf8.php", "japanese-euc", "german.inc.php.bak").
const QSet<QString>& PassedOverWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"php",     "php3",  "php4",  "php5",   "phtml",  "inc", "txt",      "ini",
              "dist",    "bak",   "orig",  "old",    "new",    "utf", "utf8",     "utf16",
              "unicode", "euc",   "eucjp", "sjis",   "shift",  "jis", "shiftjis", "iso",
              "ascii",   "ansi",  "latin", "latin1", "latin2", "win", "windows",  "cp",
              "koi8",    "koi8r", "koi8u", "big5",   "gb2312", "gbk", "gb18030"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Words after which a language code stands in a name ("serendipity_lang_de.inc.php").
const QSet<QString>& MarkerWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"lang", "language", "languages", "locale", "locales", "l10n", "i18n",
                              "translation", "translations", "trans", "messages"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Language names as files are named: every one-word English name QLocale knows, and common
// other spellings. Names that are also ordinary words of file names are left out.
const QHash<QString, QString>& LanguageNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> n;
        const QSet<QString> ordinary = {QStringLiteral("church"), QStringLiteral("meta"),
                                        QStringLiteral("latin")};
        for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
            const auto language = QLocale::Language(l);
            const QString name = QLocale::languageToString(language).toLower();
            if (name.size() < 4 || name.contains(u' ') || ordinary.contains(name))
                continue;
            const QString code = QLocale::languageToCode(language);
            if (!code.isEmpty())
                n.insert(name, code);
        }
        const std::pair<const char*, const char*> spellings[] = {
            {"farsi", "fa"},         {"brazilian", "pt-BR"}, {"brasileiro", "pt-BR"},
            {"norwegian", "nb"},     {"bokmal", "nb"},       {"nynorsk", "nn"},
            {"castellano", "es"},    {"castilian", "es"},    {"espanol", "es"},
            {"francais", "fr"},      {"deutsch", "de"},      {"italiano", "it"},
            {"nederlands", "nl"},    {"portugues", "pt"},    {"svenska", "sv"},
            {"polski", "pl"},        {"turkce", "tr"},       {"magyar", "hu"},
            {"cesky", "cs"},         {"slovene", "sl"},      {"schinese", "zh"},
            {"tchinese", "zh-Hant"}, {"american", "en-US"},  {"british", "en-GB"},
            {"catala", "ca"},        {"euskara", "eu"},      {"suomi", "fi"},
            {"dansk", "da"},         {"russkiy", "ru"},      {"ukrainian", "uk"},
        };
        for (const auto& [name, code] : spellings)
            n.insert(QString::fromLatin1(name), QString::fromLatin1(code));
        return n;
    }();
    return names;
}

// Two-letter names that are no language code but stand for one in many applications' files.
QString CountryAsLanguage(const QString& word)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("jp"), QStringLiteral("ja")}, {QStringLiteral("cz"), QStringLiteral("cs")},
        {QStringLiteral("gr"), QStringLiteral("el")}, {QStringLiteral("ua"), QStringLiteral("uk")},
        {QStringLiteral("dk"), QStringLiteral("da")}, {QStringLiteral("cn"), QStringLiteral("zh")},
    };
    return codes.value(word);
}

bool IsLetters(QStringView word)
{
    for (QChar c : word)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return !word.isEmpty();
}

bool IsDigits(QStringView word)
{
    for (QChar c : word)
        if (!(c >= u'0' && c <= u'9'))
            return false;
    return !word.isEmpty();
}

// The language a two-letter word names as an ISO 639-1 code, or the code it stands for.
QString TwoLetterLanguage(const QString& word)
{
    if (word.size() != 2 || !IsLetters(word))
        return {};
    if (QLocale::codeToLanguage(word, QLocale::ISO639Part1) != QLocale::AnyLanguage)
        return word;
    return CountryAsLanguage(word);
}

// A region or script after a code: "FR", "419", "Hant".
bool IsRegionOrScript(const QString& word)
{
    if (word.size() == 2 && IsLetters(word))
        return QLocale::codeToTerritory(word.toUpper()) != QLocale::AnyTerritory;
    if (word.size() == 3 && IsDigits(word))
        return true;
    return word.size() == 4 && QLocale::codeToScript(word) != QLocale::AnyScript;
}

// Chinese and Portuguese names carry their variant in a word of their own.
QString Refined(const QString& code, const QList<QString>& words)
{
    auto has = [&words](std::initializer_list<const char*> list) {
        for (const char* w : list)
            if (words.contains(QString::fromLatin1(w)))
                return true;
        return false;
    };
    if (code == u"zh" && has({"traditional", "hant", "big5", "tw", "hk"}))
        return QStringLiteral("zh-Hant");
    if (code == u"pt" && has({"brazil", "brazilian", "brasil", "br"}))
        return QStringLiteral("pt-BR");
    if (code == u"pt" && has({"portugal"}))
        return QStringLiteral("pt-PT");
    return code;
}

// The language one part of a path names, or empty.
QString LanguageOfName(const QString& name)
{
    QList<QString> all;
    QString word;
    for (QChar c : name) {
        if (c == u'-' || c == u'_' || c == u'.' || c == u' ' || c == u'@' || c == u'+') {
            if (!word.isEmpty())
                all.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        all.append(word);
    // The words that may say the language, as written (regions are upper case) and lower-cased.
    QList<QString> words;
    for (const QString& w : all)
        if (!PassedOverWords().contains(w.toLower()) && !IsDigits(w))
            words.append(w);
    QList<QString> lower;
    for (const QString& w : words)
        lower.append(w.toLower());

    // The whole name is a code, with its region or script: "fr", "ru_RU", "zh-Hant".
    if (!words.isEmpty() && words.size() <= 2) {
        const QString code = TwoLetterLanguage(lower[0]);
        if (!code.isEmpty() && (words.size() == 1 || IsRegionOrScript(words[1]))) {
            if (words.size() == 1)
                return NormalizeLanguageCode(code);
            return NormalizeLanguageCode(code + u'-' + words[1]);
        }
    }
    // A language's name anywhere: "lang-french", "japanese-euc", "german_formal".
    for (const QString& w : lower) {
        const auto found = LanguageNames().constFind(w);
        if (found != LanguageNames().constEnd())
            return NormalizeLanguageCode(Refined(*found, lower));
    }
    // A code after a word that says a language follows: "lang-ru", "serendipity_lang_de".
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (!MarkerWords().contains(lower[i - 1]))
            continue;
        const QString code = TwoLetterLanguage(lower[i]);
        if (code.isEmpty())
            continue;
        if (i + 1 < words.size() && IsRegionOrScript(words[i + 1]))
            return NormalizeLanguageCode(code + u'-' + words[i + 1]);
        return NormalizeLanguageCode(code);
    }
    return {};
}

} // namespace

QString NormalizeLanguageCode(QStringView code)
{
    QList<QStringView> parts;
    for (QStringView part : code.tokenize(u'-'))
        for (QStringView piece : part.tokenize(u'_'))
            if (!piece.isEmpty())
                parts.append(piece);
    // "fr_FR.UTF-8", "de_DE@euro": the encoding and modifier are no part of the language.
    if (!parts.isEmpty()) {
        QStringView& last = parts.last();
        const qsizetype cut = std::min(last.indexOf(u'.') < 0 ? last.size() : last.indexOf(u'.'),
                                       last.indexOf(u'@') < 0 ? last.size() : last.indexOf(u'@'));
        last = last.first(cut);
        if (last.isEmpty())
            parts.removeLast();
    }
    if (parts.isEmpty() || !IsLetters(parts[0]) || parts[0].size() < 2 || parts[0].size() > 3)
        return {};
    const QLocale::Language language = QLocale::codeToLanguage(parts[0].toString().toLower());
    if (language == QLocale::AnyLanguage)
        return {};
    QLocale::Script script = QLocale::AnyScript;
    QLocale::Territory territory = QLocale::AnyTerritory;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].toString();
        if (part.size() == 4 && IsLetters(part) && script == QLocale::AnyScript)
            script = QLocale::codeToScript(part);
        else if (territory == QLocale::AnyTerritory && (part.size() == 2 || part.size() == 3))
            territory = QLocale::codeToTerritory(part.toUpper());
    }
    QString result = QLocale::languageToCode(language);
    // What a plain code would mean anyway is dropped, so that "fr_FR" and "fr" are one language.
    const QLocale plain(language);
    const QLocale inTerritory(language,
                              territory == QLocale::AnyTerritory ? plain.territory() : territory);
    if (script != QLocale::AnyScript && script != inTerritory.script())
        result += u'-' + QLocale::scriptToCode(script);
    if (territory != QLocale::AnyTerritory && territory != plain.territory())
        result += u'-' + QLocale::territoryToCode(territory);
    return result;
}

QString BaseLanguage(QStringView code)
{
    const QString normal = NormalizeLanguageCode(code);
    const qsizetype dash = normal.indexOf(u'-');
    return dash < 0 ? normal : normal.first(dash);
}

QString LanguageFromPath(const QString& path)
{
    QList<QString> parts;
    for (QStringView part : QStringView(path).tokenize(u'/', Qt::SkipEmptyParts))
        parts.append(part.toString());
    // The file's name, then up to three folders above it.
    for (qsizetype i = parts.size() - 1, n = 0; i >= 0 && n < 4; --i, ++n) {
        const QString language = LanguageOfName(parts[i]);
        if (!language.isEmpty())
            return language;
    }
    return {};
}
