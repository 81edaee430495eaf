/*
 * Runs the "tm" subcommands over the translation memory kept in the phrase database: importing a
 * TMX file into it, exporting it as TMX to a file or the standard output, and listing segment
 * counts per language pair. RunTmCommand picks the subcommand, builds its TmArguments and turns
 * errors into exit statuses: 2 with the usage text for usage errors, 1 for Exception or out of
 * memory. Export to a file goes through WriteFileSafely, with SinkDevice adapting its sink to the
 * QIODevice the TMX writer expects.
 */
#include "tmcommands.h"
#include "cliarguments.h"

#include "errors.h"
#include "fileio.h"
#include "phrasedatabase.h"
#include "tmx.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <exception>
#include <new>
#include <optional>

namespace {

// Written to out for an explicit help request, and to err after any usage error.
constexpr char TmUsage[] =
    "usage: quillmar-cli tm import FILE.tmx\n"
    "       quillmar-cli tm export FILE.tmx [--source LANG] [--target LANG]\n"
    "       quillmar-cli tm stats\n"
    "\n"
    "  import FILE.tmx     adds the segments of a TMX file to the translation memory\n"
    "  export FILE.tmx     writes the memory as TMX 1.4b (- is the standard output), only the\n"
    "                      pairs of the --source and --target languages when given\n"
    "  stats               the number of segments per language pair: SOURCE TAB TARGET TAB N\n"
    "The memory is the phrase database $QUILLMAR_DATABASE, or phrases.sqlite in the\n"
    "program's data folder.\n";

QString Tr(const char* text)
{
    return QCoreApplication::translate("TmCommands", text);
}

// The arguments of a tm subcommand; export's --source and --target name a language each.
struct TmArguments : Arguments
{
    std::optional<QByteArray> source;
    std::optional<QByteArray> target;

