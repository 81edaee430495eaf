#pragma once
// The phrase database: one SQLite file beside the user's settings that keeps what the language
// files themselves cannot hold, and never writes to those files.
//
//  - Review states: per translation file and phrase key, the state the translator set and the
//    original text the translation was made for, so that a later session tells a translation
//    whose original changed since (needs review again) from one still current.
//  - Translation memory: pairs of original and translation, in Unicode, with their languages,
//    the key and file they came from and when; looked up exactly and by similarity
//    (suggestions), imported from and exported to TMX (tmx.h).
//  - File languages: the language the translator named for a translation file whose name does
//    not tell it, so that the question is asked once per file.
//
// Use:
//     PhraseDatabase db;
//     if (!db.Open())                   // PhraseDatabase::DefaultPath()
//         report(db.ErrorString());      // a sentence for the user: read-only, not a database...
//     PhraseReviews states;
//     db.LoadStates(translationPath, states);
//     ...
//     db.SaveStates(translationPath, states);
//     db.AddSegments({{original, translation, "en", "fr", key, translationPath, now}});
//     const QList<Suggestion> s = db.Suggest(original, "en", "fr");
//
// Threads: an object owns its own SQLite connection (a QSqlDatabase under a name no other object
// uses) and must be used on the thread that opened it. The window keeps one; suggestions are
// looked up on a worker thread with an object of its own, opened on that thread. SQLite's
// write-ahead log lets that reader go on while the window's object writes, and the reverse.
//
// Other programs: a second Quillmar may use the same file. A write waits up to BusyTimeout()
// for the other's write to end, then fails with a message saying the database is in use.
//
// Every function reports failure by its result (false, or an empty list with !ErrorString()
// empty) and keeps ErrorString() until the next call; none throws.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

/// The state of a phrase as the translator set it; values as stored in the database.
enum class ReviewState : quint8 {
    rsUntranslated = 0, ///< not translated yet, or the translation was cleared
    rsNeedsReview = 1,  ///< translated, but to be looked at again (its original changed, a guess)
    rsTranslated = 2,   ///< translated and accepted
};

/// What the database keeps for one phrase of a translation file.
struct PhraseReview
{
    ReviewState state = ReviewState::rsUntranslated;
    QByteArray original; ///< the original text, as the template's bytes, the state was set for
    bool operator==(const PhraseReview&) const = default;
};

/// A translation file's reviews, by phrase key (the key's bytes as the document names it).
using PhraseReviews = QHash<QByteArray, PhraseReview>;

/// One pair of the translation memory. Texts are Unicode whatever the files' encodings were.
struct MemorySegment
{
    QString source;         ///< the original text
    QString target;         ///< its translation
    QString sourceLanguage; ///< a language code, such as "en" or "pt-BR" (languagecode.h)
    QString targetLanguage;
    QByteArray key; ///< the phrase key it was translated under; may be empty
    QString file;   ///< the translation file it came from; may be empty
    QDateTime time; ///< when it was translated (UTC, whole seconds); invalid: now
    bool operator==(const MemorySegment&) const = default;
};

/// A segment the memory offers for a text, with how close its original is to that text.
struct Suggestion
{
    MemorySegment segment;
    int similarity = 0; ///< percent: 100 only for the very same original text
};

/// The number of segments of one language pair.
struct LanguagePairCount
{
    QString sourceLanguage;
    QString targetLanguage;
    qint64 segments = 0;
};

/// Which segments an export or a walk takes; an empty language takes every language.
struct SegmentFilter
{
    QString sourceLanguage;
    QString targetLanguage;
};

/// The review states and translation memory in one SQLite file (see the top of this header).
class PhraseDatabase
{
public:
    PhraseDatabase();
    ~PhraseDatabase();
    PhraseDatabase(const PhraseDatabase&) = delete;
    PhraseDatabase& operator=(const PhraseDatabase&) = delete;

    /// The database the program uses: $QUILLMAR_DATABASE when set, else phrases.sqlite in the
    /// application's data folder.
    static QString DefaultPath();

    /// Opens (creating when missing, with its folder) the database at path; false with
    /// ErrorString() when it cannot be: a folder that cannot be written, a file that is not a
    /// phrase database, one made by a newer Quillmar, one another program keeps locked for
    /// longer than BusyTimeout(), a Qt without its SQLite driver. Closes what was open first.
    bool Open(const QString& path = DefaultPath());
    void Close();
    bool IsOpen() const;
    /// The path given to Open.
    QString Path() const;
    /// Why the last call failed, as a sentence for the user; empty after a call that succeeded.
    QString ErrorString() const;
    /// Whether the last call failed only because another connection kept the database locked
    /// for longer than BusyTimeout(): the same call may succeed later.
    bool FailedBusy() const;

    /// How long a write waits for another program's write to end, in milliseconds (default
    /// 5000). Applies to the open connection and to later opens.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const;

    /// The schema version this build writes and reads (PRAGMA user_version).
    /// A database of an earlier version is upgraded as it is opened, keeping what it holds.
    static constexpr int SchemaVersion = 2;

    // --- Review states. A translation file is named by its canonical path
    // (QFileInfo::canonicalFilePath), or its absolute clean path while it does not exist, so
    // that every name of one file finds the same states.

    /// All reviews of a file into reviews (replacing its contents); a file never saved has none.
    bool LoadStates(const QString& file, PhraseReviews& reviews);
    /// Replaces the file's reviews with reviews, in one transaction: all or nothing.
    bool SaveStates(const QString& file, const PhraseReviews& reviews);
    /// Drops the file's reviews (a file removed, or its translation started over).
    bool ForgetFile(const QString& file);

    // --- The language of a translation file whose name does not tell it (languagecode.h), as
    // the translator named it; the file is named as for the states.

    /// The file's language into language, or empty when none was named for it.
    bool FileLanguage(const QString& file, QString& language);
    /// Keeps language (a code, normalized as the memory stores it) for the file; an empty one
    /// forgets what was named.
    bool SetFileLanguage(const QString& file, const QString& language);

    // --- Translation memory.

    /// Adds segments in one transaction. A segment whose original, translation and languages
    /// the memory holds already is kept once: its time, key and file become the newer ones.
    /// Empty originals or translations, or segments without both languages, are skipped.
    bool AddSegments(const QList<MemorySegment>& segments);
    /// The segments whose original is text exactly, in the languages given, newest first.
    QList<MemorySegment> ExactMatches(const QString& text, const QString& sourceLanguage,
                                      const QString& targetLanguage);
    /// Up to limit suggestions for text: exact matches first (100 %), then the segments whose
    /// original is most alike word by word, down to minimumSimilarity percent. A suggestion whose
    /// placeholders (%s, %1$d, {name}, :name) or markup tags differ from text's scores at most
    /// 90 %. For a related language's memory, ask again with that language as the target.
    QList<Suggestion> Suggest(const QString& text, const QString& sourceLanguage,
                              const QString& targetLanguage, int limit = 5,
                              int minimumSimilarity = 50);
    /// The number of segments per language pair, by source then target language.
    QList<LanguagePairCount> CountSegments();
    /// Calls visit for every segment the filter takes, in the order they were added; stops
    /// early when visit returns false. One statement reads them all, so the walk sees the memory
    /// as it was when it began, whatever is written meanwhile.
    bool ForEachSegment(const SegmentFilter& filter,
                        const std::function<bool(const MemorySegment&)>& visit);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
