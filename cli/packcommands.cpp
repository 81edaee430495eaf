/*
 * Runs stats, check and merge over a whole language pack rather than one pair. ReadPackRequest
 * turns --pack and --lang into the pack's files and a language code. Each command then walks
 * request.pack.files in order and handles each PackFile by its state, reusing the pair commands'
 * helpers from paircommands.h. A failure in one file is caught and recorded in that file's text
 * line or JSON object, and the loop goes on. Output is gathered in full and written at the end,
 * either as text or as one indented JSON report with pack, language, files and, for stats and
 * merge, totals. Only stats reads the phrase database, through one StoredStates shared by every
 * file of the loop.
 */
#include "packcommands.h"
#include "cliarguments.h"
#include "paircommands.h"

#include "encodingdetect.h"
#include "errors.h"
#include "fileio.h"
#include "languagepack.h"
#include "phrasedatabase.h"
#include "phrasedocument.h"
#include "phrasereviews.h"
#include "stringtable.h"
#include "textcodec.h"

#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <memory>
#include <new>

namespace {

// The files of a pack are named as they stand below its folder, as a project's own files are.
QString Shown(const FilePath& relative)
{
    return relative.Display();
}

QByteArray ShownBytes(const FilePath& relative)
{
    // Local 8-bit bytes, because the table, the merge lines and the error messages are all built
    // as QByteArray.
    return relative.Display().toLocal8Bit();
}

// The folder, the language and the files of a pack, from --pack and --lang; every way the
// command line can be wrong is told before any file is read.
struct PackRequest
{
    LanguagePack pack;
    QString languageCode;
};

// The checks run in a fixed order: no file names, no repeated --pack or --lang, --lang present,
// --lang names a language, that language is not English, and only then is the folder searched. So
// every command-line mistake is reported before the disk is touched.
PackRequest ReadPackRequest(const QByteArray& command, const Arguments& a)
{
    if (!a.positional.isEmpty())
        throw UsageError{"quillmar-cli: " + command +
                         " --pack takes no file names: it finds the templates and their "
                         "translations under the folder"};
    if (a.count("--pack") > 1 || a.count("--lang") > 1)
        throw UsageError{"quillmar-cli: " + command + " --pack takes one folder and one language"};
    const std::optional<QByteArray> lang = a.option("--lang");
    if (!lang)
        throw UsageError{"quillmar-cli: " + command +
                         " --pack needs --lang LANG, the language of the translations (a name "
                         "or a code: french, fr, fr_FR)"};
    const QLocale::Language language = LanguageNamed(*lang);
    if (language == QLocale::AnyLanguage)
        throw UsageError{"quillmar-cli: " + *lang +
                         " names no language; --lang takes its English name or its code "
                         "(french, fr, fr_FR)"};
    if (language == QLocale::English)
        throw UsageError{"quillmar-cli: the templates are the English files; --lang names the "
                         "language of their translations"};
    const FilePath root = FilePath::FromNative(*a.option("--pack"));
    // The two-letter ISO 639-1 code is preferred (French gives "fr"). When a language has none, it
    // falls back to the default code QLocale gives.
    PackRequest request{FindLanguagePack(root, language),
                        QLocale::languageToCode(language, QLocale::ISO639Part1)};
    if (request.languageCode.isEmpty())
        request.languageCode = QLocale::languageToCode(language);
    // A folder with no English template is a usage error, not a per-file failure, so no command
    // runs over an empty pack.
    if (request.pack.files.empty())
        throw UsageError{"quillmar-cli: " + root.Display().toLocal8Bit() +
                         " holds no English language file (a .php or .inc file whose path names "
                         "English: english.php, lang-en.php, language/en/main.php)"};
    return request;
}

// Why a pack's file has no one translation to read: several files could be it.
QString AmbiguityText(const PackFile& f)
{
    // Lists every candidate by its path below the pack's folder, e.g. "several files could be the
    // translation of en/main.php: fr/main.php, fr/old.php; keep one".
    QStringList names;
    for (const FilePath& c : f.candidates)
        names << Shown(c);
    return QStringLiteral("several files could be the translation of %1: %2; keep one")
        .arg(Shown(f.templateFile), names.join(QStringLiteral(", ")));
}

// The "?" after the switch is reached only for a value outside the four enumerators.
const char* PackStateName(PackFileState state)
{
    switch (state) {
    case PackFileState::Translated:
        return "translated";
    case PackFileState::Ambiguous:
        return "ambiguous";
    case PackFileState::NotStarted:
        return "not started";
    case PackFileState::TemplateMissing:
        return "template missing";
    }
    return "?";
}

// A file of the pack in a JSON report: the translation, its template and what the pack found.
QJsonObject JsonFile(const PackFile& f)
{
    // The "template" key is left out when templateFile is empty, so a consumer must treat it as
    // optional.
    QJsonObject file{{QStringLiteral("file"), Shown(f.translationFile)},
                     {QStringLiteral("state"), QLatin1String(PackStateName(f.state))}};
    if (!f.templateFile.IsEmpty())
        file.insert(QStringLiteral("template"), Shown(f.templateFile));
    return file;
}

// Writes nothing unless the detected encodings of the template and the translation disagree.
void WarnOfMixedEncodings(const DocumentEncoding& encoding, const PackFile& f, QIODevice& err)
{
    if (encoding.mismatch)
        err.write("quillmar-cli: warning: " +
                  EncodingMismatchText(encoding, Shown(f.templateFile), Shown(f.translationFile))
                      .toLocal8Bit() +
                  '\n');
}

// The states the translator set in the window, as stats of a pair applies them: the phrase
// database is opened once for the pack, never created, and one that cannot be read leaves the
// states to the texts with one warning.
class StoredStates
{
public:
    // No database is opened when --no-state is given or when no file exists at the default path. A
    // failed Open warns and drops the database, so the texts alone give the states.
    StoredStates(const Arguments& a, QIODevice& err)
    {
        const QString path = PhraseDatabase::DefaultPath();
        if (a.option("--no-state") || !QFile::exists(path))
            return;
        m_database = std::make_unique<PhraseDatabase>();
        if (!m_database->Open(path)) {
            Warn(err);
            m_database.reset();
        }
    }
    // Reviews are looked up by the translation's displayed path. A failed load warns once and
    // resets m_database, so later files skip the database, and the run prints at most one warning
    // from here or the constructor.
    void ApplyTo(PhraseDocument& doc, QIODevice& err)
    {
        if (!m_database)
            return;
        PhraseReviews reviews;
        if (!m_database->LoadStates(doc.TranslationPath().Display(), reviews)) {
            Warn(err);
            m_database.reset();
            return;
        }
        ApplyPhraseReviews(doc, reviews);
    }

private:
    // Must run before m_database.reset(), since it reads the database's ErrorString.
    void Warn(QIODevice& err)
    {
        err.write("quillmar-cli: warning: " + m_database->ErrorString().toLocal8Bit() +
                  " The states are those the texts give.\n");
    }
    std::unique_ptr<PhraseDatabase> m_database;
};

// The counts stats shows, in its columns' order.
struct Column
{
    // The member pointer lets the per-file counts, the running totals, the text cells and the JSON
    // keys all come from this one table, in this order.
    const char* text; // the text format's heading
    const char* json; // the JSON format's name
    int PhraseStatistics::*count;
};
constexpr Column Columns[] = {
    {"phrases", "phrases", &PhraseStatistics::phrases},
    {"translated", "translated", &PhraseStatistics::translated},
    {"untranslated", "untranslated", &PhraseStatistics::untranslated},
    {"missing", "missing", &PhraseStatistics::missing},
    {"needs-review", "needsReview", &PhraseStatistics::needsReview},
    {"obsolete", "obsolete", &PhraseStatistics::obsolete},
};

// A line of the text table: each count under its heading, then the file's name last, as it
// may be of any length.
QByteArray TableLine(const QList<QByteArray>& cells, const QByteArray& name)
{
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Each cell is right-justified to its heading's length, but never narrower than 7. Under
        // "translated" (10 wide), a count of 42 becomes eight spaces, "42", then two spaces. cells
        // must have no more entries than Columns, since each cell finds its width by index.
        const auto width = qsizetype(qstrlen(Columns[i].text));
        line += cells[i].rightJustified(std::max<qsizetype>(width, 7)) + "  ";
    }
    return line + name + '\n';
}

