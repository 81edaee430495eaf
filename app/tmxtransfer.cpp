/*
 * Runs one TMX import or export at a time on a thread made by QThread::create. That thread opens
 * its own PhraseDatabase from the path and fills a Result it shares with the finished handler. The
 * handler runs on this object's thread, clears m_thread so the next transfer may start, and emits
 * Finished. Wait and the destructor block until the thread ends.
 */
#include "tmxtransfer.h"

#include "phrasedatabase.h"
#include "tmx.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <memory>

TmxTransfer::TmxTransfer(QObject* parent) : QObject(parent) {}

TmxTransfer::~TmxTransfer()
{
    Wait();
}

void TmxTransfer::Wait()
{
    if (m_thread)
        m_thread->wait();
}

bool TmxTransfer::StartImport(const QString& databasePath, const QString& tmxPath)
{
    return Start(true, databasePath, tmxPath);
}

bool TmxTransfer::StartExport(const QString& databasePath, const QString& tmxPath)
{
    return Start(false, databasePath, tmxPath);
}

bool TmxTransfer::Start(bool import, const QString& databasePath, const QString& tmxPath)
{
    if (m_thread)
        return false;
    // Shared by both lambdas, so it lives until the thread has written it and the handler has read
    // it.
    auto result = std::make_shared<Result>();
    // The database is opened on the thread that uses it, as its connection requires.
    m_thread = QThread::create([import, databasePath, tmxPath, result] {
        PhraseDatabase db;
        if (!db.Open(databasePath)) {
            result->error = db.ErrorString();
            return;
        }
        TmxReport report;
        if (import) {
            QFile in(tmxPath);
            if (!in.open(QIODevice::ReadOnly)) {
                result->error = tr("Cannot read %1: %2").arg(tmxPath, in.errorString());
                return;
            }
            ImportTmx(in, db, report);
        } else {
            QSaveFile out(tmxPath);
            if (!out.open(QIODevice::WriteOnly)) {
                result->error = tr("Cannot write %1: %2").arg(tmxPath, out.errorString());
                return;
            }
            // The file is committed only after a whole export; otherwise QSaveFile drops what it
            // wrote and the old file stays. A failed commit sets the error only when the export
            // left none.
            if (ExportTmx(db, SegmentFilter{}, out, report) && !out.commit() &&
                report.error.isEmpty())
                report.error = tr("Cannot write %1: %2").arg(tmxPath, out.errorString());
        }
        result->segments = report.segments;
        result->skipped = report.skipped;
        result->error = report.error;
    });
    connect(m_thread, &QThread::finished, this, [this, import, result] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit Finished(import, result->segments, result->skipped, result->error);
    });
    m_thread->start();
    return true;
}
