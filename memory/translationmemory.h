#pragma once
// The translation memory as a running program uses it: pairs written and suggestions looked up
// on threads of their own, each with its own PhraseDatabase opened on that thread, so that
// neither the pairs of a million phrases nor a slow lookup hold up the thread that asks.
#include "documentmemory.h"
#include "phrasedatabase.h"
#include "textcodec.h"

#include <QObject>
#include <QStringList>
#include <memory>

/// What to look up: an original in its language, and the languages whose translations are
/// wanted, in order: the first one with any suggestion gives them all.
struct SuggestionRequest
{
    QString text;
    QString sourceLanguage;
    QStringList targetLanguages;
    int limit = 5;
    int minimumSimilarity = 50;
};

class TranslationMemory : public QObject
{
    Q_OBJECT
public:
    /// Opens nothing yet: each thread opens the database at path when it first has work.
    explicit TranslationMemory(const QString& path, QObject* parent = nullptr);
    /// Waits for the transaction being written to end; the pairs not written by then are
    /// dropped (they are still in their files, and reading those again gives them anew).
    ~TranslationMemory() override;

    /// The pairs as segments, their texts decoded with codec and the rest as in common, written
    /// on the writer thread in transactions of BatchSize, after the pairs added before them.
    void Add(DocumentPairs pairs, const TextCodec& codec, const MemorySegment& common);
    /// Looks up request on the lookup thread; the answer comes as SuggestionsFound with the
    /// number returned. Only the latest request is answered: one still waiting, or being looked
    /// up, when the next one comes is dropped.
    quint64 Suggest(const SuggestionRequest& request);

    /// Segments per transaction: a writer holds the database's write lock no longer than one
    /// takes, so another program's (or the window's own) write never waits long.
    static constexpr qsizetype BatchSize = 1000;

signals:
    void SuggestionsFound(quint64 request, const QList<Suggestion>& suggestions);
    /// A write or a lookup failed: message says why, for the user.
    void Failed(const QString& message);
    /// Every pair handed to Add so far is written, or failed.
    void AllWritten();

private:
    class Threads;
    std::unique_ptr<Threads> m_threads;
};
