/*
 * Dispatches a command line of byte arguments to the quillmar-cli commands. parse, stats, list,
 * find, merge and check are handled here; pack, tm, export and import go to functions declared
 * elsewhere. Most handlers load the template and an optional translation into a PhraseDocument and
 * detect the encoding as the editor does. stats and list also apply review states stored in the
 * phrase database. Results go to out as escaped tab-separated bytes or JSON, and warnings go to
 * err. Long outputs collect in a buffer that FlushWhenFull writes out past a megabyte. RunCli
 * turns a UsageError into status 2 and any other Exception or failed allocation into 1; check maps
 * its own failures to 2.
 */
#include "cli.h"
#include "cliarguments.h"

#include "encodingdetect.h"
#include "errors.h"
#include "exchangecommands.h"
#include "fileio.h"
#include "masks.h"
#include "packcommands.h"
#include "paircommands.h"
#include "phpreader.h"
#include "phpvalue.h"
#include "phrasechecks.h"
#include "phrasedatabase.h"
#include "phrasedocument.h"
#include "phrasereviews.h"
#include "phrasesearch.h"
#include "quillmar_version.h"
#include "stringtable.h"
#include "textcodec.h"
#include "textlines.h"
#include "tmcommands.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <langinfo.h>
#include <new>
#include <optional>