    // Only export accepts --source and --target. For import and stats they are unknown options,
    // and an empty language value is a usage error.
    TmArguments(const QList<QByteArray>& args, bool languages)
        : Arguments(args,
                    languages ? QList<QByteArray>{"--source", "--target"} : QList<QByteArray>{},
                    {}),
          source(option("--source")), target(option("--target"))
    {
        if ((source && source->isEmpty()) || (target && target->isEmpty()))
            throw UsageError{};
    }
};

// Hands what is written to it to WriteFileSafely's sink in pieces of about a megabyte. The sink
// throws when the disk refuses a piece; the exception is kept and the write reported as failed,
// so that it leaves through this program's code and not through Qt's XML writer.
class SinkDevice : public QIODevice
{
public:
    // Only a reference to the sink is kept, so the device must not outlive the WriteFileSafely
    // callback that received it, as in Export.
    explicit SinkDevice(const std::function<void(QByteArrayView)>& sink) : m_sink(sink) {}
    // Hands over the whole buffer. If the sink throws, the exception is stored and the buffer is
    // kept, and every later write fails.
    bool Drain()
    {
        try {
            m_sink(m_buffer);
            m_buffer.clear();
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
    std::exception_ptr failure;

protected:
    // Reading is refused because the device is only ever opened for writing.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // After one failure every write returns -1, so the writer stops producing data.
        if (failure)
            return -1;
        m_buffer.append(data, size);
        // Data is passed on once at least 1 << 20 (1048576) bytes are buffered. Smaller writes
        // only append.
        if (m_buffer.size() >= (1 << 20) && !Drain())
            return -1;
        return size;
    }

private:
    const std::function<void(QByteArrayView)>& m_sink;
    QByteArray m_buffer;
};

QString Display(const QByteArray& arg)
{
    return FilePath::FromNative(arg).Display();
}

void OpenMemory(PhraseDatabase& db)
{
    if (!db.Open())
        throw Exception(db.ErrorString());
}

int Import(const TmArguments& a, QIODevice& out)
{
    if (a.positional.size() != 1)
        throw UsageError{};
    const QByteArray& name = a.positional[0];
    // Read as every file of this program is: by its name's bytes, a pipe too.
    QByteArray bytes = ReadFileBytes(FilePath::FromNative(name), {.allowStreams = true});
    PhraseDatabase db;
    OpenMemory(db);
    // ImportTmx reads from a QIODevice, so the bytes already read are wrapped in a read-only
    // buffer.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TmxReport report;
    if (!ImportTmx(in, db, report))
        throw Exception(Display(name) + QStringLiteral(": ") + report.error);
    QString line = Tr("%1: %2 segments imported").arg(Display(name)).arg(report.segments);
    if (report.skipped > 0)
        line += Tr(", %1 units without both languages skipped").arg(report.skipped);
    Write(out, line.toLocal8Bit() + '\n');
    return 0;
}

int Export(const TmArguments& a, QIODevice& out)
{
    if (a.positional.size() != 1)
        throw UsageError{};
    const QByteArray& name = a.positional[0];
    SegmentFilter filter;
    if (a.source)
        filter.sourceLanguage = QString::fromLocal8Bit(*a.source);
    if (a.target)
        filter.targetLanguage = QString::fromLocal8Bit(*a.target);
    PhraseDatabase db;
    OpenMemory(db);
    TmxReport report;
    // "-" writes straight to out, with no sink or buffering. A failure there throws only the
    // report's error.
    if (name == "-") {
        if (!ExportTmx(db, filter, out, report))
            throw Exception(report.error);
        return 0;
    }
    WriteFileSafely(FilePath::FromNative(name),
                    [&](const std::function<void(QByteArrayView)>& sink) {
                        SinkDevice device(sink);
                        device.open(QIODevice::WriteOnly);
                        const bool written = ExportTmx(db, filter, device, report);
                        // The final Drain passes on the last piece, under a megabyte. A stored
                        // sink exception is rethrown ahead of the writer's own error, so the disk
                        // failure is the one WriteFileSafely sees.
                        if (!device.failure)
                            device.Drain();
                        if (device.failure)
                            std::rethrow_exception(device.failure);
                        if (!written)
                            throw Exception(report.error);
                    });
    return 0;
}

int Stats(const TmArguments& a, QIODevice& out)
{
    if (!a.positional.isEmpty())
        throw UsageError{};
    PhraseDatabase db;
    OpenMemory(db);
    const QList<LanguagePairCount> counts = db.CountSegments();
    // CountSegments reports failure only through ErrorString, so the check comes after the call.
    if (!db.ErrorString().isEmpty())
        throw Exception(db.ErrorString());
    QByteArray text;
    for (const LanguagePairCount& c : counts)
        text += c.sourceLanguage.toUtf8() + '\t' + c.targetLanguage.toUtf8() + '\t' +
                QByteArray::number(c.segments) + '\n';
    Write(out, text);
    return 0;
}

} // namespace

// Statuses: 0 on success, 2 with the usage text for a usage error or an unknown subcommand, and 1
// with the message for any Exception or out of memory.
int RunTmCommand(const QList<QByteArray>& args, QIODevice& out, QIODevice& err)
{
    try {
        if (args.isEmpty())
            throw UsageError{};
        const QByteArray& command = args.first();
        const QList<QByteArray> rest = args.mid(1);
        if (command == "--help" || command == "-h" || command == "help") {
            Write(out, TmUsage);
            return 0;
        }
        if (command == "import")
            return Import(TmArguments(rest, false), out);
        if (command == "export")
            return Export(TmArguments(rest, true), out);
        if (command == "stats")
            return Stats(TmArguments(rest, false), out);
        throw UsageError{};
    } catch (const UsageError&) {
        err.write(TmUsage);
        return 2;
    } catch (const Exception& e) {
        err.write(e.Message().toLocal8Bit() + '\n');
        return 1;
    } catch (const std::bad_alloc&) {
        err.write(Tr("Not enough memory to finish the command").toLocal8Bit() + '\n');
        return 1;
    }
}