QByteArray CountsLine(const PhraseStatistics& stats, const QByteArray& name)
{
    QList<QByteArray> cells;
    for (const Column& c : Columns)
        cells << QByteArray::number(stats.*c.count);
    return TableLine(cells, name);
}

void AddCounts(QJsonObject& object, const PhraseStatistics& stats)
{
    for (const Column& c : Columns)
        object.insert(QLatin1String(c.json), stats.*c.count);
}

// The counts of one file of the pack, as stats of the pair counts them. A translation whose
// template is gone counts its phrases as obsolete, as they would be beside any template.
PhraseStatistics FileStatistics(const LanguagePack& pack, const PackFile& f, StoredStates& states,
                                QIODevice& err)
{
    // Every state ends in a PhraseStatistics, except Ambiguous, which throws so PackStats records
    // the file as failed.
    PhraseDocument doc;
    switch (f.state) {
    case PackFileState::Translated: {
        doc.LoadTemplate(pack.PathOf(f.templateFile));
        doc.LoadTranslation(pack.PathOf(f.translationFile));
        const DocumentEncoding encoding = doc.DetectEncoding(QLocale::system());
        // The detected encoding's lead bytes are set before the states are applied, so counts
        // follow the encoding the pair's stats would use.
        doc.SetTextEncoding(TextCodec(encoding.name).LeadBytes());
        WarnOfMixedEncodings(encoding, f, err);
        states.ApplyTo(doc, err);
        break;
    }
    case PackFileState::NotStarted:
        doc.LoadTemplate(pack.PathOf(f.templateFile));
        // Merging empty translation data beside the template leaves every template phrase
        // untranslated, and so counted as missing.
        doc.MergeTranslationData({}); // every phrase is missing
        break;
    case PackFileState::TemplateMissing: {
        const FilePath path = pack.PathOf(f.translationFile);
        QByteArray data = ReadFileBytes(path);
        RefuseWideEncoding(path, data);
        // A template holding only the PHP opening tag defines no phrases, so everything the
        // orphaned translation holds is merged as obsolete.
        doc.LoadTemplateData(QByteArray("<?php\n"));
        doc.MergeTranslationData(std::move(data));
        break;
    }
    case PackFileState::Ambiguous:
        throw Exception(AmbiguityText(f));
    }
    return doc.Statistics();
}

