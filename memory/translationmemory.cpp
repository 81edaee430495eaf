/*
 * Runs the memory's writes and lookups on two threads fed by TranslationMemory. Add queues batches
 * that the writer drains in order, splitting each into transactions of BatchSize; Suggest replaces
 * the one pending request and raises a counter, and the lookup thread keeps working on a request
 * only while its number is still the latest. One mutex and one condition variable guard the queue,
 * the request, the counter and the stop flag. Results and errors leave as the owner's signals,
 * emitted from the worker threads.
 */
#include "translationmemory.h"

#include <QElapsedTimer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

// The two threads and what they share with the thread that asks. Each runs a loop that waits
// for work under the one mutex; the database objects live on the threads' stacks, so that they
// are opened, used and closed on their own threads.
class TranslationMemory::Threads
{
public:
    Threads(TranslationMemory& owner, const QString& path) : m_owner(owner), m_path(path)
    {
        // The thread members are declared last, so the mutex, queue and counter exist before
        // either loop starts.
        m_writer.reset(QThread::create([this] { WriteLoop(); }));
        m_lookup.reset(QThread::create([this] { LookupLoop(); }));
        m_writer->start(QThread::LowPriority);
        m_lookup->start();
    }
    ~Threads()
    {
        {
            // Setting m_stop under the mutex means neither loop can miss it between testing its
            // predicate and waiting; each loop then ends after its current database call.
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_writer->wait();
        m_lookup->wait();
    }

    struct Batch
    {
        DocumentPairs pairs;
        TextCodec codec;
        MemorySegment common;
    };

    void Add(Batch batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        // Both loops wait on the same condition variable, so notify_one could wake only the lookup
        // thread.
        m_wake.notify_all();
    }

    quint64 Suggest(const SuggestionRequest& request)
    {
        quint64 number = 0;
        {
            const std::lock_guard lock(m_mutex);
            // A request not yet taken is overwritten; the first number handed out is 1.
            m_request = request;
            number = ++m_latest;
        }
        m_wake.notify_all();
        return number;
    }

private:
    void WriteLoop()
    {
        PhraseDatabase db;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                // m_stop is tested before the queue, so batches still queued at shutdown are
                // dropped.
                m_wake.wait(lock, [this] { return m_stop || !m_batches.empty(); });
                if (m_stop)
                    return;
                batch = std::move(m_batches.front());
                m_batches.pop_front();
            }
            // Opened on first use; if opening fails, this batch is dropped with Failed and the
            // next batch tries again.
            if (db.IsOpen() || Open(db)) {
                for (qsizetype from = 0; from < batch.pairs.Count() && !Stopping();
                     from += BatchSize) {
                    const QList<MemorySegment> segments =
                        batch.pairs.Segments(from, BatchSize, batch.codec, batch.common);
                    // A failed transaction ends the whole batch; the transactions before it stay
                    // written.
                    if (!Retried([&] { return db.AddSegments(segments); }, db)) {
                        if (!Stopping())
                            emit m_owner.Failed(db.ErrorString());
                        break;
                    }
                }
            } else if (!Stopping()) {
                emit m_owner.Failed(db.ErrorString());
            }
            bool done = false;
            {
                const std::lock_guard lock(m_mutex);
                // AllWritten only when nothing was queued meanwhile; a batch added during this one
                // defers it.
                done = m_batches.empty() && !m_stop;
            }
            if (done)
                emit m_owner.AllWritten();
        }
    }

    void LookupLoop()
    {
        PhraseDatabase db;
        quint64 answered = 0;
        for (;;) {
            SuggestionRequest request;
            quint64 number = 0;
            {
                std::unique_lock lock(m_mutex);
                // Wakes once m_latest differs from the number last taken; taking m_latest passes
                // over every earlier request.
                m_wake.wait(lock, [&] { return m_stop || m_latest != answered; });
                if (m_stop)
                    return;
                request = m_request;
                number = answered = m_latest;
            }
            if (!db.IsOpen() && !db.Open(m_path)) {
                emit m_owner.Failed(db.ErrorString());
                // This request is dropped; the next Suggest tries to open again.
                continue;
            }
            QList<Suggestion> found;
            for (const QString& target : request.targetLanguages) {
                if (Superseded(number))
                    break;
                found = db.Suggest(request.text, request.sourceLanguage, target, request.limit,
                                   request.minimumSimilarity);
                if (!db.ErrorString().isEmpty()) {
                    emit m_owner.Failed(db.ErrorString());
                    break;
                }
                // The first target language with any suggestion wins; when none has any, the empty
                // result is still sent.
                if (!found.isEmpty())
                    break;
            }
            if (!Superseded(number))
                emit m_owner.SuggestionsFound(number, found);
        }
    }

    // The window's own save of a million states, or another Quillmar's, may keep the database
    // locked for longer than one wait: the writer, which nobody waits for, waits on a wait at a
    // time (so that it still stops soon when asked) up to MostWait in all.
    static constexpr int WaitStep = 1000;
    // 600000 ms, ten minutes, against WaitStep's one second per attempt.
    static constexpr qint64 MostWait = 10 * 60 * 1000;
    bool Open(PhraseDatabase& db)
    {
        // Each attempt waits up to WaitStep ms for the lock inside the database before Retried
        // decides whether to try again.
        db.SetBusyTimeout(WaitStep);
        return Retried([&] { return db.Open(m_path); }, db);
    }
    template <class Call> bool Retried(const Call& call, const PhraseDatabase& db)
    {
        QElapsedTimer waited;
        waited.start();
        while (!call()) {
            // Only a busy failure is repeated; any other failure, a stop request, or more than
            // MostWait elapsed returns false.
            if (!db.FailedBusy() || Stopping() || waited.elapsed() > MostWait)
                return false;
        }
        return true;
    }

    bool Stopping()
    {
        const std::lock_guard lock(m_mutex);
        return m_stop;
    }
    bool Superseded(quint64 number)
    {
        const std::lock_guard lock(m_mutex);
        // True also while stopping, so a lookup under way ends without emitting.
        return m_stop || m_latest != number;
    }

    TranslationMemory& m_owner;
    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<Batch> m_batches;
    SuggestionRequest m_request;
    quint64 m_latest = 0;
    std::unique_ptr<QThread> m_writer;
    std::unique_ptr<QThread> m_lookup;
};

TranslationMemory::TranslationMemory(const QString& path, QObject* parent)
    : QObject(parent), m_threads(std::make_unique<Threads>(*this, path))
{
}

TranslationMemory::~TranslationMemory()
{
    // The threads emit this object's signals: they end while it is whole.
    m_threads.reset();
}

void TranslationMemory::Add(DocumentPairs pairs, const TextCodec& codec,
                            const MemorySegment& common)
{
    // Empty pairs are not queued, so they bring no AllWritten either.
    if (pairs.Count() > 0)
        m_threads->Add({std::move(pairs), codec, common});
}

quint64 TranslationMemory::Suggest(const SuggestionRequest& request)
{
    return m_threads->Suggest(request);
}