namespace {

// Written to err with status 2 when no arguments are given, or when a UsageError carries no
// message of its own; --help writes it to out after Help.
constexpr char Usage[] =
    "usage: quillmar-cli parse FILE\n"
    "       quillmar-cli stats {TEMPLATE [TRANSLATION] | --pack DIR --lang LANG}\n"
    "                          [--format text|json] [--no-state]\n"
    "       quillmar-cli list TEMPLATE [TRANSLATION] [--no-state]\n"
    "                        [--state missing|untranslated|translated|needs-review|obsolete]\n"
    "       quillmar-cli merge {TEMPLATE [TRANSLATION] -o OUTPUT | --pack DIR --lang LANG}\n"
    "                         [--layout template|lines|translation] [--keep-layout] [--force]\n"
    "                         [--format text|json]\n"
    "       quillmar-cli find TEMPLATE [TRANSLATION] PATTERN [--in original|translated|both]\n"
    "                         [--case-sensitive] [--literal] [--encoding NAME]\n"
    "       quillmar-cli check {TEMPLATE TRANSLATION... | --pack DIR --lang LANG}\n"
    "                          [--skip NAME[,NAME...]]... [--format text|json]\n"
    "       quillmar-cli export TEMPLATE TRANSLATION -o FILE [--format po|xliff] [--no-state]\n"
    "       quillmar-cli import TEMPLATE TRANSLATION FILE [-o OUTPUT] [--format po|xliff]\n"
    "                          [--layout template|lines|translation] [--no-state] [--force]\n"
    "       quillmar-cli tm import FILE.tmx | export FILE.tmx [--source LANG] [--target LANG]\n"
    "                       | stats\n"
    "       quillmar-cli --help\n"
    "       quillmar-cli --version\n";

// The kind numbers listed for parse describe the int(s.kind) values Parse writes, and the JSON
// field names match those Stats and JsonReport insert, so the text has to change with them.
constexpr char Help[] =
    "quillmar-cli: read, check and update the language files of PHP web applications.\n"
    "\n"
    "  parse FILE          every line of FILE: number (from 0), TAB, kind (0 none, 1 case,\n"
    "                      2 define, 3 bracket, 4 case strtolower, 5 const, 6 array element,\n"
    "                      7 variable, 8 array entry, 9 append), then TAB key TAB value for\n"
    "                      each phrase whose statement begins on it\n"
    "  stats TEMPLATE [TRANSLATION] [--format text|json] [--no-state]\n"
    "                      the phrase statistics of the template merged with the translation;\n"
    "                      as JSON: {\"phrases\", \"translated\", \"untranslated\", \"missing\",\n"
    "                      \"needsReview\"}. The states the translator set in the window (kept\n"
    "                      in the phrase database) count, unless --no-state\n"
    "  list TEMPLATE [TRANSLATION] [--state missing|untranslated|translated|needs-review|\n"
    "                      obsolete] [--no-state]\n"
    "                      every phrase: template line, TAB, state, TAB, key, TAB, original,\n"
    "                      TAB, translation\n"
    "  merge TEMPLATE [TRANSLATION] -o OUTPUT [--layout template|lines|translation] [--force]\n"
    "                      writes the translation rebuilt on the template, as the editor saves:\n"
    "                      --layout template (the default) writes classic define and case lines\n"
    "                      in their fixed spelling, lines keeps every statement's own spelling\n"
    "                      (--keep-layout says the same), translation updates the translation\n"
    "                      file where it stands, only changed values replaced and missing\n"
    "                      phrases inserted after their neighbour. Obsolete phrases (keys only\n"
    "                      the translation has) are kept.\n"
    "                      OUTPUT - or /dev/stdout writes to the standard output, /dev/stderr\n"
    "                      to the standard error. Asking nothing, merge refuses to write over\n"
    "                      the template, over a translation a NUL byte cut short (the bytes\n"
    "                      after it would be lost) or over a read-only file, unless --force.\n"
    "                      Each phrase whose translation holds PHP code its original lacks is\n"
    "                      named on stderr; the file is written all the same\n"
    "  find TEMPLATE [TRANSLATION] PATTERN [--in original|translated|both] [--case-sensitive]\n"
    "       [--literal] [--encoding NAME]\n"
    "                      every phrase the editor's Find would stop at, in list's format; a\n"
    "                      pattern with '*' or '?' is a whole-text mask unless --literal.\n"
    "                      The files' encoding is detected as the editor does (--encoding\n"
    "                      names it instead); the pattern, text in the terminal's encoding,\n"
    "                      is converted to it\n"
    "  check TEMPLATE TRANSLATION... [--skip NAME[,NAME...]]... [--format text|json]\n"
    "                      checks every translated phrase of each translation against its\n"
    "                      original: code (PHP code such as {$x}, ${x} or $a->b in double\n"
    "                      quotes, which runs when the file is read: an error), brackets\n"
    "                      (]] or a final ] in a bracket file's value, read back cut: an\n"
    "                      error), placeholders\n"
    "                      (%s, %1$d, %%, {name}), variables ($name in double quotes), markup\n"
    "                      (tags, entities), whitespace (blanks at the ends, doubled spaces),\n"
    "                      punctuation (the final mark), empty, encoding (bytes the files'\n"
    "                      encoding cannot read, detected as the editor does). --skip turns\n"
    "                      checks off. Each problem is a line on stdout,\n"
    "                      FILE:LINE: SEVERITY: [NAME] message, where SEVERITY is error for\n"
    "                      code and brackets, warning for the others, and LINE is the phrase's\n"
    "                      line in the translation (counted from 1); a summary per file goes\n"
    "                      to stderr.\n"
    "                      --format json writes one JSON document instead: per file its problems\n"
    "                      (line, key, check, severity, message) and summary. Exit status: 0\n"
    "                      no problem, 1 problems found, 2 wrong usage or a file that cannot be\n"
    "                      read (the other files are still checked)\n"
    "  stats, check, merge --pack DIR --lang LANG [--format text|json]\n"
    "                      the command over every English file under DIR (a path naming\n"
    "                      English: english.php, lang-en.php, language/en/main.php) and its\n"
    "                      translation into LANG (french, fr, fr_FR), found at the same path\n"
    "                      with LANG named instead; files are named by their path below DIR.\n"
    "                      A translation not started counts every phrase missing; merge makes\n"
    "                      it from its template, its folder too, and merges every other\n"
    "                      translation where it stands (written, unchanged or failed, with\n"
    "                      merge's refusals unless --force). A file that fails is reported and\n"
    "                      the others go on: stats and merge then end in 1, check in 2\n"
    "  export TEMPLATE TRANSLATION -o FILE [--format po|xliff] [--no-state]\n"
    "                      writes the pair for other translation tools: a PO file (msgctxt the\n"
    "                      key, msgid the original, msgstr the translation, empty while missing\n"
    "                      or untranslated, #, fuzzy where it needs review) or XLIFF 1.2 (a\n"
    "                      trans-unit per phrase, its state new, translated or\n"
    "                      needs-review-translation). PHP code in a value is a token to keep:\n"
    "                      between the brackets U+27E8 and U+27E9 in PO, as the window shows it,\n"
    "                      a <ph> in XLIFF. --format defaults to what FILE's name ends in (.po,\n"
    "                      .xlf, .xliff); FILE - writes to the standard output\n"
    "  import TEMPLATE TRANSLATION FILE [-o OUTPUT] [--format po|xliff]\n"
    "       [--layout template|lines|translation] [--no-state] [--force]\n"
    "                      takes the translations and states of a PO or XLIFF FILE back into\n"
    "                      TRANSLATION (or OUTPUT), written as merge writes it, as typed text\n"
    "                      that never becomes PHP code. When no translation changed the file\n"
    "                      is left as it was. A unit whose key the template lacks is skipped\n"
    "                      with a warning; one that drops or adds code is refused, the phrase\n"
    "                      left as it was (exit status 1, the others imported). Fuzzy or\n"
    "                      needs review is kept as Needs review in the phrase database when it\n"
    "                      exists, unless --no-state. Refuses to write over the template, a\n"
    "                      translation a NUL cut short or a read-only file, unless --force\n"
    "  tm import|export|stats  the translation memory: TMX import and export, segments\n"
    "                      per language pair (quillmar-cli tm --help)\n"
    "  --help              this text\n"
    "  --version           the program's name and version\n"
    "\n"
    "Options may stand anywhere after the command; -- ends them, so that a file name or a\n"
    "pattern after it may begin with a dash.\n"
    "Texts are written as bytes; backslash, TAB, LF, CR and other control bytes are escaped\n"
    "as \\\\, \\t, \\n, \\r and \\xHH. Exit status (check's is above): 0 done, 1 file error,\n"
    "2 wrong usage.\n";

// Gives the words list writes in its state column; List's --state parser accepts the same five
// words, so a renamed word must change in both places.
const char* StateName(TranslationState s)
{
    switch (s) {
    case TranslationState::tsMissing:
        return "missing";
    case TranslationState::tsUntranslated:
        return "untranslated";
    case TranslationState::tsTranslated:
        return "translated";
    case TranslationState::tsObsolete:
        return "obsolete";
    case TranslationState::tsNeedsReview:
        return "needs-review";
    }
    // Reached only for a value none of the five cases names, such as an integer cast into the
    // enum.
    return "?";
}

// Output goes out in pieces of about a megabyte: a million records are never held at once.
void FlushWhenFull(QByteArray& buf, QIODevice& out)
{
    // 1 << 20 is 1048576: a buffer holding 1048577 bytes or more is written and emptied. Because
    // the test follows each appended record, a piece can exceed the limit by up to one record.
    if (buf.size() > (1 << 20)) {
        Write(out, buf);
        buf.clear();
    }
}

// Names are used as the bytes they were given, valid UTF-8 or not.
FilePath Path(const QByteArray& arg)
{
    return FilePath::FromNative(arg);
}

// A command line may read from a pipe or a FIFO, as in stats <(git show HEAD:lang.php).
constexpr ReadOptions Input{.allowStreams = true};

// The encoding the window would show the document in, detected from the files as it does.
DocumentEncoding DetectEncoding(const PhraseDocument& doc)
{
    // Uses the system locale, as the window does; callers take the name for the codec and the
    // mismatch flag for the warning.
    return doc.DetectEncoding(QLocale::system());
}

// A translation in another encoding than its template gets the window's warning on err.
void WarnOfMixedEncodings(const DocumentEncoding& encoding, const QByteArray& templateArg,
                          const QByteArray& translationArg, QIODevice& err)
{
    // Only the mismatch flag decides; both names are shown through Display, so bytes that are not
    // valid UTF-8 still print.
    if (encoding.mismatch)
        err.write("quillmar-cli: warning: " +
                  EncodingMismatchText(encoding, Path(templateArg).Display(),
                                       Path(translationArg).Display())
                      .toLocal8Bit() +
                  '\n');
}

// Loads the template and the translation; a translation in another encoding than its template
// gets the window's warning on err, since a merge of the two writes a file mixing both.
// The texts are shown in the encoding the files are detected in, as the window shows them.
void LoadDocument(PhraseDocument& doc, const QList<QByteArray>& files, QIODevice& err)
{
    // files must hold at least one name; every caller has already refused an empty positional
    // list.
    doc.LoadTemplate(Path(files.at(0)), Input);
    if (files.size() >= 2)
        doc.LoadTranslation(Path(files.at(1)), Input);
    // Detection runs after both files are loaded, so the translation's bytes take part; the
    // document is then given the lead bytes of the detected encoding's codec.
    const DocumentEncoding encoding = DetectEncoding(doc);
    doc.SetTextEncoding(TextCodec(encoding.name).LeadBytes());
    if (files.size() >= 2)
        WarnOfMixedEncodings(encoding, files.at(0), files.at(1), err);
}

// The encoding of the terminal the arguments were typed in: the locale's, where the C locale's
// ASCII stands for UTF-8, which holds it and which terminals send.
TextCodec TerminalCodec()
{
    // Reports the codeset of the C library's current LC_CTYPE locale.
    const QByteArray codeset = nl_langinfo(CODESET);
    const QByteArray name = CanonicalEncodingName(codeset);
    const QByteArray lower = codeset.toLower();
    // For example, under LANG=C the codeset is "ANSI_X3.4-1968", which matches here and gives
    // UTF-8; a codeset CanonicalEncodingName does not know gives an empty name and also falls back
    // to UTF-8.
    if (name.isEmpty() || lower == "ansi_x3.4-1968" || lower == "ascii" || lower == "us-ascii")
        return TextCodec("UTF-8");
    return TextCodec(name);
}

// The pattern's bytes in the document's encoding, so that "мир" typed in a UTF-8 terminal finds
// the windows-1251 bytes of the same word. Bytes that are not text in the terminal's encoding
// were given as raw bytes and are matched as they are. Nothing when a character of the pattern
// cannot be written in the document's encoding: no text there can hold it.
std::optional<QByteArray> PatternFor(const QByteArray& pattern, const TextCodec& terminal,
                                     const TextCodec& document, QString* badChar)
{
    // Two cases keep the pattern as given: the terminal and the document share an encoding, or
    // every byte is below 0x80, which is taken to read the same in both.
    if (terminal.Name() == document.Name() ||
        std::all_of(pattern.begin(), pattern.end(), [](char c) { return uchar(c) < 0x80; }))
        return pattern;
    const QString text = terminal.ToUnicode(pattern);
    // A round trip that changes the bytes shows they were not text in the terminal's encoding. For
    // instance, a lone 0xE9 typed in a UTF-8 terminal would come back as a replacement character,
    // so it is matched as the raw byte.
    if (terminal.FromUnicode(text) != pattern)
        return pattern;
    // When a character cannot be encoded, badChar receives it and the empty result leads Find to
    // report it and end with status 0.
    return document.FromUnicode(text, badChar);
}

// Takes exactly one file and no options at all; anything else is wrong usage.
int Parse(const Arguments& a, QIODevice& out)
{
    if (a.positional.size() != 1 || !a.options.isEmpty())
        throw UsageError{};
    const FilePath path = Path(a.positional[0]);
    const QByteArray data = ReadFileBytes(path, Input);
    RefuseWideEncoding(path, data);
    // The phrases by the line their statement begins on; lines without one are listed alone.
    const QByteArrayView text = TextBeforeNul(data);
    // Rows collect here and leave through FlushWhenFull, so a file of any length is listed in
    // bounded memory.
    QByteArray buf;
    // The next line number that has no row yet; every line below it has been written.
    int line = 0;
    // Writes a "N<TAB>0" row for each line from line up to, but not including, upTo.
    const auto listUpTo = [&](int upTo) {
        for (; line < upTo; ++line) {
            buf += QByteArray::number(line) + "\t0\n";
            FlushWhenFull(buf, out);
        }
    };
    // Statements arrive in the order they appear in the text, which keeps the rows in line order.
    ReadPhpPhrases(text, {}, [&](const PhpStatement& s) {
        listUpTo(s.line);
        line = std::max(line, s.line + 1);
        const QByteArrayView code = text.sliced(s.valueBegin, s.valueEnd - s.valueBegin);
        // A bracket value is listed as its raw source bytes; every other kind shows the text
        // ReadPhpValue reads from the literal.
        const QByteArray value =
            s.kind == PhraseLineKind::lkBracket ? code.toByteArray() : ReadPhpValue(code, {}).text;
        buf += QByteArray::number(s.line) + '\t' + QByteArray::number(int(s.kind)) + '\t' +
               EscapeField(s.key.toByteArray()) + '\t' + EscapeField(value) + '\n';
        FlushWhenFull(buf, out);
    });
    int lines = 0;
    // Lines are counted in the same view that was parsed, so lines after the last statement get
    // empty rows and lines past a NUL get none.
    ForEachLine(text, [&lines](qsizetype, qsizetype) { ++lines; });
    listUpTo(lines);
    // Writes whatever is left, possibly nothing.
    Write(out, buf);
    return 0;
}

} // namespace