int PackStats(const Arguments& a, QIODevice& out, QIODevice& err)
{
    const bool json = JsonFormat(a);
    const PackRequest request = ReadPackRequest("stats", a);
    StoredStates states(a, err);
    PhraseStatistics total;
    int notStarted = 0;
    int failed = 0;
    QJsonArray files;
    QList<QByteArray> headings;
    for (const Column& c : Columns)
        headings << c.text;
    // The heading row goes through TableLine too, so headings and counts share the same widths.
    QByteArray table = TableLine(headings, "file");
    for (const PackFile& f : request.pack.files) {
        QJsonObject file = JsonFile(f);
        const QByteArray name = ShownBytes(f.translationFile);
        try {
            // Totals and the not-started count grow only when FileStatistics returns. A failed
            // file adds nothing to them but still counts in "files".
            const PhraseStatistics stats = FileStatistics(request.pack, f, states, err);
            for (const Column& c : Columns)
                total.*c.count += stats.*c.count;
            // The comparison's bool adds 0 or 1.
            notStarted += f.state == PackFileState::NotStarted;
            AddCounts(file, stats);
            table += CountsLine(stats, f.state == PackFileState::Translated
                                           ? name
                                           : name + " (" + PackStateName(f.state) + ')');
        } catch (const Exception& e) {
            ++failed;
            file.insert(QStringLiteral("state"), QStringLiteral("failed"));
            file.insert(QStringLiteral("error"), e.Message());
            // A failed file gets one "-" per column, so the table keeps its shape, plus its
            // message on err.
            table += TableLine(QList<QByteArray>(std::size(Columns), "-"), name + " (failed)");
            err.write(name + ": " + e.Message().toLocal8Bit() + '\n');
        }
        files.append(file);
    }
    if (json) {
        QJsonObject totals{{QStringLiteral("files"), qint64(request.pack.files.size())},
                           {QStringLiteral("notStarted"), notStarted},
                           {QStringLiteral("failed"), failed}};
        AddCounts(totals, total);
        const QJsonObject report{{QStringLiteral("pack"), request.pack.root.Display()},
                                 {QStringLiteral("language"), request.languageCode},
                                 {QStringLiteral("files"), files},
                                 {QStringLiteral("total"), totals}};
        Write(out, QJsonDocument(report).toJson(QJsonDocument::Indented));
    } else {
        Write(out, table + CountsLine(total, "total"));
    }
    // One failed file makes the status 1, even though the other files' counts were written.
    return failed > 0 ? 1 : 0;
}

