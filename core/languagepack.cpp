/*
 * Works out, for a folder tree of PHP or .inc language files, which files are English templates
 * and which are their translations, and builds the list of file pairs for one target language.
 * LanguageFilesUnder walks the tree, and FindTokens reads each relative path for language names
 * and codes, looked up in tables built once from QLocale, along with any encoding suffix after
 * them. The LanguageFolder constructor turns each path into a key that puts a zero byte where each
 * token stood, and marks a file as a template when any of its tokens is English. Relate matches
 * each other file to templates with the same key, or else with the same key less one plain folder
 * or file name. Pack then spells each template's path in the target language and reports for each
 * template the existing file, the only candidate, or an empty or ambiguous state.
 */
#include "languagepack.h"

#include "errors.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// Lookups by a lower-cased view of a path's bytes, without a copy per lookup.
struct ViewHash
{
    using is_transparent = void;
    // A stored std::string key goes through this same string_view overload, so a key and a view of
    // equal bytes hash alike; with is_transparent and std::equal_to<> this lets find take a
    // string_view.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <typename T> using ViewMap = std::unordered_map<std::string, T, ViewHash, std::equal_to<>>;
using ViewSet = std::unordered_set<std::string, ViewHash, std::equal_to<>>;

// Every byte from 0x80 up counts as a letter, so the bytes of a non-ASCII name stay in one run
// with the ASCII letters around them.
bool IsLetter(char c)
{
    const auto u = uchar(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
// Folds ASCII only and leaves bytes from 0x80 up as they are, whatever the C locale says.
char Lower(char c)
{
    return IsUpper(c) ? char(c + ('a' - 'A')) : c;
}
bool IsWordSeparator(char c)
{
    return c == '_' || c == '-' || c == ' ';
}

std::string LowerCopy(QByteArrayView bytes)
{
    std::string s(size_t(bytes.size()), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[size_t(i)] = Lower(bytes[i]);
    return s;
}

// A language's English name as a path spells it: plain ASCII letters, words joined by '_'.
// Applications name Norwegian Bokmål plain "norwegian".
QByteArray PathName(QLocale::Language language)
{
    // Returned before QLocale's own name is folded, so a path spelt "norwegian" maps to this
    // language.
    if (language == QLocale::NorwegianBokmal)
        return QByteArrayLiteral("Norwegian");
    // Form D splits an accented letter into its base letter and a combining mark; the mark is
    // skipped below, so ü becomes u.
    const QString folded =
        QLocale::languageToString(language).normalized(QString::NormalizationForm_D);
    QByteArray name;
    bool gap = false;
    for (const QChar c : folded) {
        if (c.isMark())
            continue;
        // Any run of spaces, punctuation or undecomposed non-ASCII letters becomes one '_' before
        // the next letter, so "Scottish Gaelic" gives Scottish_Gaelic; the empty check keeps a
        // leading separator out.
        if (c.unicode() < 0x80 && c.isLetter()) {
            if (gap && !name.isEmpty())
                name += '_';
            name += char(c.unicode());
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// Every spelling of every language QLocale knows, read once.
struct LanguageTables
{
    ViewMap<QLocale::Language> names; // lower case, words joined by one space
    ViewMap<QLocale::Language> codes; // lower case, two or three letters
    ViewSet territories;              // lower case: two letters or three digits
    ViewSet scripts;                  // lower case, four letters
    // The greatest number of words in any name, which bounds how many runs FindTokens tries to
    // join into one name.
    int maxNameWords = 1;

    LanguageTables()
    {
        // Both spellings of each language are added, the path form and QLocale's own, with '_'
        // turned into a space as Find does; emplace leaves a name already taken with its first
        // language.
        const auto addName = [this](QByteArray name, QLocale::Language language) {
            for (char& c : name)
                c = c == '_' ? ' ' : Lower(c);
            maxNameWords = std::max(maxNameWords, int(name.count(' ')) + 1);
            names.emplace(name.toStdString(), language);
        };
        const auto addCode = [this](const QString& code, QLocale::Language language) {
            if (code.size() == 2 || code.size() == 3)
                codes.emplace(LowerCopy(code.toLatin1()), language); // the first owner keeps it
        };
        // Starts after C, skipping AnyLanguage and C, which name no real language.
        const auto first = QLocale::Language(QLocale::C + 1);
        for (int l = first; l <= QLocale::LastLanguage; ++l) {
            const auto language = QLocale::Language(l);
            addName(PathName(language), language);
            addName(QLocale::languageToString(language).toUtf8(), language);
            addCode(QLocale::languageToCode(language, QLocale::ISO639Part1), language);
        }
        // The order of the passes sets priority, because addCode keeps the first owner: every
        // two-letter code goes in first, then the ISO 639-3 and 639-2/T codes, and the 639-2/B
        // codes only where no other code holds the same letters.
        for (int l = first; l <= QLocale::LastLanguage; ++l) {
            const auto language = QLocale::Language(l);
            addCode(QLocale::languageToCode(language, QLocale::ISO639Part3), language);
            addCode(QLocale::languageToCode(language, QLocale::ISO639Part2T), language);
        }
        for (int l = first; l <= QLocale::LastLanguage; ++l) {
            const auto language = QLocale::Language(l);
            addCode(QLocale::languageToCode(language, QLocale::ISO639Part2B), language);
        }
        // Names applications use where QLocale's differ.
        addName("farsi", QLocale::Persian);
        // Territory codes are two letters or three digits (419); the digit form is only looked up
        // through the slice FindTokens takes after a code.
        for (int t = QLocale::AnyTerritory + 1; t <= QLocale::LastTerritory; ++t)
            territories.insert(
                LowerCopy(QLocale::territoryToCode(QLocale::Territory(t)).toLatin1()));
        for (int s = QLocale::AnyScript + 1; s <= QLocale::LastScript; ++s)
            scripts.insert(LowerCopy(QLocale::scriptToCode(QLocale::Script(s)).toLatin1()));
    }

    // Lower-cases the bytes into a stack buffer and turns '_', '-' and ' ' into one space, so
    // Scottish-Gaelic and scottish_gaelic both find "scottish gaelic" without an allocation; input
    // longer than 48 bytes matches nothing.
    template <typename Table> static auto Find(const Table& table, QByteArrayView bytes)
    {
        char buffer[48] = {};
        if (bytes.size() > qsizetype(sizeof buffer))
            return table.end();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            buffer[i] = IsWordSeparator(bytes[i]) ? ' ' : Lower(bytes[i]);
        return table.find(std::string_view(buffer, size_t(bytes.size())));
    }
    QLocale::Language Name(QByteArrayView bytes) const
    {
        const auto it = Find(names, bytes);
        return it == names.end() ? QLocale::AnyLanguage : it->second;
    }
    QLocale::Language Code(QByteArrayView bytes) const
    {
        // A code is two or three letters; any other length is answered before the table is
        // touched.
        if (bytes.size() != 2 && bytes.size() != 3)
            return QLocale::AnyLanguage;
        const auto it = Find(codes, bytes);
        return it == codes.end() ? QLocale::AnyLanguage : it->second;
    }
    bool Territory(QByteArrayView bytes) const
    {
        return (bytes.size() == 2 || bytes.size() == 3) &&
               Find(territories, bytes) != territories.end();
    }
    bool Script(QByteArrayView bytes) const
    {
        return bytes.size() == 4 && Find(scripts, bytes) != scripts.end();
    }
};

// Built on first use, once per run; C++ makes the initialisation of a function-local static happen
// only once, even across threads.
const LanguageTables& Tables()
{
    static const LanguageTables tables;
    return tables;
}

// A half-open byte range of a maximal run of letters in a path.
struct Run
{
    qsizetype begin;
    qsizetype end;
};

// A token with the encoding suffix that follows it, which the comparison of paths passes over.
struct FoundToken
{
    LanguageToken token;
    qsizetype suffixEnd;
};

// Splits the path into letter runs, so '/', '.', '_', '-' and digits end a run. At each run it
// tries, in order, the longest name of several joined words, then a code with an optional script
// and territory, then a one-word name. For lang/en_US/main.php, "lang" is too long to be a code,
// and "en" is English, extended over "_US" because US is a two-letter territory.
std::vector<FoundToken> FindTokens(QByteArrayView path)
{
    std::vector<Run> runs;
    for (qsizetype i = 0; i < path.size();) {
        if (!IsLetter(path[i])) {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        while (i < path.size() && IsLetter(path[i]))
            ++i;
        runs.push_back({begin, i});
    }
    const LanguageTables& tables = Tables();
    std::vector<FoundToken> found;
    const auto view = [&](qsizetype begin, qsizetype end) {
        return path.sliced(begin, end - begin);
    };
    // The run after run r when only one separator byte stands between them.
    const auto joined = [&](size_t r, bool (*separator)(char)) {
        // True only when the next run begins exactly one byte after this one and that byte passes
        // separator; with "en__US" the runs are two bytes apart, so they are not joined.
        return r + 1 < runs.size() && runs[r + 1].begin == runs[r].end + 1 &&
               separator(path[runs[r].end]);
    };
    for (size_t r = 0; r < runs.size();) {
        LanguageToken token;
        size_t used = 0;
        // Names of several words: norwegian_nynorsk, Scottish-Gaelic.
        for (int words = tables.maxNameWords; words >= 2 && !used; --words) {
            if (r + size_t(words) > runs.size())
                continue;
            bool chained = true;
            for (size_t w = r; w + 1 < r + size_t(words) && chained; ++w)
                chained = joined(w, IsWordSeparator);
            if (!chained)
                continue;
            const qsizetype end = runs[r + size_t(words) - 1].end;
            const QLocale::Language language = tables.Name(view(runs[r].begin, end));
            if (language != QLocale::AnyLanguage) {
                token = {runs[r].begin, end, language, LanguageStyle::Name};
                used = size_t(words);
            }
        }
        if (!used) {
            const QByteArrayView word = view(runs[r].begin, runs[r].end);
            // A two- or three-letter run is tried as a code before it is tried as a name.
            if (const QLocale::Language code = tables.Code(word); code != QLocale::AnyLanguage) {
                token = {runs[r].begin, runs[r].end, code, LanguageStyle::Code};
                used = 1;
                const auto isCodeSeparator = [](char c) { return c == '_' || c == '-'; };
                // A script, then a territory: zh_Hant_TW, sr-Latn, en_US, es_419.
                if (joined(r, isCodeSeparator) &&
                    tables.Script(view(runs[r + 1].begin, runs[r + 1].end))) {
                    token.end = runs[r + 1].end;
                    ++used;
                }
                const size_t last = r + used - 1;
                // The territory either is the next run of exactly two letters, or is three digits
                // after one separator with no digit or letter after them. In es_419 the digits
                // form no run, so they are read straight from the path and token.end grows by 4,
                // the separator and the three digits; es_4190 is not taken.
                if (joined(last, isCodeSeparator) &&
                    tables.Territory(view(runs[last + 1].begin, runs[last + 1].end)) &&
                    runs[last + 1].end - runs[last + 1].begin == 2) {
                    token.end = runs[last + 1].end;
                    ++used;
                } else if (token.end + 4 <= path.size() && isCodeSeparator(path[token.end]) &&
                           IsDigit(path[token.end + 1]) && IsDigit(path[token.end + 2]) &&
                           IsDigit(path[token.end + 3]) &&
                           (token.end + 4 == path.size() ||
                            (!IsDigit(path[token.end + 4]) && !IsLetter(path[token.end + 4]))) &&
                           tables.Territory(path.sliced(token.end + 1, 3))) {
                    token.end += 4;
                }
            } else if (const QLocale::Language name = tables.Name(word);
                       name != QLocale::AnyLanguage) {
                token = {runs[r].begin, runs[r].end, name, LanguageStyle::Name};
                used = 1;
            }
        }
        if (!used) {
            ++r;
            continue;
        }
        // The suffix bytes, such as ".utf8" or ".euc-jp", belong to no token but are kept with it,
        // so the key later drops them along with the token.
        const qsizetype suffixEnd = token.end + EncodingSuffixLength(path.sliced(token.end));
        found.push_back({token, suffixEnd});
        // The letters of the suffix (the tw of euc-tw) name no language.
        r += used;
        // Skips the runs that lie inside the suffix, so a code-shaped trailer such as tw is never
        // read as a language of its own.
        while (r < runs.size() && runs[r].begin < suffixEnd)
            ++r;
    }
    return found;
}

// How a name is capitalised: ENGLISH, English or english.
QByteArray InCaseOf(QByteArrayView model, QByteArray name)
{
    // Copies the case pattern of model onto name: ENGLISH gives FRENCH, English gives French
    // (PathName's own capitals), and english or a model with no letters gives french.
    const bool anyUpper = std::any_of(model.begin(), model.end(), IsUpper);
    const bool anyLower = std::any_of(model.begin(), model.end(), IsLower);
    if (anyUpper && !anyLower)
        return name.toUpper();
    if (!model.isEmpty() && IsUpper(model[0]))
        return name;
    return name.toLower();
}

// All lower case gives lower, no lower-case letter gives upper (US, or the digits 419), and mixed
// case keeps QLocale's spelling, such as Hant. An empty model counts as all lower.
QByteArray CodeInCaseOf(QByteArrayView model, const QString& code)
{
    const QByteArray latin = code.toLatin1();
    if (std::all_of(model.begin(), model.end(), IsLower))
        return latin.toLower();
    if (std::all_of(model.begin(), model.end(), [](char c) { return !IsLower(c); }))
        return latin.toUpper();
    return latin;
}

} // namespace

// Reads an encoding name at the start of afterToken and returns its length, or 0 when there is
// none. It needs one of '-', '_' or '.', then a known encoding word, then any number of parts:
// digits, or a trailer word, each with an optional '-' or '_' before it. For ".ISO-8859-1" it
// gives the whole 11 bytes; for "_utf8_admin" it stops before "_admin", because a separator is
// consumed only together with the part after it.
qsizetype EncodingSuffixLength(QByteArrayView afterToken)
{
    static const ViewSet encodings = {"utf",     "iso",   "euc",   "sjis", "jis",     "shift",
                                      "big",     "gb",    "gbk",   "koi",  "cp",      "win",
                                      "windows", "latin", "ascii", "ansi", "unicode", "ucs"};
    static const ViewSet trailers = {"jp", "kr", "cn", "tw", "hk", "r", "u", "jis"};
    const QByteArrayView s = afterToken;
    if (s.size() < 2 || (s[0] != '-' && s[0] != '_' && s[0] != '.'))
        return 0;
    const auto letters = [&](qsizetype from) {
        qsizetype to = from;
        while (to < s.size() && IsLetter(s[to]))
            ++to;
        return to;
    };
    qsizetype end = letters(1);
    if (encodings.find(LowerCopy(s.sliced(1, end - 1))) == encodings.end())
        return 0;
    for (;;) {
        qsizetype at = end;
        if (at < s.size() && (s[at] == '-' || s[at] == '_'))
            ++at;
        if (at < s.size() && IsDigit(s[at])) {
            while (at < s.size() && IsDigit(s[at]))
                ++at;
            end = at;
            continue;
        }
        const qsizetype wordEnd = letters(at);
        if (wordEnd > at &&
            trailers.find(LowerCopy(s.sliced(at, wordEnd - at))) != trailers.end()) {
            end = wordEnd;
            continue;
        }
        return end;
    }
}

// The same tokens as FindTokens finds, without their suffix ends.
std::vector<LanguageToken> LanguageTokensIn(QByteArrayView path)
{
    std::vector<LanguageToken> tokens;
    for (const FoundToken& found : FindTokens(path))
        tokens.push_back(found.token);
    return tokens;
}

// Spells target in the style and case of token. A name becomes PathName in the same case pattern.
// In a code, the language part becomes the ISO 639-1 code when it has two letters and the target
// has one, and the ISO 639-3 code otherwise. Each later part is replaced by the script or
// territory of QLocale's default locale for the target, so en_US for French becomes fr_FR.
QByteArray SpellLanguageLike(QByteArrayView token, LanguageStyle style, QLocale::Language target)
{
    if (style == LanguageStyle::Name)
        return InCaseOf(token, PathName(target));
    // The parts of a code: the language, then maybe a script, then maybe a territory.
    qsizetype partEnd = 0;
    while (partEnd < token.size() && token[partEnd] != '_' && token[partEnd] != '-')
        ++partEnd;
    const QByteArrayView languagePart = token.first(partEnd);
    QString code;
    if (languagePart.size() == 2)
        code = QLocale::languageToCode(target, QLocale::ISO639Part1);
    if (code.isEmpty())
        code = QLocale::languageToCode(target, QLocale::ISO639Part3);
    QByteArray spelt = CodeInCaseOf(languagePart, code);
    const QLocale usual(target);
    // QLocale falls back to another language when it has no data for target; then no script or
    // territory is trusted, and every later part is dropped.
    const bool known = usual.language() == target;
    while (partEnd < token.size()) {
        const char separator = token[partEnd];
        const qsizetype begin = partEnd + 1;
        partEnd = begin;
        while (partEnd < token.size() && token[partEnd] != '_' && token[partEnd] != '-')
            ++partEnd;
        const QByteArrayView part = token.sliced(begin, partEnd - begin);
        // A part of four bytes is taken as a script and any other part as a territory, matching
        // how FindTokens accepted them.
        const QString replacement = !known ? QString()
                                    : part.size() == 4
                                        ? QLocale::scriptToCode(usual.script())
                                        : QLocale::territoryToCode(usual.territory());
        // A script has four letters, a territory two; a world region (001) is no territory.
        if (replacement.size() != (part.size() == 4 ? 4 : 2) ||
            !std::all_of(replacement.begin(), replacement.end(),
                         [](QChar c) { return c.isLetter(); }))
            continue;
        // A part whose replacement is left out drops its separator with it, so no dangling '_'
        // stays.
        spelt += separator;
        spelt += CodeInCaseOf(part, replacement);
    }
    return spelt;
}

// Replaces only the English tokens and leaves the rest of the path, encoding suffixes included, as
// it is: en/lang-english.php for French becomes fr/lang-french.php. Tokens are replaced from last
// to first, so a replacement of another length cannot move the offsets of the tokens still to
// come.
QByteArray TranslationPathFor(QByteArrayView templatePath, QLocale::Language target)
{
    QByteArray path = templatePath.toByteArray();
    const std::vector<LanguageToken> tokens = LanguageTokensIn(templatePath);
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->language != QLocale::English)
            continue;
        const QByteArrayView text = templatePath.sliced(it->begin, it->end - it->begin);
        path.replace(it->begin, it->end - it->begin, SpellLanguageLike(text, it->style, target));
    }
    return path;
}

// Joins root and relative with exactly one '/' between them.
FilePath LanguagePack::PathOf(const FilePath& relative) const
{
    QByteArray path = root.Native();
    if (!path.endsWith('/'))
        path += '/';
    return FilePath::FromNative(path + relative.Native());
}

void LanguagePack::MakeFoldersOf(const FilePath& relative) const
{
    const QByteArray full = PathOf(relative).Native();
    // Only the part below the root: the root itself was walked, so it exists.
    const qsizetype below = full.size() - relative.Native().size();
    // Each '/' after the root starts a prefix that is created in turn from the top down; the part
    // after the last '/' is the file's own name and is not made. A folder that already exists
    // (EEXIST) is fine, and any other failure throws with the folder and the system's message.
    for (qsizetype slash = full.indexOf('/', below); slash > 0;
         slash = full.indexOf('/', slash + 1)) {
        const QByteArray folder = full.first(slash);
        if (::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST)
            continue;
        throw EFCreateError(FilePath::FromNative(folder).Display(), qt_error_string(errno));
    }
}

namespace {

// The check needs at least one byte before the four-byte extension, so a bare ".php" is no
// language file; the extension is compared without regard to case.
bool IsLanguageFileName(QByteArrayView name)
{
    // .php and .inc.php end in .php, .inc and .php.inc in .inc.
    if (name.size() < 5)
        return false;
    const std::string extension = LowerCopy(name.last(4));
    return extension == ".php" || extension == ".inc";
}

// Folders of version control, package managers and editors: they hold copies of the
// application's files or other projects' files, never the application's own texts.
bool IsSkippedFolder(QByteArrayView name)
{
    // Compared byte for byte and case-sensitively, so only these exact spellings and dot-folders
    // are skipped.
    return name.startsWith('.') || name == "node_modules" || name == "vendor" ||
           name == "bower_components" || name == "CVS";
}

enum class EntryKind { Other, File, Folder };

// Trusts d_type when readdir fills it in, and asks lstat only for links and for file systems that
// report DT_UNKNOWN. Any failed stat, and anything but a regular file or folder, gives Other.
EntryKind KindOf(const QByteArray& full, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::File;
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat st;
    if (::lstat(full.constData(), &st) != 0)
        return EntryKind::Other;
    // A link is followed only when it ends at a regular file; a link to a folder or to nothing is
    // Other.
    if (S_ISLNK(st.st_mode)) {
        // A linked file is read through its link; a linked folder could lead back up the tree.
        if (::stat(full.constData(), &st) != 0)
            return EntryKind::Other;
        return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
    }
    return S_ISREG(st.st_mode)   ? EntryKind::File
           : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                 : EntryKind::Other;
}

// The paths below root of the files that may be language files.
std::vector<QByteArray> LanguageFilesUnder(const FilePath& root)
{
    // Trailing slashes are cut so that joining with '/' gives single slashes, but "/" itself is
    // kept whole.
    QByteArray base = root.Native();
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    std::vector<QByteArray> files;
    // A stack of folders still to read, each relative to base; the empty path stands for the root.
    // The walk is depth first, in readdir's order, and the caller sorts the result.
    std::vector<QByteArray> pending{QByteArray()};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        const QByteArray full = folder.isEmpty() ? base : base + '/' + folder;
        DIR* dir = ::opendir(full.constData());
        if (!dir) {
            // Only a root that cannot be opened is an error; an unreadable folder below it is
            // passed over.
            if (folder.isEmpty())
                throw EFOpenError(root.Display(), qt_error_string(errno));
            continue;
        }
        while (const dirent* e = ::readdir(dir)) {
            const QByteArrayView name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray relative =
                folder.isEmpty() ? name.toByteArray() : folder + '/' + name.toByteArray();
            const EntryKind kind = KindOf(base + '/' + relative, e->d_type);
            if (kind == EntryKind::Folder && !IsSkippedFolder(name))
                pending.push_back(relative);
            else if (kind == EntryKind::File && IsLanguageFileName(name))
                files.push_back(relative);
        }
        ::closedir(dir);
    }
    return files;
}

// Each folder or file name of a key that names no language stands for the place of a template
// once replaced: a module, a page. The variant names where that name begins, then the key
// without it.
template <typename Visit> void ForEachPlainComponent(const QByteArray& key, Visit visit)
{
    // Covers every '/'-separated component, the last one included through the <= bound. A
    // component holding a zero byte is a token's place and is skipped, as is an empty one. For the
    // key made of a zero byte then "/admin.php", the only shape is "2/", a zero byte, "/", so any
    // file with a token folder and one file name below it shares that shape.
    qsizetype begin = 0;
    while (begin <= key.size()) {
        qsizetype end = key.indexOf('/', begin);
        if (end < 0)
            end = key.size();
        if (end > begin && !QByteArrayView(key).sliced(begin, end - begin).contains('\0'))
            visit(QByteArray::number(begin) + '/' + key.first(begin) + key.sliced(end));
        begin = end + 1;
    }
}

} // namespace

// Entries, template ranks and candidate lists all follow sorted path order. A file whose path
// holds no token is left out. The key is the path with each token and its suffix replaced by one
// zero byte, so lang/en_US.utf8.php and lang/fr_FR.php both give lang/, zero byte, .php.
LanguageFolder::LanguageFolder(const FilePath& root) : m_root(root)
{
    std::vector<QByteArray> files = LanguageFilesUnder(root);
    std::sort(files.begin(), files.end());
    for (QByteArray& path : files) {
        const std::vector<FoundToken> found = FindTokens(path);
        if (found.empty())
            continue;
        Entry entry;
        qsizetype copied = 0;
        for (const FoundToken& f : found) {
            entry.key.append(QByteArrayView(path).sliced(copied, f.token.begin - copied));
            entry.key.append('\0');
            entry.tokens.push_back(
                {path.sliced(f.token.begin, f.token.end - f.token.begin), f.token.language});
            // One English token is enough to make a template, however many other tokens the path
            // holds.
            entry.isTemplate = entry.isTemplate || f.token.language == QLocale::English;
            copied = f.suffixEnd;
        }
        entry.key.append(QByteArrayView(path).sliced(copied));
        entry.path = std::move(path);
        // templateRank is the entry's index in m_templates, which Relation and Pack use in place
        // of the entry index.
        if (entry.isTemplate) {
            entry.templateRank = qsizetype(m_templates.size());
            m_templates.push_back(qsizetype(m_entries.size()));
        }
        m_entries.push_back(std::move(entry));
    }
    Relate();
}

// Answers the language that file translates templ into, or AnyLanguage. Both paths must have the
// same number of tokens, and each non-English token of the template must stand with the same
// bytes, case included, in the file. Every English slot of the template must hold one and the same
// language in the file.
QLocale::Language LanguageFolder::TranslatedLanguage(const Entry& templ, const Entry& file)
{
    if (templ.tokens.size() != file.tokens.size())
        return QLocale::AnyLanguage;
    QLocale::Language language = QLocale::AnyLanguage;
    for (size_t i = 0; i < templ.tokens.size(); ++i) {
        const Slot& mine = file.tokens[i];
        if (templ.tokens[i].language != QLocale::English) {
            // Not the template's language: the same name on both sides (lan_ in lan_admin.php).
            if (mine.text != templ.tokens[i].text)
                return QLocale::AnyLanguage;
        } else if (language != QLocale::AnyLanguage && mine.language != language) {
            // en/lang-english.php is translated by fr/lang-french.php, not by fr/lang-german.php.
            return QLocale::AnyLanguage;
        } else {
            language = mine.language;
        }
    }
    return language;
}

// Fills m_relations, one list per entry, for each file that is not a template. First it takes
// every template with the same key that the file translates, marked as being at the same place.
// Only when there is none does it take the first template that shares a shape and that the file
// translates, marked as not at the same place.
void LanguageFolder::Relate()
{
    QHash<QByteArray, std::vector<qsizetype>> templatesByKey;
    QHash<QByteArray, std::vector<qsizetype>> templatesByShape;
    for (qsizetype index : m_templates) {
        const Entry& t = m_entries[size_t(index)];
        templatesByKey[t.key].push_back(index);
        ForEachPlainComponent(
            t.key, [&](const QByteArray& shape) { templatesByShape[shape].push_back(index); });
    }
    // Templates keep an empty list here, so m_relations always has one list per entry.
    m_relations.assign(m_entries.size(), {});
    for (size_t f = 0; f < m_entries.size(); ++f) {
        const Entry& file = m_entries[f];
        if (file.isTemplate)
            continue;
        std::vector<Relation>& relations = m_relations[f];
        // Several templates can share a key, as en/… and english/… do; each one the file
        // translates gives a relation.
        if (const auto it = templatesByKey.constFind(file.key); it != templatesByKey.cend()) {
            for (qsizetype index : *it) {
                const Entry& t = m_entries[size_t(index)];
                const QLocale::Language language = TranslatedLanguage(t, file);
                if (language != QLocale::AnyLanguage)
                    relations.push_back({t.templateRank, language, true});
            }
        }
        if (!relations.empty())
            continue;
        // No template at its place: one at the place of a sibling tells that it is a
        // translation all the same, whose template is gone.
        ForEachPlainComponent(file.key, [&](const QByteArray& shape) {
            if (!relations.empty())
                return;
            const auto it = templatesByShape.constFind(shape);
            if (it == templatesByShape.cend())
                return;
            for (qsizetype index : *it) {
                const Entry& t = m_entries[size_t(index)];
                const QLocale::Language language = TranslatedLanguage(t, file);
                if (language != QLocale::AnyLanguage) {
                    relations.push_back({t.templateRank, language, false});
                    return;
                }
            }
        });
    }
}

qsizetype LanguageFolder::TemplateCount() const
{
    return qsizetype(m_templates.size());
}

// Counts each file once per language, even when it relates to several templates, and sorts the
// result by the language's English name.
std::vector<FolderLanguage> LanguageFolder::Languages() const
{
    QHash<int, int> counts;
    for (const std::vector<Relation>& relations : m_relations) {
        QList<QLocale::Language> seen;
        for (const Relation& r : relations) {
            if (!seen.contains(r.language)) {
                seen.append(r.language);
                ++counts[r.language];
            }
        }
    }
    std::vector<FolderLanguage> languages;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        languages.push_back({QLocale::Language(it.key()), it.value()});
    std::sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) {
        return QLocale::languageToString(a.language) < QLocale::languageToString(b.language);
    });
    return languages;
}

LanguagePack LanguageFolder::Pack(QLocale::Language target) const
{
    LanguagePack pack;
    pack.root = m_root;
    pack.target = target;
    // These targets are the templates' own language or no language, so the pack holds no files.
    if (target == QLocale::English || target == QLocale::AnyLanguage || target == QLocale::C)
        return pack;
    QHash<QByteArray, qsizetype> byPath;
    for (size_t i = 0; i < m_entries.size(); ++i)
        byPath.insert(m_entries[i].path, qsizetype(i));
    // Per template rank, the files related to it at the same place in the target language, in path
    // order.
    std::vector<std::vector<qsizetype>> candidates(m_templates.size());
    for (size_t f = 0; f < m_entries.size(); ++f) {
        bool atPlace = false;
        bool atShape = false;
        for (const Relation& r : m_relations[f]) {
            if (r.language != target)
                continue;
            if (r.samePlace) {
                candidates[size_t(r.templateRank)].push_back(qsizetype(f));
                atPlace = true;
            } else {
                atShape = true;
            }
        }
        // A file that relates in the target only through a sibling's shape gets an entry of its
        // own with no template file.
        if (atShape && !atPlace) {
            PackFile missing;
            missing.translationFile = FilePath::FromNative(m_entries[f].path);
            missing.state = PackFileState::TemplateMissing;
            pack.files.push_back(std::move(missing));
        }
    }
    for (size_t rank = 0; rank < m_templates.size(); ++rank) {
        const Entry& t = m_entries[size_t(m_templates[rank])];
        PackFile file;
        file.templateFile = FilePath::FromNative(t.path);
        const QByteArray spelt = TranslationPathFor(t.path, target);
        const std::vector<qsizetype>& found = candidates[rank];
        // A file at the path the template spells for the target wins over the candidates, however
        // many there are.
        if (byPath.contains(spelt)) {
            file.translationFile = FilePath::FromNative(spelt);
            file.state = PackFileState::Translated;
        } else if (found.size() == 1) {
            file.translationFile = FilePath::FromNative(m_entries[size_t(found[0])].path);
            file.state = PackFileState::Translated;
        } else {
            file.translationFile = FilePath::FromNative(spelt);
            file.state = found.empty() ? PackFileState::NotStarted : PackFileState::Ambiguous;
            for (qsizetype index : found) // entries are sorted by path
                file.candidates.push_back(FilePath::FromNative(m_entries[size_t(index)].path));
        }
        pack.files.push_back(std::move(file));
    }
    // Entries without a template sort by their translation path, so they stand among the templates
    // in path order; the stable sort keeps equal keys in their order of insertion.
    const auto sortKey = [](const PackFile& f) -> const QByteArray& {
        return f.templateFile.IsEmpty() ? f.translationFile.Native() : f.templateFile.Native();
    };
    std::stable_sort(pack.files.begin(), pack.files.end(),
                     [&](const PackFile& a, const PackFile& b) { return sortKey(a) < sortKey(b); });
    return pack;
}

// Names a language only when the whole text is one token: "fr", "French", "pt_BR" and
// "norwegian-nynorsk" pass, while "French.utf8" does not, because the token ends before the
// suffix.
QLocale::Language LanguageNamed(QByteArrayView text)
{
    const std::vector<LanguageToken> tokens = LanguageTokensIn(text);
    if (tokens.size() != 1 || tokens.front().begin != 0 || tokens.front().end != text.size())
        return QLocale::AnyLanguage;
    return tokens.front().language;
}

// Builds a new LanguageFolder, so each call walks the tree and reads it afresh.
std::vector<FolderLanguage> LanguagesInFolder(const FilePath& root)
{
    return LanguageFolder(root).Languages();
}

LanguagePack FindLanguagePack(const FilePath& root, QLocale::Language target)
{
    return LanguageFolder(root).Pack(target);
}
