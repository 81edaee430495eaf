#include "exchangecommands.h"
#include "cliarguments.h"

#include "errors.h"
#include "fileio.h"
#include "languagecode.h"
#include "phrasedatabase.h"
#include "phrasedocument.h"
#include "phraseexchange.h"
#include "phrasereviews.h"
#include "pofile.h"
#include "quillmar_version.h"
#include "textcodec.h"
#include "xlifffile.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QLocale>

namespace {

enum class Format { Po, Xliff };

FilePath Path(const QByteArray& arg)
{
    return FilePath::FromNative(arg);
}

QByteArray Shown(const QByteArray& arg)
{
    return Path(arg).Display().toLocal8Bit();
}

// A command line may read from a pipe, as the other subcommands do.
constexpr ReadOptions Input{.allowStreams = true};

// The format --format names, else the one the file's name ends in.
std::optional<Format> NamedFormat(const Arguments& a, const QByteArray& name)
{
    if (const auto format = a.option("--format")) {
        if (*format == "po")
            return Format::Po;
        if (*format == "xliff")
            return Format::Xliff;
        throw UsageError{};
    }
    const QByteArray lower = name.toLower();
    if (lower.endsWith(".po") || lower.endsWith(".pot"))
        return Format::Po;
    if (lower.endsWith(".xlf") || lower.endsWith(".xliff"))
        return Format::Xliff;
    return std::nullopt;
}

// The template and the translation read into doc, their texts shown in the encoding the window
// would detect; returns that encoding's codec. A translation in another encoding than its
// template gets the window's warning.
TextCodec LoadPair(PhraseDocument& doc, const Arguments& a, QIODevice& err)
{
    doc.LoadTemplate(Path(a.positional[0]), Input);
    doc.LoadTranslation(Path(a.positional[1]), Input);
    const DocumentEncoding encoding = doc.DetectEncoding(QLocale::system());
    doc.SetTextEncoding(TextCodec(encoding.name).LeadBytes());
    if (encoding.mismatch)
        err.write("quillmar-cli: warning: " +
                  EncodingMismatchText(encoding, Path(a.positional[0]).Display(),
                                       Path(a.positional[1]).Display())
                      .toLocal8Bit() +
                  '\n');
    return TextCodec(encoding.name);
}

// The phrase database that keeps the states the translator set, when it exists and --no-state
// is not given: never created here, as the window is the one that keeps states first. One that
// cannot be read leaves the states to the texts, with a warning, and is not written.
std::unique_ptr<PhraseDatabase> OpenStates(const Arguments& a, const PhraseDocument& doc,
                                           PhraseReviews& reviews, QIODevice& err)
{
    if (a.option("--no-state") || !QFile::exists(PhraseDatabase::DefaultPath()))
        return nullptr;
    auto database = std::make_unique<PhraseDatabase>();
    if (!database->Open(PhraseDatabase::DefaultPath()) ||
        !database->LoadStates(doc.TranslationPath().Display(), reviews)) {
        err.write("quillmar-cli: warning: " + database->ErrorString().toLocal8Bit() +
                  " The states are those the texts give.\n");
        return nullptr;
    }
    return database;
}

ExchangeHeader HeaderFor(const PhraseDocument& doc, const Arguments& a)
{
    ExchangeHeader header;
    header.templateName = Path(a.positional[0]).Display();
    header.translationName = Path(a.positional[1]).Display();
    header.sourceLanguage = LanguageFromPath(header.templateName);
    header.targetLanguage = LanguageFromPath(header.translationName);
    const std::optional<FileStamp> stamp = doc.TranslationStamp();
    header.revised = stamp && stamp->modifiedNs > 0
                         ? QDateTime::fromMSecsSinceEpoch(stamp->modifiedNs / 1000000, Qt::UTC)
                         : QDateTime::currentDateTimeUtc();
    header.generator = QStringLiteral("quillmar-cli " QUILLMAR_VERSION_STRING);
    return header;
}

// Writes bytes to a stream the output names, checked through to its buffer.
void WriteToStream(QIODevice& stream, QByteArrayView bytes)
{
    Write(stream, bytes);
    if (auto* file = qobject_cast<QFileDevice*>(&stream); file && !file->flush())
        throw Exception(QStringLiteral("Cannot write the output: %1").arg(file->errorString()));
}

// What writing the import to output would lose that no one was asked about, a line each, as
// merge refuses it: the template, a translation a NUL cut short, a read-only file.
QList<QByteArray> LossesAt(const QByteArray& outputArg, const PhraseDocument& doc,
                           const QByteArray& templateArg)
{
    const FilePath output = Path(outputArg);
    const FileStamp target = StampOf(output);
    if (!target.exists)
        return {};
    const QByteArray shown = Shown(outputArg);
    QList<QByteArray> losses;
    if (target.SameFile(doc.TemplateStamp()))
        losses << "quillmar-cli: " + shown + " is the template " + Shown(templateArg) +
                      ": writing the import over it would replace the template's texts with the "
                      "translation's";
    const std::optional<FileStamp> read = doc.TranslationStamp();
    if (const std::optional<NulCut> cut = doc.TranslationNulCut();
        cut && read && target.SameFile(*read))
        losses << "quillmar-cli: " + shown +
                      " is the translation read, and a NUL byte on its line " +
                      QByteArray::number(cut->line + 1) +
                      " cut it short: writing the import over it would lose the " +
                      QByteArray::number(cut->bytesAfter) + " bytes from the NUL to its end";
    if (ReadOnlyFile(output))
        losses << "quillmar-cli: " + shown +
                      " is read-only: writing the import over it would replace a file kept from "
                      "changes, which the shell's > refuses too";
    if (!losses.isEmpty())
        losses << "quillmar-cli: nothing was written; --force writes " + shown + " all the same";
    return losses;
}

void SetLayout(PhraseDocument& doc, const Arguments& a)
{
    const auto layout = a.option("--layout");
    if (!layout || *layout == "template")
        doc.SetLayout(SaveLayout::Template);
    else if (*layout == "lines")
        doc.SetLayout(SaveLayout::Lines);
    else if (*layout == "translation")
        doc.SetLayout(SaveLayout::Translation);
    else
        throw UsageError{};
}

// The units of an exchange file; its format is --format's, else its first character tells:
// an XML document begins with "<", a PO file never does.
QList<ExchangeUnit> ReadUnits(const Arguments& a, const QByteArray& fileArg)
{
    const QByteArray data = ReadFileBytes(Path(fileArg), Input);
    std::optional<Format> format = a.option("--format") ? NamedFormat(a, fileArg) : std::nullopt;
    if (!format) {
        QByteArrayView start(data);
        if (start.startsWith("\xEF\xBB\xBF"))
            start = start.sliced(3);
        start = start.trimmed();
        format = start.startsWith('<') ? Format::Xliff : Format::Po;
    }
    try {
        return format == Format::Po ? ReadPo(data) : ReadXliff(data);
    } catch (const EExchangeReadError& e) {
        throw Exception(Path(fileArg).Display() + u':' + QString::number(e.Line()) +
                        QStringLiteral(": ") + e.Message());
    }
}

QByteArray Count(qsizetype n, const char* one, const char* many)
{
    return QByteArray::number(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

int RunExport(const QList<QByteArray>& args, QIODevice& out, QIODevice& err)
{
    const Arguments a(args, {"-o", "--format"}, {"--no-state"});
    const auto output = a.option("-o");
    if (a.positional.size() != 2 || !output)
        throw UsageError{};
    if (a.count("-o") > 1)
        throw UsageError{"quillmar-cli: -o is given more than once; export writes one file"};
    const std::optional<Format> format = NamedFormat(a, *output);
    if (!format)
        throw UsageError{"quillmar-cli: " + Shown(*output) +
                         " names no format (.po, .xlf or .xliff): give --format po or xliff"};
    PhraseDocument doc;
    const TextCodec codec = LoadPair(doc, a, err);
    PhraseReviews reviews;
    if (OpenStates(a, doc, reviews, err))
        ApplyPhraseReviews(doc, reviews);
    const QList<ExchangeUnit> units = ExportUnits(doc, codec);
    const ExchangeHeader header = HeaderFor(doc, a);
    const QByteArray bytes =
        format == Format::Po ? WritePo(header, units) : WriteXliff(header, units);
    if (QIODevice* stream = StreamNamed(*output, out, err)) {
        WriteToStream(*stream, bytes);
        return 0;
    }
    // The export is no PHP: written over either file of the pair, it would take its place.
    const FileStamp target = StampOf(Path(*output));
    const std::optional<FileStamp> translation = doc.TranslationStamp();
    if (target.SameFile(doc.TemplateStamp()) || (translation && target.SameFile(*translation)))
        throw Exception(QStringLiteral("quillmar-cli: %1 is a file of the pair exported; nothing "
                                       "was written")
                            .arg(Path(*output).Display()));
    WriteFileSafely(Path(*output), bytes);
    return 0;
}

int RunImport(const QList<QByteArray>& args, QIODevice& out, QIODevice& err)
{
    const Arguments a(args, {"-o", "--format", "--layout"}, {"--no-state", "--force"});
    if (a.positional.size() != 3)
        throw UsageError{};
    if (a.count("-o") > 1)
        throw UsageError{"quillmar-cli: -o is given more than once; import writes one file"};
    if (a.option("--format"))
        NamedFormat(a, {}); // a value it does not take is wrong usage before any file is read
    const QByteArray& templateArg = a.positional[0];
    const QByteArray& translationArg = a.positional[1];
    const QByteArray& fileArg = a.positional[2];
    const QByteArray output = a.option("-o").value_or(translationArg);
    PhraseDocument doc;
    SetLayout(doc, a);
    const TextCodec codec = LoadPair(doc, a, err);
    const QList<ExchangeUnit> units = ReadUnits(a, fileArg);
    PhraseReviews reviews;
    const std::unique_ptr<PhraseDatabase> database = OpenStates(a, doc, reviews, err);
    if (database)
        ApplyPhraseReviews(doc, reviews);

    const ImportReport report = ImportUnits(doc, codec, units);
    QByteArray messages;
    for (const ImportMessage& m : report.messages)
        messages += QByteArray(m.refused ? "quillmar-cli: error: " : "quillmar-cli: warning: ") +
                    Shown(fileArg) + ':' + QByteArray::number(m.line) + ": " +
                    m.text.toLocal8Bit() + '\n';
    err.write(messages);

    // The file is written when a translation changed, or when it goes somewhere else than the
    // translation read; otherwise it stays as it is, byte for byte.
    QIODevice* stream = StreamNamed(output, out, err);
    const std::optional<FileStamp> read = doc.TranslationStamp();
    const bool sameFile =
        !stream && (output == translationArg || (read && StampOf(Path(output)).SameFile(*read)));
    const bool write = report.changed > 0 || !sameFile;
    if (write && !stream && !a.option("--force")) {
        const QList<QByteArray> losses = LossesAt(output, doc, templateArg);
        if (!losses.isEmpty()) {
            err.write(losses.join('\n') + '\n');
            return 1;
        }
    }
    if (write && stream) {
        QByteArray bytes = doc.BuildTranslationFile();
        WriteToStream(*stream, bytes);
    } else if (write) {
        doc.SetTranslationPath(Path(output));
        doc.SaveTranslation();
    }

    // The states go with the file written, as the window keeps them after a save.
    const bool statesChanged = write || report.stateChanges > 0;
    if (database && !stream && statesChanged &&
        !database->SaveStates(Path(output).Display(), CollectPhraseReviews(doc)))
        err.write("quillmar-cli: warning: the states were not kept: " +
                  database->ErrorString().toLocal8Bit() + '\n');
    if (!a.option("--no-state") && !stream && !QFile::exists(PhraseDatabase::DefaultPath()) &&
        (report.stateChanges > 0 || doc.Statistics().needsReview > 0))
        err.write("quillmar-cli: warning: the phrase database " +
                  QFile::encodeName(PhraseDatabase::DefaultPath()) +
                  " does not exist, so the states (needs review) are not kept; the window makes "
                  "it when it first keeps one\n");

    QByteArray summary = Shown(output) + ": ";
    if (report.changed > 0)
        summary += Count(report.changed, "translation", "translations") + " imported from " +
                   Shown(fileArg);
    else if (write)
        summary += "no translation changed; written as the pair stands";
    else
        summary += "no translation changed; the file is left as it was";
    if (report.stateChanges > 0)
        summary += ", " + Count(report.stateChanges, "state", "states") + " changed";
    if (report.refused > 0)
        summary += ", " + Count(report.refused, "unit", "units") + " refused";
    Write(stream == &out ? err : out, summary + '\n');
    return report.refused > 0 ? 1 : 0;
}