bool JsonFormat(const Arguments& a)
{
    // An absent --format means text; a present value other than text or json is wrong usage, and
    // an absent optional never equals "json".
    const auto format = a.option("--format");
    if (format && *format != "text" && *format != "json")
        throw UsageError{};
    return format == "json";
}

namespace {

// The states the translator set in the window, which the phrase database keeps for the
// translation file, unless --no-state. A command that only reads never creates the database; one
// it cannot read leaves the states to the texts, with a warning.
void ApplyStoredStates(PhraseDocument& doc, const Arguments& a, QIODevice& err)
{
    // Without a translation argument there is no path to look states up by.
    if (a.positional.size() < 2 || a.option("--no-state"))
        return;
    const QString path = PhraseDatabase::DefaultPath();
    // Testing for the file before Open is what keeps a reading command from creating the database.
    if (!QFile::exists(path))
        return;
    PhraseDatabase database;
    PhraseReviews reviews;
    // States are looked up under the translation path as Display shows it. A database that fails
    // to open or load only costs the stored states; the command goes on.
    if (!database.Open(path) || !database.LoadStates(doc.TranslationPath().Display(), reviews)) {
        err.write("quillmar-cli: warning: " + database.ErrorString().toLocal8Bit() +
                  " The states are those the texts give.\n");
        return;
    }
    // Runs after the texts are merged, so the stored states override the states the texts gave.
    ApplyPhraseReviews(doc, reviews);
}

int Stats(const Arguments& a, QIODevice& out, QIODevice& err)
{
    if (a.positional.isEmpty() || a.positional.size() > 2)
        throw UsageError{};
    // Parsed before any file is read, so a bad --format fails without touching the files.
    const bool json = JsonFormat(a);
    PhraseDocument doc;
    LoadDocument(doc, a.positional, err);
    if (a.positional.size() == 1)
        doc.MergeTranslationData({}); // no translation: every phrase is missing
    ApplyStoredStates(doc, a, err);
    if (!json) {
        // The text form goes through the store's StateCounts; the JSON form below uses Statistics,
        // whose five counts have no obsolete entry.
        Write(out, PhraseDocument::StatisticsText(doc.Store().StateCounts()).toUtf8() + '\n');
        return 0;
    }
    const PhraseStatistics stats = doc.Statistics();
    const QJsonObject counts{{QStringLiteral("phrases"), stats.phrases},
                             {QStringLiteral("translated"), stats.translated},
                             {QStringLiteral("untranslated"), stats.untranslated},
                             {QStringLiteral("missing"), stats.missing},
                             {QStringLiteral("needsReview"), stats.needsReview}};
    Write(out, QJsonDocument(counts).toJson(QJsonDocument::Indented));
    return 0;
}

} // namespace