// The report of one file of the pack, checked as check checks a pair, named by its path below
// the pack's folder; a template that cannot be read is that file's error.
FileReport CheckPackFile(const LanguagePack& pack, const PackFile& f, PhraseCheckSet enabled,
                         bool json, QIODevice& err)
{
    FileReport report;
    report.file = f.translationFile.Native();
    try {
        if (f.state == PackFileState::Ambiguous)
            throw Exception(AmbiguityText(f));
        const FilePath templatePath = pack.PathOf(f.templateFile);
        // The template is read here, not in CheckFile, so a read error or a refused encoding is
        // thrown and becomes report.error.
        const QByteArray templateData = ReadFileBytes(templatePath);
        RefuseWideEncoding(templatePath, templateData);
        report = CheckFile(templatePath.Native(), templateData,
                           pack.PathOf(f.translationFile).Native(), enabled, json, err);
    } catch (const Exception& e) {
        report.error = e.Message();
    }
    // Set again because CheckFile's report replaces the first one and names the file by the full
    // path it was given. The pack shows the path below its folder instead.
    report.file = f.translationFile.Native();
    return report;
}

// Status 1 means problems found, so a file that cannot be read ends in 2, as check of pairs.
int PackCheck(const Arguments& a, QIODevice& out, QIODevice& err)
{
    // Files are handled one at a time. Problem lines go to out at once, while the summary lines
    // build up and go to err after the JSON report. In JSON mode only the not-checked lines reach
    // summaries, because checked files continue before SummaryLine.
    const bool json = JsonFormat(a);
    const PhraseCheckSet enabled = EnabledChecks(a);
    const PackRequest request = ReadPackRequest("check", a);
    bool unreadable = false;
    bool problems = false;
    QJsonArray files;
    QByteArray summaries;
    for (const PackFile& f : request.pack.files) {
        // A translation not started has nothing to check yet; one whose template is gone has
        // nothing to be checked against.
        if (f.state == PackFileState::NotStarted || f.state == PackFileState::TemplateMissing) {
            summaries += ShownBytes(f.translationFile) + ": " + PackStateName(f.state) + '\n';
            if (json)
                files.append(JsonFile(f));
            continue;
        }
        const FileReport r = CheckPackFile(request.pack, f, enabled, json, err);
        // An unreadable file's error goes to err at once. It still counts toward JSON output and
        // toward status 2.
        if (!r.error.isEmpty()) {
            unreadable = true;
            err.write(ShownBytes(f.translationFile) + ": " + r.error.toLocal8Bit() + '\n');
        }
        problems |= !r.problems.empty();
        if (json) {
            // JsonReport's own "file" entry is overwritten with the path below the pack's folder,
            // and the pack state and template are added.
            QJsonObject file = JsonReport(r, enabled);
            file.insert(QStringLiteral("file"), Shown(f.translationFile));
            file.insert(QStringLiteral("state"), QLatin1String(PackStateName(f.state)));
            if (!f.templateFile.IsEmpty())
                file.insert(QStringLiteral("template"), Shown(f.templateFile));
            files.append(file);
            continue;
        }
        WriteProblemLines(r, out);
        if (r.error.isEmpty())
            summaries += SummaryLine(r);
    }
    if (json) {
        const QJsonObject report{{QStringLiteral("pack"), request.pack.root.Display()},
                                 {QStringLiteral("language"), request.languageCode},
                                 {QStringLiteral("files"), files}};
        Write(out, QJsonDocument(report).toJson(QJsonDocument::Indented));
    }
    err.write(summaries);
    // An unreadable file outranks found problems: a run with both returns 2.
    return unreadable ? 2 : problems ? 1 : 0;
}

