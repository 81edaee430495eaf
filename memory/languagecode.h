#pragma once
// Language codes for the translation memory: what a file's name says its language is.
#include <QString>
#include <QStringView>

/// The language a language file's path names, as a code (see NormalizeLanguageCode), or empty
/// when the path does not say it surely. Read from the file's name, then from the folders that
/// hold it, nearest first: a language's English name ("lang-french.php", "french/main.php",
/// "japanese-euc", "english"), a language code standing alone ("fr.php", "ru_RU.php", "de/") or
/// after a word such as lang ("lang-ru-utf8.php", "serendipity_lang_de.inc.php"). Encoding words
/// (utf8, euc, sjis, ...) are passed over. A code inside a longer name without such a word
/// ("user_id.php") is not taken.
QString LanguageFromPath(const QString& path);

/// A language code in the form the memory stores: the language in lower case, a script in
/// title case and a region in upper case, joined by '-' ("pt_br" is "pt-BR"); a region that is
/// the language's usual one is dropped ("fr_FR" is "fr", "pt-PT" stays). Empty when code names
/// no language.
QString NormalizeLanguageCode(QStringView code);

/// The language of a code without its script or region ("pt-BR" is "pt"): the related language
/// a caller may ask the memory for when the code itself has nothing.
QString BaseLanguage(QStringView code);
