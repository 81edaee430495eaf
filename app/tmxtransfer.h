#pragma once
// A TMX import into, or export from, the translation memory, run on a thread of its own: a file
// of a million segments takes most of a minute, and the window goes on meanwhile.
#include <QObject>
#include <QString>

class QThread;

class TmxTransfer : public QObject
{
    Q_OBJECT
public:
    explicit TmxTransfer(QObject* parent = nullptr);
    /// Waits for a transfer still running: its database and file are closed before the program
    /// ends.
    ~TmxTransfer() override;

    bool Running() const { return m_thread != nullptr; }
    /// Adds the segments of the TMX file at tmxPath to the database at databasePath; false when a
    /// transfer is running already.
    bool StartImport(const QString& databasePath, const QString& tmxPath);
    /// Writes every segment of the database at databasePath to a TMX file at tmxPath, replacing
    /// it only once it is whole.
    bool StartExport(const QString& databasePath, const QString& tmxPath);
    /// Waits for the running transfer, if any, to end (its Finished is emitted later).
    void Wait();

signals:
    /// The transfer ended: how many segments it took and left out, or why it stopped (error).
    void Finished(bool import, qint64 segments, qint64 skipped, const QString& error);

private:
    struct Result
    {
        qint64 segments = 0;
        qint64 skipped = 0;
        QString error;
    };
    bool Start(bool import, const QString& databasePath, const QString& tmxPath);

    QThread* m_thread = nullptr;
};