PhraseCheckSet EnabledChecks(const Arguments& a)
{
    // Each --skip removes names from the full set. The option may repeat, and each value may list
    // names split at commas: "--skip code,empty --skip markup" turns off three checks.
    PhraseCheckSet enabled = PhraseCheckSet::All();
    for (const auto& [name, value] : a.options) {
        if (name != "--skip")
            continue;
        for (const QByteArray& skipped : value.split(',')) {
            const std::optional<PhraseCheck> check = PhraseCheckFromName(skipped);
            // A name PhraseCheckFromName does not know ends the command as wrong usage, before any
            // file is read.
            if (!check)
                throw UsageError{};
            enabled.Remove(*check);
        }
    }
    return enabled;
}

namespace {

// The line (from 0) on which each phrase first stands in a merged file's text, as the merge took
// it, or -1: the lines a report names.
std::vector<int> PhraseLinesIn(const PhraseDocument& doc, QByteArrayView data)
{
    // One slot per phrase, -1 until a statement carrying its key is seen.
    std::vector<int> lines(size_t(doc.PhraseCount()), -1);
    // The store's LexOptions are passed so the statements are read the way the document read them.
    ReadPhpPhrases(TextBeforeNul(data), doc.Store().LexOptions(), [&](const PhpStatement& s) {
        // Only the first statement with a key sets its slot: a key that stands twice reports the
        // earlier line.
        if (const std::optional<int> p = doc.FindKey(s.key); p && lines[size_t(*p)] < 0)
            lines[size_t(*p)] = s.line;
    });
    return lines;
}

// What checker finds in doc's phrases, each problem with the line (from 1) of data, the merged
// translation, that gave its phrase, in the order of those lines.
std::vector<FoundProblem> ProblemsByLine(const PhraseDocument& doc, QByteArrayView data,
                                         PhraseChecker& checker)
{
    std::vector<FoundProblem> found;
    std::vector<PhraseProblem> problems;
    // Phrases are checked in index order, and the problems vector is cleared and reused rather
    // than rebuilt for each phrase.
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        problems.clear();
        checker.CheckPhrase(doc, i, problems);
        for (PhraseProblem& p : problems)
            found.push_back({i, 0, std::move(p)});
    }
    // With nothing found, the file is not read a second time for lines.
    if (found.empty())
        return found;
    // Only translated phrases are checked, and a phrase is translated by the line of this file
    // that carries its key: each problem has a line there.
    const std::vector<int> lines = PhraseLinesIn(doc, data);
    for (FoundProblem& f : found)
        f.line = lines[size_t(f.phrase)] + 1;
    // In the order of the lines, as a compiler reports: a translation need not follow its template.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundProblem& x, const FoundProblem& y) { return x.line < y.line; });
    return found;
}