// The values index PackMerge's counts array, so the enum must keep exactly five values numbered
// from 0.
enum class MergeResult { Created, Written, Unchanged, Skipped, Failed };

const char* MergeResultName(MergeResult r)
{
    switch (r) {
    case MergeResult::Created:
        return "created";
    case MergeResult::Written:
        return "written";
    case MergeResult::Unchanged:
        return "unchanged";
    case MergeResult::Skipped:
        return "skipped";
    case MergeResult::Failed:
        return "failed";
    }
    return "?";
}

// Merges one translation of the pack with its template where it stands, as merge -o over the
// translation does, refusing what merge refuses unless force; a translation not started is
// made from its template, its folder too. *reason says why a file failed or was skipped.
MergeResult MergePackFile(const LanguagePack& pack, const PackFile& f, const Arguments& a,
                          QString* reason, QIODevice& err)
{
    // A translation without a template is counted as skipped rather than failed, so it does not
    // change the exit status.
    if (f.state == PackFileState::TemplateMissing) {
        *reason = QStringLiteral("its template is gone; the file is left as it is");
        return MergeResult::Skipped;
    }
    if (f.state == PackFileState::Ambiguous)
        throw Exception(AmbiguityText(f));
    const FilePath templatePath = pack.PathOf(f.templateFile);
    const FilePath output = pack.PathOf(f.translationFile);
    PhraseDocument doc;
    doc.LoadTemplate(templatePath);
    SetLayoutOption(doc, a);
    doc.SetTranslationPath(output);
    // A new translation is the template saved at the translation's path, after its folders are
    // made. No existing file is read or compared.
    if (f.state == PackFileState::NotStarted) {
        pack.MakeFoldersOf(f.translationFile);
        doc.SaveTranslation();
        return MergeResult::Created;
    }
    MergedTranslation translation;
    translation.arg = f.translationFile.Native();
    // The stamp taken at read time and the NUL cut position go to LossesAt and WarnOfCode with the
    // data, as merge of a pair gives them.
    translation.data = ReadFileBytes(output, {}, &translation.stamp);
    RefuseWideEncoding(output, translation.data);
    translation.cut = FindNulCut(translation.data);
    doc.MergeTranslationData(translation.data);
    const DocumentEncoding encoding = doc.DetectEncoding(QLocale::system());
    WarnOfMixedEncodings(encoding, f, err);
    translation.encoding = encoding.name;
    // A translation already up to date is not rewritten: its stamp, and a read-only one, stay.
    if (doc.BuildTranslationFile() == translation.data)
        return MergeResult::Unchanged;
    if (!a.option("--force")) {
        QList<QByteArray> losses =
            LossesAt(output.Native(), doc, templatePath.Native(), translation);
        if (!losses.isEmpty()) {
            // The program prefix is stripped so each loss fits after "FILE: failed: ". For
            // example, "quillmar-cli: X would be lost" becomes "X would be lost", and the lines
            // are joined with "; ".
            for (QByteArray& line : losses)
                if (line.startsWith("quillmar-cli: "))
                    line.remove(0, qstrlen("quillmar-cli: "));
            *reason = QString::fromLocal8Bit(losses.join("; "));
            return MergeResult::Failed;
        }
    }
    // Code warnings are given only for files that will actually be written, after the loss check
    // has passed or --force skipped it.
    WarnOfCode(doc, translation, err);
    doc.SaveTranslation();
    return MergeResult::Written;
}