QByteArray Plural(qsizetype n, const char* one, const char* many)
{
    // Plural(1, "error", "errors") gives "1 error"; Plural(3, ...) gives "3 errors".
    return QByteArray::number(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

FileReport CheckFile(const QByteArray& templateArg, const QByteArray& templateData,
                     const QByteArray& file, PhraseCheckSet enabled, bool keys, QIODevice& err)
{
    // The report starts empty, so a file that cannot be read leaves no problems, counts or keys,
    // only its error.
    FileReport report;
    report.file = file;
    PhraseDocument doc;
    QByteArray data;
    try {
        // The template comes from bytes read once by the caller, so each translation gets a fresh
        // document without reading the template again.
        doc.LoadTemplateData(templateData);
        data = ReadFileBytes(Path(file), Input);
        RefuseWideEncoding(Path(file), data);
    } catch (const Exception& e) {
        // A failure to load or read becomes the report's error instead of propagating, so the
        // caller can go on to the next file.
        report.error = e.Message();
        return report;
    }
    doc.MergeTranslationData(data);
    const DocumentEncoding encoding = DetectEncoding(doc);
    WarnOfMixedEncodings(encoding, templateArg, file, err);
    report.encoding = encoding.name;
    report.stats = doc.Statistics();
    // The checker works in the detected encoding, which the encoding check needs to tell which
    // bytes cannot be read.
    PhraseChecker checker(encoding.name, enabled);
    report.problems = ProblemsByLine(doc, data, checker);
    for (const FoundProblem& f : report.problems) {
        // counts is indexed by the check's enum value; the comparison adds 1 for each problem of
        // error severity and 0 otherwise.
        ++report.counts[size_t(f.problem.check)];
        report.errors += f.problem.Severity() == PhraseSeverity::Error;
    }
    // keys is filled only when asked for, which CheckFiles does for JSON. It runs parallel to
    // problems, index for index, and is decoded with the checker's codec so JSON gets Unicode.
    if (keys)
        for (const FoundProblem& f : report.problems)
            report.keys.push_back(checker.Codec().ToUnicode(doc.PhraseKey(f.phrase)));
    return report;
}

QByteArray SummaryLine(const FileReport& r)
{
    // For example, with check names code and whitespace: "fr.php: 3 problems (1 error) in 120
    // translated phrases (code 1, whitespace 2)".
    QByteArray line = r.file + ": " + Plural(qsizetype(r.problems.size()), "problem", "problems");
    if (r.errors > 0)
        line += " (" + Plural(r.errors, "error", "errors") + ')';
    line += " in " + Plural(r.stats.translated, "translated phrase", "translated phrases");
    QList<QByteArray> byCheck;
    // Checks with a zero count are left out, and the rest follow PhraseChecksInOrder.
    for (const PhraseCheck c : PhraseChecksInOrder)
        if (r.counts[size_t(c)] > 0)
            byCheck << QByteArray(PhraseCheckName(c)) + ' ' +
                           QByteArray::number(r.counts[size_t(c)]);
    if (!byCheck.isEmpty())
        line += " (" + byCheck.join(", ") + ')';
    return line + '\n';
}

QJsonObject JsonReport(const FileReport& r, PhraseCheckSet enabled)
{
    QJsonObject file{{QStringLiteral("file"), Path(r.file).Display()}};
    // A file that could not be read carries only its name and error, with no summary.
    if (!r.error.isEmpty()) {
        file.insert(QStringLiteral("error"), r.error);
        return file;
    }
    file.insert(QStringLiteral("encoding"), QString::fromLatin1(r.encoding));
    QJsonArray problems;
    for (size_t i = 0; i < r.problems.size(); ++i) {
        const FoundProblem& f = r.problems[i];
        problems.append(QJsonObject{
            {QStringLiteral("line"), f.line},
            {QStringLiteral("key"), r.keys[i]},
            {QStringLiteral("check"), QLatin1String(PhraseCheckName(f.problem.check))},
            {QStringLiteral("severity"), QLatin1String(PhraseSeverityName(f.problem.Severity()))},
            {QStringLiteral("message"), f.problem.message},
        });
    }
    file.insert(QStringLiteral("problems"), problems);
    QJsonObject byCheck;
    // Every enabled check appears, including those with zero problems, unlike the text summary;
    // skipped checks are absent.
    for (int c = 0; c < PhraseCheckCount; ++c)
        if (enabled.Contains(PhraseCheck(c)))
            byCheck.insert(QLatin1String(PhraseCheckName(PhraseCheck(c))), r.counts[size_t(c)]);
    file.insert(QStringLiteral("summary"),
                QJsonObject{{QStringLiteral("phrases"), r.stats.phrases},
                            {QStringLiteral("translated"), r.stats.translated},
                            {QStringLiteral("problems"), qint64(r.problems.size())},
                            {QStringLiteral("errors"), r.errors},
                            {QStringLiteral("checks"), byCheck}});
    return file;
}

void WriteProblemLines(const FileReport& r, QIODevice& out)
{
    QByteArray buf;
    for (const FoundProblem& f : r.problems) {
        // Appended piece by piece: a million problems make no temporary per piece.
        buf.append(r.file).append(':').append(QByteArray::number(f.line)).append(": ");
        buf.append(PhraseSeverityName(f.problem.Severity()));
        buf.append(": [").append(PhraseCheckName(f.problem.check)).append("] ");
        buf.append(EscapeField(f.problem.message.toUtf8())).append('\n');
        FlushWhenFull(buf, out);
    }
    Write(out, buf);
}

namespace {

int CheckFiles(const Arguments& a, QIODevice& out, QIODevice& err)
{
    // Both option parses run before the template is read, so wrong usage is reported before any
    // file I/O.
    const bool json = JsonFormat(a);
    const PhraseCheckSet enabled = EnabledChecks(a);
    const QByteArray& templateArg = a.positional.first();
    // The template is read and checked once, and its bytes are shared by every translation
    // checked.
    QByteArray templateData = ReadFileBytes(Path(templateArg), Input);
    RefuseWideEncoding(Path(templateArg), templateData);
    bool unreadable = false;
    bool problems = false;
    QJsonArray files;
    QByteArray summaries;
    for (const QByteArray& file : a.positional.mid(1)) {
        // Pipes are read once: a report is made, written and dropped before the next file.
        const FileReport r = CheckFile(templateArg, templateData, file, enabled, json, err);
        // An unreadable file is reported on err and marks the status, but the loop goes on to the
        // rest.
        if (!r.error.isEmpty()) {
            unreadable = true;
            err.write(r.error.toLocal8Bit() + '\n');
        }
        problems |= !r.problems.empty();
        if (json) {
            files.append(JsonReport(r, enabled));
            continue;
        }
        // A failed file's report has no problems, so it writes nothing here and gets no summary
        // line.
        WriteProblemLines(r, out);
        if (r.error.isEmpty())
            summaries += SummaryLine(r);
    }
    if (json) {
        const QJsonObject report{{QStringLiteral("template"), Path(templateArg).Display()},
                                 {QStringLiteral("files"), files}};
        Write(out, QJsonDocument(report).toJson(QJsonDocument::Indented));
    }
    // After every problem line, as a compiler's count of warnings comes last.
    err.write(summaries);
    // 2 outranks 1: a single unreadable file gives 2 even when other files had problems.
    return unreadable ? 2 : problems ? 1 : 0;
}

// Status 1 means problems found, so a file that cannot be read, a failed write or too little
// memory end in 2.
int Check(const Arguments& a, QIODevice& out, QIODevice& err)
{
    // Needs the template and at least one translation.
    if (a.positional.size() < 2)
        throw UsageError{};
    try {
        // Exceptions are caught here rather than in RunCli, which would end in 1, the status check
        // uses for problems found.
        return CheckFiles(a, out, err);
    } catch (const Exception& e) {
        err.write(e.Message().toLocal8Bit() + '\n');
    } catch (const std::bad_alloc&) {
        err.write(QByteArray(strings::OutOfMemory) + '\n');
    }
    return 2;
}

// texts is scratch storage, reused from one phrase to the next.
void WritePhrase(QByteArray& buf, const PhraseDocument& doc, int i, BorrowedPhraseTexts& texts)
{
    doc.BorrowPhraseTexts(i, texts, true, true);
    // Each row is tab-separated: tag, state word, key, original and translation, with each text
    // escaped.
    buf += QByteArray::number(doc.PhraseKeyTag(i)) + '\t' + StateName(doc.PhraseState(i)) + '\t' +
           EscapeField(texts.key) + '\t' + EscapeField(texts.original) + '\t' +
           EscapeField(texts.translation) + '\n';
}

// A mask that cannot be compiled is a pattern the command cannot take, so it is wrong usage,
// reported before any file is searched, even an empty one, in the words Find uses.
void RefuseInvalidMask(const SearchRequest& request, const TextCodec& codec)
{
    // The pattern is uppercased with the document's codec when the search ignores case, which is
    // the form the mask is built from.
    const QByteArray pattern =
        request.caseSensitive ? request.pattern : codec.UpperCase(request.pattern);
    // --literal, or a pattern with no '*' or '?', is not compiled as a mask.
    if (request.masksAsOrdinary || (!pattern.contains('*') && !pattern.contains('?')))
        return;
    try {
        // Built only to see whether it compiles; the mask itself is dropped.
        TMask mask(pattern, codec.LeadBytes());
    } catch (const EMaskError& e) {
        // One arg() call, so a '%1' inside the mask stays as typed.
        throw UsageError{QString::fromLatin1(strings::InvalidMask)
                             .arg(codec.ToUnicode(e.mask()), QString::number(e.position()))
                             .toLocal8Bit()};
    }
}

int Find(const Arguments& a, QIODevice& out, QIODevice& err)
{
    // Positional arguments are the template, an optional translation and the pattern, which always
    // comes last.
    if (a.positional.size() < 2 || a.positional.size() > 3)
        throw UsageError{};
    SearchRequest request;
    request.pattern = a.positional.last(); // bytes as given, not trimmed
    if (const auto in = a.option("--in")) {
        // A value other than the three words sets both flags false and is refused as wrong usage.
        request.inOriginal = *in == "original" || *in == "both";
        request.inTranslated = *in == "translated" || *in == "both";
        if (!request.inOriginal && !request.inTranslated)
            throw UsageError{};
    }
    request.caseSensitive = a.option("--case-sensitive").has_value();
    request.masksAsOrdinary = a.option("--literal").has_value();
    const auto encoding = a.option("--encoding");
    // A named encoding is checked before any file is read.
    TextCodec codec = encoding ? TextCodec(*encoding) : TextCodec();
    if (encoding && !codec.Valid())
        throw UsageError{"Unknown encoding " + *encoding};

    PhraseDocument doc;
    // Every positional argument but the last one is a file.
    LoadDocument(doc, a.positional.mid(0, a.positional.size() - 1), err);
    // The detected encoding is used only without --encoding; the next line sets the lead bytes
    // again, so a named encoding replaces those LoadDocument set.
    if (!encoding)
        codec = TextCodec(DetectEncoding(doc).name);
    doc.SetTextEncoding(codec.LeadBytes());
    QString badChar;
    const auto pattern = PatternFor(request.pattern, TerminalCodec(), codec, &badChar);
    if (!pattern) {
        err.write("quillmar-cli: \"" + badChar.toLocal8Bit() + "\" cannot be written in " +
                  codec.Name() + ": nothing can match\n");
        // A pattern that cannot match is not an error: the command ends with 0 and no rows.
        return 0;
    }
    request.pattern = *pattern;
    // Checked after the conversion, so the mask is compiled from the bytes that will be searched.
    RefuseInvalidMask(request, codec);
    QByteArray buf;
    BorrowedPhraseTexts texts;
    // Each hit is where Find stops; Find again then goes on from the phrase after it.
    for (std::optional<int> hit = FindPhrase(doc, 0, request, codec); hit;
         hit = FindPhrase(doc, *hit + 1, request, codec)) {
        WritePhrase(buf, doc, *hit, texts);
        FlushWhenFull(buf, out);
    }
    Write(out, buf);
    return 0;
}

int List(const Arguments& a, QIODevice& out, QIODevice& err)
{
    if (a.positional.isEmpty() || a.positional.size() > 2)
        throw UsageError{};
    std::optional<TranslationState> only;
    if (const auto s = a.option("--state")) {
        // An unknown word fails as wrong usage before any file is read.
        if (*s == "missing")
            only = TranslationState::tsMissing;
        else if (*s == "untranslated")
            only = TranslationState::tsUntranslated;
        else if (*s == "translated")
            only = TranslationState::tsTranslated;
        else if (*s == "obsolete")
            only = TranslationState::tsObsolete;
        else if (*s == "needs-review")
            only = TranslationState::tsNeedsReview;
        else
            throw UsageError{};
    }
    PhraseDocument doc;
    LoadDocument(doc, a.positional, err);
    ApplyStoredStates(doc, a, err);
    QByteArray buf;
    BorrowedPhraseTexts texts;
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        // Filters after the stored states are applied, so --state needs-review also matches
        // reviews kept in the database.
        if (only && doc.PhraseState(i) != *only)
            continue;
        WritePhrase(buf, doc, i, texts);
        FlushWhenFull(buf, out);
    }
    Write(out, buf);
    return 0;
}

} // namespace

void SetLayoutOption(PhraseDocument& doc, const Arguments& a)
{
    // --keep-layout is applied first and on its own; --layout, when given, sets the save layout
    // separately.
    doc.SetKeepLayout(a.option("--keep-layout").has_value());
    if (const auto layout = a.option("--layout")) {
        if (*layout == "template")
            doc.SetLayout(SaveLayout::Template);
        else if (*layout == "lines")
            doc.SetLayout(SaveLayout::Lines);
        else if (*layout == "translation")
            doc.SetLayout(SaveLayout::Translation);
        else
            throw UsageError{};
    }
}

// What writing the merge to output would lose that no one was asked about, a line each: the
// window asks before each of these, a command line has no one to ask.
QList<QByteArray> LossesAt(const QByteArray& outputArg, const PhraseDocument& doc,
                           const QByteArray& templateArg, const MergedTranslation& translation)
{
    const FilePath output = Path(outputArg);
    const FileStamp target = StampOf(output);
    // A file that does not exist yet loses nothing.
    if (!target.exists)
        return {};
    const QByteArray shown = output.Display().toLocal8Bit();
    QList<QByteArray> losses;
    // Compared by file stamp rather than by name, so the test does not rest on how the path is
    // spelled.
    if (target.SameFile(doc.TemplateStamp()))
        losses << "quillmar-cli: " + shown + " is the template " +
                      Path(templateArg).Display().toLocal8Bit() +
                      ": writing the merge over it would replace the template's texts with the "
                      "translation's";
    // Applies only when the translation read had a NUL cut and the output is that same file;
    // cut->line is counted from 0, hence the + 1.
    if (translation.cut && target.SameFile(translation.stamp))
        losses << "quillmar-cli: " + shown +
                      " is the translation read, and a NUL byte on its line " +
                      QByteArray::number(translation.cut->line + 1) +
                      " cut it short: writing the merge over it would lose the " +
                      QByteArray::number(translation.cut->bytesAfter) +
                      " bytes from the NUL to its end";
    // The closing line is added only when at least one loss was named.
    if (ReadOnlyFile(output))
        losses << "quillmar-cli: " + shown +
                      " is read-only: writing the merge over it would replace a file kept from "
                      "changes, which the shell's > refuses too";
    if (!losses.isEmpty())
        losses << "quillmar-cli: nothing was written; --force writes " + shown + " all the same";
    return losses;
}

// A translation holding code its original lacks runs that code wherever the merged file is
// read; the merge still writes it, as the editor saves it, but says where it is.
void WarnOfCode(const PhraseDocument& doc, const MergedTranslation& translation, QIODevice& err)
{
    // Only the Code check is turned on, so the other checks never add a warning.
    PhraseCheckSet code;
    code.Insert(PhraseCheck::Code);
    // WarnOfCode is called only with a translation, so the encoding here is always the one
    // detected for it.
    PhraseChecker checker(translation.encoding, code);
    const std::vector<FoundProblem> found = ProblemsByLine(doc, translation.data, checker);
    if (found.empty())
        return;
    QByteArray buf;
    // Lines name the translation that was read, since the problems were located in its bytes, not
    // in the output.
    for (const FoundProblem& f : found)
        buf += "quillmar-cli: warning: " + translation.arg + ':' + QByteArray::number(f.line) +
               ": [" + PhraseCheckName(f.problem.check) + "] " +
               EscapeField(f.problem.message.toUtf8()) + '\n';
    err.write(buf);
}

namespace {

int Merge(const Arguments& a, QIODevice& out, QIODevice& err)
{
    const auto output = a.option("-o");
    // One template, an optional translation, and -o with a value are all required.
    if (a.positional.isEmpty() || a.positional.size() > 2 || !output)
        throw UsageError{};
    if (a.count("-o") > 1)
        throw UsageError{"quillmar-cli: -o is given more than once; merge writes one file"};
    const QByteArray& templateArg = a.positional[0];
    PhraseDocument doc;
    // The template loads first, because merging the translation needs it.
    doc.LoadTemplate(Path(templateArg), Input);
    // Read here rather than by the document: the bytes give the lines the warnings name, the
    // stamp and the NUL what a write over the file would lose.
    MergedTranslation translation;
    if (a.positional.size() == 2) {
        translation.arg = a.positional[1];
        // The stamp is kept so LossesAt can tell whether the output is the translation read.
        translation.data = ReadFileBytes(Path(translation.arg), Input, &translation.stamp);
        RefuseWideEncoding(Path(translation.arg), translation.data);
        // The NUL cut is recorded from the raw bytes, before the merge reads them.
        translation.cut = FindNulCut(translation.data);
        doc.MergeTranslationData(translation.data);
        const DocumentEncoding encoding = DetectEncoding(doc);
        WarnOfMixedEncodings(encoding, templateArg, translation.arg, err);
        translation.encoding = encoding.name;
    }
    SetLayoutOption(doc, a);
    // StreamNamed gives a device for the output names that mean a standard stream and returns null
    // for a file.
    QIODevice* stream = StreamNamed(*output, out, err);
    // A stream never replaces a file on disk, so it skips the loss tests, as --force does.
    if (!stream && !a.option("--force")) {
        const QList<QByteArray> losses = LossesAt(*output, doc, templateArg, translation);
        if (!losses.isEmpty()) {
            err.write(losses.join('\n') + '\n');
            // A refused merge writes nothing and ends with 1.
            return 1;
        }
    }
    // The code warnings come only after the refusal test, so a refused merge prints the losses
    // alone.
    if (!translation.arg.isEmpty())
        WarnOfCode(doc, translation, err);
    if (!stream) {
        // The output becomes the translation path, so SaveTranslation writes there.
        doc.SetTranslationPath(Path(*output));
        doc.SaveTranslation();
        return 0;
    }
    // The file is passed to the stream in pieces as they are produced.
    doc.ProduceTranslationFile([stream](QByteArrayView piece) { Write(*stream, piece); });
    // A buffered stream is written out now, so that a failure is this command's.
    if (auto* file = qobject_cast<QFileDevice*>(stream); file && !file->flush())
        throw Exception(QStringLiteral("Cannot write the output: %1").arg(file->errorString()));
    return 0;
}

} // namespace

QByteArray EscapeField(QByteArrayView text)
{
    // Escapes are written in lowercase hex.
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (char ch : text) {
        // Compared as unsigned, so bytes of 0x80 and above, such as UTF-8 text, pass through
        // unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Other control bytes and DEL become \xHH: ESC (0x1B) gives "\x1b" and 0x7F gives
            // "\x7f".
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

int RunCli(const QList<QByteArray>& args, QIODevice& out, QIODevice& err)
{
    // No arguments at all: usage on err, status 2.
    if (args.isEmpty()) {
        err.write(Usage);
        return 2;
    }
    const QByteArray command = args.first();
    const QList<QByteArray> rest = args.mid(1);
    try {
        // Three spellings are accepted; help goes to out with status 0.
        if (command == "--help" || command == "-h" || command == "help") {
            Write(out, Help);
            Write(out, "\n");
            Write(out, Usage);
            return 0;
        }
        if (command == "--version") {
            // --version takes nothing after it.
            if (!rest.isEmpty())
                throw UsageError{};
            Write(out, "quillmar-cli " QUILLMAR_VERSION_STRING "\n");
            return 0;
        }
        // Tested before the command names, because stats, check and merge with --pack are pack
        // commands.
        if (IsPackCommand(command, rest))
            return RunPackCommand(command, rest, out, err);
        if (command == "parse")
            return Parse(Arguments(rest, {}, {}), out);
        if (command == "stats")
            return Stats(Arguments(rest, {"--format"}, {"--no-state"}), out, err);
        if (command == "check")
            return Check(Arguments(rest, {"--skip", "--format"}, {}), out, err);
        if (command == "list")
            return List(Arguments(rest, {"--state"}, {"--no-state"}), out, err);
        if (command == "merge")
            return Merge(Arguments(rest, {"-o", "--layout"}, {"--keep-layout", "--force"}), out,
                         err);
        if (command == "tm")
            return RunTmCommand(rest, out, err);
        if (command == "export")
            return RunExport(rest, out, err);
        if (command == "import")
            return RunImport(rest, out, err);
        if (command == "find")
            return Find(Arguments(rest, {"--in", "--encoding"}, {"--case-sensitive", "--literal"}),
                        out, err);
        // A command no branch names.
        throw UsageError{};
    } catch (const UsageError& e) {
        // A UsageError with its own message prints that message alone, without the usage text.
        err.write(e.message.isEmpty() ? QByteArray(Usage) : e.message + '\n');
        return 2;
    } catch (const Exception& e) {
        // Any other Exception is a file error with status 1.
        err.write(e.Message().toLocal8Bit() + '\n');
        return 1;
    } catch (const std::bad_alloc&) {
        // A failed allocation also ends in 1, with the out-of-memory message.
        err.write(QByteArray(strings::OutOfMemory) + '\n');
        return 1;
    }
}