int PackMerge(const Arguments& a, QIODevice& out, QIODevice& err)
{
    const bool json = JsonFormat(a);
    // "-o" is accepted as an option only so it can be refused with this message, since each
    // translation is written over itself.
    if (a.option("-o"))
        throw UsageError{"quillmar-cli: merge --pack writes every translation where it stands; "
                         "-o names the output of one pair"};
    // Applying --layout to a throwaway document makes a bad value throw before the loop, rather
    // than once per file after some files are written.
    PhraseDocument layoutProbe; // --layout is refused before any file is written
    SetLayoutOption(layoutProbe, a);
    const PackRequest request = ReadPackRequest("merge", a);
    // One counter per MergeResult, indexed by its numeric value.
    std::array<int, 5> counts{};
    QJsonArray files;
    QByteArray lines;
    for (const PackFile& f : request.pack.files) {
        QString reason;
        MergeResult result;
        try {
            // Each branch sets result: an Exception marks the file Failed with its message, and
            // the loop goes on to the next file.
            result = MergePackFile(request.pack, f, a, &reason, err);
        } catch (const Exception& e) {
            result = MergeResult::Failed;
            reason = e.Message();
        }
        ++counts[size_t(result)];
        QJsonObject file = JsonFile(f);
        file.insert(QStringLiteral("result"), QLatin1String(MergeResultName(result)));
        if (!reason.isEmpty())
            file.insert(QStringLiteral("reason"), reason);
        files.append(file);
        QByteArray line = ShownBytes(f.translationFile) + ": " + MergeResultName(result);
        if (!reason.isEmpty())
            line += ": " + reason.toLocal8Bit();
        lines += line + '\n';
    }
    if (json) {
        QJsonObject totals;
        for (const MergeResult r :
             {MergeResult::Created, MergeResult::Written, MergeResult::Unchanged,
              MergeResult::Skipped, MergeResult::Failed})
            totals.insert(QLatin1String(MergeResultName(r)), counts[size_t(r)]);
        const QJsonObject report{{QStringLiteral("pack"), request.pack.root.Display()},
                                 {QStringLiteral("language"), request.languageCode},
                                 {QStringLiteral("files"), files},
                                 {QStringLiteral("total"), totals}};
        Write(out, QJsonDocument(report).toJson(QJsonDocument::Indented));
    } else {
        Write(out, lines);
    }
    // Only failures set status 1. Skipped and unchanged files leave it at 0.
    return counts[size_t(MergeResult::Failed)] > 0 ? 1 : 0;
}

} // namespace

// The scan stops at "--", since what follows is taken as file names: "stats -- --pack" is a pair
// command.
bool IsPackCommand(const QByteArray& command, const QList<QByteArray>& args)
{
    if (command != "stats" && command != "check" && command != "merge")
        return false;
    for (const QByteArray& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--pack")
            return true;
    }
    return false;
}

// Each command gets its own value options and flags. Merge accepts "-o" and "--layout" only for
// PackMerge to check them.
int RunPackCommand(const QByteArray& command, const QList<QByteArray>& args, QIODevice& out,
                   QIODevice& err)
{
    if (command == "stats")
        return PackStats(Arguments(args, {"--pack", "--lang", "--format"}, {"--no-state"}), out,
                         err);
    if (command == "check") {
        // Check catches Exception and out of memory itself, so a failure surfaces as check's
        // status 2 rather than the generic report the other commands leave to RunCli.
        try {
            return PackCheck(Arguments(args, {"--pack", "--lang", "--skip", "--format"}, {}), out,
                             err);
        } catch (const Exception& e) {
            // A folder that cannot be read is check's status 2, not its "problems found".
            err.write(e.Message().toLocal8Bit() + '\n');
        } catch (const std::bad_alloc&) {
            err.write(QByteArray(strings::OutOfMemory) + '\n');
        }
        return 2;
    }
    return PackMerge(Arguments(args, {"--pack", "--lang", "--format", "--layout", "-o"},
                               {"--keep-layout", "--force"}),
                     out, err);
}
