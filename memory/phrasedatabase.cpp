#include "phrasedatabase.h"

#include "languagecode.h"
#include "textsimilarity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <optional>

// The schema, version 2 (PRAGMA user_version):
//
//   files(id, path UNIQUE, states)        a translation file's canonical path, or the file a
//                                         segment came from; states: its number of reviews
//   states(file, key, state, original)    WITHOUT ROWID, keyed (file, key): the reviews
//   languages(file, lang)                 the language the translator named for a translation
//                                         file whose name does not tell it (since version 2)
//   sources(id, lang, hash, text)         every distinct original of the memory in its language,
//                                         found by a 32-bit hash of its text (index sources_hash)
//   source_trigrams                       FTS5 trigram index of sources.text (external content,
//                                         detail=none: only which originals hold a trigram)
//   segments(id, source, target_lang, target, key, file, time)
//                                         the translations of an original (index by source)
//
// An original translated into several languages is kept and indexed once. Times are seconds
// since 1970 (UTC). The database carries application_id 'QMem' so that another program's SQLite
// file is told from ours. A database of an earlier version is brought up to this one as it is
// opened, its contents kept: each version only adds tables.

namespace {

constexpr int ApplicationId = 0x514d656d; // "QMem"
// Originals with the most trigrams in common with a text are looked at for suggestions, at most
// this many; and the trigram postings read for them are kept near this number, rarest first.
// A trigram found in more originals than TrigramCap is read for its newest ones only, so that a
// text of common words costs no more than one of rare ones.
constexpr int CandidateLimit = 200;
constexpr qint64 PostingBudget = 8000;
constexpr qint64 TrigramCap = 2000;

QString Tr(const char* text)
{
    return QCoreApplication::translate("PhraseDatabase", text);
}

// SQLite's primary result codes the user is told about in words of their own.
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADatabase = 26,
};

// The SQLite text of a hash key: FNV-1a over the UTF-16 code units, as a signed 32-bit number,
// stored in four bytes. Collisions only cost a comparison of texts.
qint32 TextHash(QStringView text)
{
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return qint32(h);
}

// SQLite binds a null QByteArray as NULL; the columns hold empty blobs instead.
QByteArray Blob(const QByteArray& bytes)
{
    return bytes.isNull() ? QByteArray("") : bytes;
}

QString CanonicalFile(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A language as stored: normalized where it is a code QLocale knows, else as given.
QString StoredLanguage(const QString& code)
{
    const QString normal = NormalizeLanguageCode(code);
    return normal.isEmpty() ? code.trimmed() : normal;
}

qint64 StoredTime(const QDateTime& time)
{
    return time.isValid() ? time.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

QDateTime TimeOf(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// An FTS5 query for exactly one trigram: a quoted string, quotes doubled.
QString TrigramQuery(const QString& trigram)
{
    QString quoted = trigram;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

std::atomic<quint64> connectionCount{0};

} // namespace

struct PhraseDatabase::Private
{
    QString connection;
    QString path;
    QString error;
    bool busy = false; // error says another connection kept the database locked
    int busyTimeout = 5000;
    bool open = false;
    // How many originals hold each trigram, as read from the index: the choice of trigrams for
    // suggestions needs only their order of size, so the counts are kept while nobody writes
    // the memory: neither this object nor another connection (dataVersion, SQLite's
    // data_version as the counts were read, tells the latter).
    QHash<QString, qint64> trigramCounts;
    qint64 dataVersion = -1;

    QSqlDatabase Db() const { return QSqlDatabase::database(connection, false); }

    // The message for a failed statement, in words the user can act on.
    QString Describe(const QSqlError& e) const
    {
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
        const QString name = QDir::toNativeSeparators(path);
        switch (ok ? code : -1) {
        case SqliteBusy:
        case SqliteLocked:
            return Tr("The phrase database %1 is in use by another program; try again when it "
                      "is done")
                .arg(name);
        case SqliteNotADatabase:
            return Tr("%1 is not a phrase database").arg(name);
        case SqliteReadOnly:
            return Tr("The phrase database %1 cannot be written: %2").arg(name, e.databaseText());
        case SqliteCorrupt:
            return Tr("The phrase database %1 is damaged: %2").arg(name, e.databaseText());
        case SqliteFull:
            return Tr("The phrase database %1 cannot grow: the disk is full").arg(name);
        case SqliteCantOpen: {
            const QString folder = QFileInfo(path).absolutePath();
            if (!QFileInfo(folder).isWritable())
                return Tr("Cannot open the phrase database %1: the folder %2 cannot be written")
                    .arg(name, QDir::toNativeSeparators(folder));
            return Tr("Cannot open the phrase database %1: %2").arg(name, e.databaseText());
        }
        default: {
            const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
            return Tr("The phrase database %1 failed: %2").arg(name, text);
        }
        }
    }

    bool Fail(const QSqlError& e)
    {
        error = Describe(e);
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
        busy = ok && (code == SqliteBusy || code == SqliteLocked);
        return false;
    }
    bool Fail(const QString& message)
    {
        error = message;
        busy = false;
        return false;
    }

    bool Ready()
    {
        error.clear();
        busy = false;
        if (!open)
            return Fail(Tr("The phrase database is not open"));
        return true;
    }

    bool Prepare(QSqlQuery& q, const QString& sql)
    {
        q.setForwardOnly(true);
        return q.prepare(sql) || Fail(q.lastError());
    }
    bool Exec(QSqlQuery& q) { return q.exec() || Fail(q.lastError()); }
    bool Exec(const QString& sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql) || Fail(q.lastError());
    }
    // The first column of the first row sql gives, or nothing.
    std::optional<QVariant> Value(const QString& sql)
    {
        QSqlQuery q(Db());
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            Fail(q.lastError());
            return std::nullopt;
        }
        return q.next() ? q.value(0) : QVariant();
    }

    // Creates the tables of a new database, or adds those of the versions after its own.
    bool UpgradeSchema();
    std::optional<qint64> FileId(const QString& path, bool create);

    class WriteTransaction;
};

// A write transaction that waits for other writers (BEGIN IMMEDIATE takes the write lock at once,
// so it never has to give up half-way to another writer), and is rolled back unless committed.
class PhraseDatabase::Private::WriteTransaction
{
public:
    explicit WriteTransaction(Private& p) : m_p(p) {}
    ~WriteTransaction()
    {
        if (m_begun) {
            QSqlQuery q(m_p.Db());
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    bool Begin() { return m_begun = m_p.Exec(QStringLiteral("BEGIN IMMEDIATE")); }
    bool Commit()
    {
        if (!m_p.Exec(QStringLiteral("COMMIT")))
            return false;
        m_begun = false;
        return true;
    }

private:
    Private& m_p;
    bool m_begun = false;
};

bool PhraseDatabase::Private::UpgradeSchema()
{
    WriteTransaction t(*this);
    if (!t.Begin())
        return false;
    // Another program may have created or upgraded it while this one waited for the lock.
    const std::optional<QVariant> read = Value(QStringLiteral("PRAGMA user_version"));
    if (!read)
        return false;
    const int version = read->toInt();
    if (version >= SchemaVersion)
        return t.Commit();
    QList<const char*> statements;
    if (version < 1)
        statements = {
            "CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, "
            "states INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE states (file INTEGER NOT NULL, key BLOB NOT NULL, "
            "state INTEGER NOT NULL, original BLOB NOT NULL, PRIMARY KEY (file, key)) "
            "WITHOUT ROWID",
            "CREATE TABLE sources (id INTEGER PRIMARY KEY, lang TEXT NOT NULL, "
            "hash INTEGER NOT NULL, text TEXT NOT NULL)",
            "CREATE INDEX sources_hash ON sources (hash)",
            "CREATE VIRTUAL TABLE source_trigrams USING fts5 (text, content='sources', "
            "content_rowid='id', tokenize='trigram', detail='none')",
            "CREATE TABLE segments (id INTEGER PRIMARY KEY, source INTEGER NOT NULL, "
            "target_lang TEXT NOT NULL, target TEXT NOT NULL, key BLOB NOT NULL, file INTEGER, "
            "time INTEGER NOT NULL)",
            "CREATE INDEX segments_source ON segments (source)",
        };
    if (version < 2)
        statements.append("CREATE TABLE languages (file INTEGER PRIMARY KEY, lang TEXT NOT NULL)");
    for (const char* sql : statements) {
        QSqlQuery q(Db());
        if (!q.exec(QString::fromLatin1(sql))) {
            const QString text = q.lastError().databaseText();
            if (text.contains(QLatin1String("fts5")) || text.contains(QLatin1String("trigram")))
                return Fail(Tr("The SQLite library lacks the full-text index the translation "
                               "memory needs (FTS5 with trigrams, SQLite 3.34 or later): %1")
                                .arg(text));
            return Fail(q.lastError());
        }
    }
    if ((version < 1 && !Exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId))) ||
        !Exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)))
        return false;
    return t.Commit();
}

std::optional<qint64> PhraseDatabase::Private::FileId(const QString& file, bool create)
{
    QSqlQuery find(Db());
    if (!Prepare(find, QStringLiteral("SELECT id FROM files WHERE path = ?")))
        return std::nullopt;
    find.bindValue(0, file);
    if (!Exec(find))
        return std::nullopt;
    if (find.next())
        return find.value(0).toLongLong();
    if (!create)
        return qint64(0);
    QSqlQuery insert(Db());
    if (!Prepare(insert, QStringLiteral("INSERT INTO files (path) VALUES (?)")))
        return std::nullopt;
    insert.bindValue(0, file);
    if (!Exec(insert))
        return std::nullopt;
    return insert.lastInsertId().toLongLong();
}

PhraseDatabase::PhraseDatabase() : d(std::make_unique<Private>())
{
    d->connection = QStringLiteral("quillmar-phrases-%1").arg(connectionCount++);
}

PhraseDatabase::~PhraseDatabase()
{
    Close();
}

QString PhraseDatabase::DefaultPath()
{
    const QString set = qEnvironmentVariable("QUILLMAR_DATABASE");
    if (!set.isEmpty())
        return set;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/phrases.sqlite");
}

bool PhraseDatabase::Open(const QString& path)
{
    Close();
    d->error.clear();
    d->busy = false;
    d->path = path;
    if (path.isEmpty())
        return d->Fail(Tr("No phrase database is named"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return d->Fail(Tr("Qt's SQLite driver is not installed (package libqt6sql6-sqlite)"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return d->Fail(Tr("Cannot create the folder %1 for the phrase database")
                           .arg(QDir::toNativeSeparators(folder)));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(d->busyTimeout));
        if (!db.open()) {
            d->Fail(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connection);
            return false;
        }
    }
    d->open = true;
    if (![this] {
            // The first read finds a file that is not a database, or one of another program.
            const std::optional<QVariant> application =
                d->Value(QStringLiteral("PRAGMA application_id"));
            const std::optional<QVariant> version = d->Value(QStringLiteral("PRAGMA user_version"));
            const std::optional<QVariant> tables =
                d->Value(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            if (!application || !version || !tables)
                return false;
            const QString name = QDir::toNativeSeparators(d->path);
            if (application->toInt() != ApplicationId && tables->toInt() > 0)
                return d->Fail(
                    Tr("%1 is another program's database, not a phrase database").arg(name));
            if (version->toInt() > SchemaVersion)
                return d->Fail(Tr("The phrase database %1 was made by a newer version of "
                                  "Quillmar")
                                   .arg(name));
            if (!d->Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(d->busyTimeout)))
                return false;
            // Readers then never wait for a writer, nor a writer for readers.
            const std::optional<QVariant> journal =
                d->Value(QStringLiteral("PRAGMA journal_mode = WAL"));
            if (!journal)
                return false;
            if (journal->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                return d->Fail(Tr("The phrase database %1 cannot keep a write-ahead log beside "
                                  "it (journal mode %2)")
                                   .arg(name, journal->toString()));
            // A transaction is safe once written to the log; the log is synced at checkpoints.
            if (!d->Exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
                return false;
            // Room for the pages a save of a million states or a batch of segments touches, and
            // the suggestions' counting in memory rather than in temporary files.
            if (!d->Exec(QStringLiteral("PRAGMA cache_size = -32768")) ||
                !d->Exec(QStringLiteral("PRAGMA temp_store = MEMORY")))
                return false;
            if (version->toInt() < SchemaVersion && !d->UpgradeSchema())
                return false;
            return d->Exec(QStringLiteral("CREATE VIRTUAL TABLE temp.trigram_counts USING "
                                          "fts5vocab(main, source_trigrams, row)"));
        }()) {
        const QString error = d->error;
        Close();
        d->error = error;
        return false;
    }
    return true;
}

void PhraseDatabase::Close()
{
    d->trigramCounts.clear();
    d->dataVersion = -1;
    if (!QSqlDatabase::contains(d->connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(d->connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connection);
    d->open = false;
}

bool PhraseDatabase::IsOpen() const
{
    return d->open;
}

QString PhraseDatabase::Path() const
{
    return d->path;
}

QString PhraseDatabase::ErrorString() const
{
    return d->error;
}

bool PhraseDatabase::FailedBusy() const
{
    return d->busy;
}

void PhraseDatabase::SetBusyTimeout(int milliseconds)
{
    d->busyTimeout = std::max(0, milliseconds);
    if (d->open)
        d->Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(d->busyTimeout));
}

int PhraseDatabase::BusyTimeout() const
{
    return d->busyTimeout;
}

bool PhraseDatabase::LoadStates(const QString& file, PhraseReviews& reviews)
{
    reviews.clear();
    if (!d->Ready())
        return false;
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, QStringLiteral("SELECT id, states FROM files WHERE path = ?")))
        return false;
    q.bindValue(0, CanonicalFile(file));
    if (!d->Exec(q))
        return false;
    if (!q.next())
        return true;
    const qint64 id = q.value(0).toLongLong();
    reviews.reserve(q.value(1).toLongLong());
    q.finish();
    if (!d->Prepare(q, QStringLiteral("SELECT key, state, original FROM states WHERE file = ?")))
        return false;
    q.bindValue(0, id);
    if (!d->Exec(q))
        return false;
    while (q.next()) {
        const int state = q.value(1).toInt();
        // A state a newer Quillmar added is not guessed at: the phrase is as if never reviewed.
        if (state < int(ReviewState::rsUntranslated) || state > int(ReviewState::rsTranslated))
            continue;
        reviews.insert(q.value(0).toByteArray(),
                       PhraseReview{ReviewState(state), q.value(2).toByteArray()});
    }
    if (q.lastError().isValid()) {
        reviews.clear();
        return d->Fail(q.lastError());
    }
    return true;
}

bool PhraseDatabase::SaveStates(const QString& file, const PhraseReviews& reviews)
{
    if (!d->Ready())
        return false;
    Private::WriteTransaction t(*d);
    if (!t.Begin())
        return false;
    const std::optional<qint64> id = d->FileId(CanonicalFile(file), true);
    if (!id)
        return false;
    QSqlQuery remove(d->Db());
    if (!d->Prepare(remove, QStringLiteral("DELETE FROM states WHERE file = ?")))
        return false;
    remove.bindValue(0, *id);
    if (!d->Exec(remove))
        return false;
    // Inserted in key order, the table's pages fill from one end, as SQLite packs them best.
    std::vector<PhraseReviews::const_iterator> order;
    order.reserve(reviews.size());
    for (auto it = reviews.cbegin(); it != reviews.cend(); ++it)
        order.push_back(it);
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.key() < b.key(); });
    QSqlQuery insert(d->Db());
    if (!d->Prepare(insert, QStringLiteral("INSERT INTO states (file, key, state, original) "
                                           "VALUES (?, ?, ?, ?)")))
        return false;
    for (const auto& it : order) {
        insert.bindValue(0, *id);
        insert.bindValue(1, Blob(it.key()));
        insert.bindValue(2, int(it.value().state));
        insert.bindValue(3, Blob(it.value().original));
        if (!d->Exec(insert))
            return false;
    }
    QSqlQuery count(d->Db());
    if (!d->Prepare(count, QStringLiteral("UPDATE files SET states = ? WHERE id = ?")))
        return false;
    count.bindValue(0, qint64(reviews.size()));
    count.bindValue(1, *id);
    return d->Exec(count) && t.Commit();
}

bool PhraseDatabase::ForgetFile(const QString& file)
{
    if (!d->Ready())
        return false;
    Private::WriteTransaction t(*d);
    if (!t.Begin())
        return false;
    const std::optional<qint64> id = d->FileId(CanonicalFile(file), false);
    if (!id)
        return false;
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, QStringLiteral("DELETE FROM states WHERE file = ?")))
        return false;
    q.bindValue(0, *id);
    if (!d->Exec(q))
        return false;
    if (!d->Prepare(q, QStringLiteral("UPDATE files SET states = 0 WHERE id = ?")))
        return false;
    q.bindValue(0, *id);
    return d->Exec(q) && t.Commit();
}

bool PhraseDatabase::FileLanguage(const QString& file, QString& language)
{
    language.clear();
    if (!d->Ready())
        return false;
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, QStringLiteral("SELECT l.lang FROM files f JOIN languages l ON l.file = "
                                      "f.id WHERE f.path = ?")))
        return false;
    q.bindValue(0, CanonicalFile(file));
    if (!d->Exec(q))
        return false;
    if (q.next())
        language = q.value(0).toString();
    return true;
}

bool PhraseDatabase::SetFileLanguage(const QString& file, const QString& language)
{
    if (!d->Ready())
        return false;
    Private::WriteTransaction t(*d);
    if (!t.Begin())
        return false;
    const std::optional<qint64> id = d->FileId(CanonicalFile(file), !language.isEmpty());
    if (!id)
        return false;
    if (*id == 0)
        return t.Commit(); // no file, so no language to drop
    QSqlQuery q(d->Db());
    if (language.isEmpty()) {
        if (!d->Prepare(q, QStringLiteral("DELETE FROM languages WHERE file = ?")))
            return false;
        q.bindValue(0, *id);
    } else {
        if (!d->Prepare(q, QStringLiteral("INSERT OR REPLACE INTO languages (file, lang) "
                                          "VALUES (?, ?)")))
            return false;
        q.bindValue(0, *id);
        q.bindValue(1, StoredLanguage(language));
    }
    return d->Exec(q) && t.Commit();
}

bool PhraseDatabase::AddSegments(const QList<MemorySegment>& segments)
{
    if (!d->Ready())
        return false;
    d->trigramCounts.clear();
    Private::WriteTransaction t(*d);
    if (!t.Begin())
        return false;
    QSqlQuery findSource(d->Db()), insertSource(d->Db()), indexSource(d->Db());
    QSqlQuery findSegment(d->Db()), insertSegment(d->Db()), touchSegment(d->Db());
    if (!d->Prepare(findSource,
                    QStringLiteral("SELECT id, text FROM sources WHERE hash = ? AND lang = ?")) ||
        !d->Prepare(insertSource,
                    QStringLiteral("INSERT INTO sources (lang, hash, text) VALUES (?, ?, ?)")) ||
        !d->Prepare(indexSource,
                    QStringLiteral("INSERT INTO source_trigrams (rowid, text) VALUES (?, ?)")) ||
        !d->Prepare(findSegment, QStringLiteral("SELECT id, target FROM segments "
                                                "WHERE source = ? AND target_lang = ?")) ||
        !d->Prepare(insertSegment,
                    QStringLiteral("INSERT INTO segments (source, target_lang, target, key, file, "
                                   "time) VALUES (?, ?, ?, ?, ?, ?)")) ||
        !d->Prepare(touchSegment, QStringLiteral("UPDATE segments SET time = ?, key = ?, file = ? "
                                                 "WHERE id = ? AND time <= ?")))
        return false;
    QHash<QString, QVariant> files; // a segment's file: its id, or NULL for none
    QString sourceLanguage, targetLanguage, lastSourceLanguageGiven, lastTargetLanguageGiven;
    for (const MemorySegment& s : segments) {
        if (s.source.isEmpty() || s.target.isEmpty() || s.sourceLanguage.isEmpty() ||
            s.targetLanguage.isEmpty())
            continue;
        // A batch mostly holds one pair: its codes are normalized once.
        if (s.sourceLanguage != lastSourceLanguageGiven) {
            lastSourceLanguageGiven = s.sourceLanguage;
            sourceLanguage = StoredLanguage(s.sourceLanguage);
        }
        if (s.targetLanguage != lastTargetLanguageGiven) {
            lastTargetLanguageGiven = s.targetLanguage;
            targetLanguage = StoredLanguage(s.targetLanguage);
        }
        QVariant file;
        if (!s.file.isEmpty()) {
            auto found = files.constFind(s.file);
            if (found == files.constEnd()) {
                const std::optional<qint64> id = d->FileId(s.file, true);
                if (!id)
                    return false;
                found = files.insert(s.file, *id);
            }
            file = *found;
        }
        const qint32 hash = TextHash(s.source);
        findSource.bindValue(0, hash);
        findSource.bindValue(1, sourceLanguage);
        if (!d->Exec(findSource))
            return false;
        qint64 source = 0;
        while (source == 0 && findSource.next())
            if (findSource.value(1).toString() == s.source)
                source = findSource.value(0).toLongLong();
        findSource.finish();
        const qint64 time = StoredTime(s.time);
        if (source != 0) {
            findSegment.bindValue(0, source);
            findSegment.bindValue(1, targetLanguage);
            if (!d->Exec(findSegment))
                return false;
            qint64 segment = 0;
            while (segment == 0 && findSegment.next())
                if (findSegment.value(1).toString() == s.target)
                    segment = findSegment.value(0).toLongLong();
            findSegment.finish();
            if (segment != 0) {
                touchSegment.bindValue(0, time);
                touchSegment.bindValue(1, Blob(s.key));
                touchSegment.bindValue(2, file);
                touchSegment.bindValue(3, segment);
                touchSegment.bindValue(4, time);
                if (!d->Exec(touchSegment))
                    return false;
                continue;
            }
        } else {
            insertSource.bindValue(0, sourceLanguage);
            insertSource.bindValue(1, hash);
            insertSource.bindValue(2, s.source);
            if (!d->Exec(insertSource))
                return false;
            source = insertSource.lastInsertId().toLongLong();
            indexSource.bindValue(0, source);
            indexSource.bindValue(1, s.source);
            if (!d->Exec(indexSource))
                return false;
        }
        insertSegment.bindValue(0, source);
        insertSegment.bindValue(1, targetLanguage);
        insertSegment.bindValue(2, s.target);
        insertSegment.bindValue(3, Blob(s.key));
        insertSegment.bindValue(4, file);
        insertSegment.bindValue(5, time);
        if (!d->Exec(insertSegment))
            return false;
    }
    return t.Commit();
}

QList<MemorySegment> PhraseDatabase::ExactMatches(const QString& text,
                                                  const QString& sourceLanguage,
                                                  const QString& targetLanguage)
{
    QList<MemorySegment> found;
    if (!d->Ready())
        return found;
    const QString from = StoredLanguage(sourceLanguage);
    const QString to = StoredLanguage(targetLanguage);
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, QStringLiteral(
                           "SELECT s.text, g.target, g.key, f.path, g.time FROM sources s "
                           "JOIN segments g ON g.source = s.id LEFT JOIN files f ON f.id = g.file "
                           "WHERE s.hash = ? AND s.lang = ? AND g.target_lang = ? "
                           "ORDER BY g.time DESC, g.id DESC")))
        return found;
    q.bindValue(0, TextHash(text));
    q.bindValue(1, from);
    q.bindValue(2, to);
    if (!d->Exec(q))
        return found;
    while (q.next()) {
        if (q.value(0).toString() != text)
            continue;
        found.append({text, q.value(1).toString(), from, to, q.value(2).toByteArray(),
                      q.value(3).toString(), TimeOf(q.value(4).toLongLong())});
    }
    return found;
}

QList<Suggestion> PhraseDatabase::Suggest(const QString& text, const QString& sourceLanguage,
                                          const QString& targetLanguage, int limit,
                                          int minimumSimilarity)
{
    QList<Suggestion> suggestions;
    for (const MemorySegment& exact : ExactMatches(text, sourceLanguage, targetLanguage)) {
        if (suggestions.size() >= limit)
            return suggestions;
        suggestions.append({exact, 100});
    }
    if (!d->error.isEmpty() || suggestions.size() >= limit)
        return suggestions;
    const QList<QString> trigrams = TextTrigrams(text);
    if (trigrams.isEmpty())
        return suggestions;

    // How many originals hold each trigram; the rarest ones find the candidates cheapest. The
    // counts read before another connection wrote the memory may tell a trigram it has since
    // added (above all one it did not hold at all) as absent: they are read anew.
    const std::optional<QVariant> dataVersion = d->Value(QStringLiteral("PRAGMA data_version"));
    if (!dataVersion)
        return suggestions;
    if (dataVersion->toLongLong() != d->dataVersion) {
        d->trigramCounts.clear();
        d->dataVersion = dataVersion->toLongLong();
    }
    QSqlQuery count(d->Db());
    if (!d->Prepare(count, QStringLiteral("SELECT doc FROM temp.trigram_counts WHERE term = ?")))
        return suggestions;
    QList<std::pair<qint64, QString>> bySize;
    for (const QString& trigram : trigrams) {
        auto known = d->trigramCounts.constFind(trigram);
        if (known == d->trigramCounts.constEnd()) {
            count.bindValue(0, trigram);
            if (!d->Exec(count))
                return suggestions;
            known =
                d->trigramCounts.insert(trigram, count.next() ? count.value(0).toLongLong() : 0);
            count.finish();
        }
        if (*known > 0)
            bySize.append({*known, trigram});
    }
    if (bySize.isEmpty())
        return suggestions;
    std::sort(bySize.begin(), bySize.end());
    QStringList parts;
    QList<QString> terms;
    qint64 postings = 0;
    for (const auto& [size, trigram] : bySize) {
        const qint64 read = std::min(size, TrigramCap);
        if (!terms.isEmpty() && postings + read > PostingBudget)
            break;
        postings += read;
        terms.append(TrigramQuery(trigram));
        parts.append(QStringLiteral("SELECT id FROM (SELECT rowid AS id FROM source_trigrams "
                                    "WHERE source_trigrams MATCH ? ORDER BY rowid DESC LIMIT %1)")
                         .arg(TrigramCap));
    }
    const QString sql =
        QStringLiteral("SELECT s.id, s.text FROM (SELECT id, count(*) AS hits FROM (%1) "
                       "GROUP BY id ORDER BY hits DESC LIMIT %2) AS c "
                       "JOIN sources s ON s.id = c.id WHERE s.lang = ? ORDER BY c.hits DESC")
            .arg(parts.join(QStringLiteral(" UNION ALL ")))
            .arg(CandidateLimit);
    QSqlQuery candidates(d->Db());
    if (!d->Prepare(candidates, sql))
        return suggestions;
    for (qsizetype i = 0; i < terms.size(); ++i)
        candidates.bindValue(int(i), terms[i]);
    const QString from = StoredLanguage(sourceLanguage);
    const QString to = StoredLanguage(targetLanguage);
    candidates.bindValue(int(terms.size()), from);
    if (!d->Exec(candidates))
        return suggestions;
    struct Candidate
    {
        qint64 id;
        QString text;
        int similarity;
    };
    std::vector<Candidate> alike;
    while (candidates.next()) {
        QString original = candidates.value(1).toString();
        if (original == text)
            continue; // the exact matches are in already
        const int similarity = TextSimilarity(text, original);
        if (similarity >= minimumSimilarity)
            alike.push_back({candidates.value(0).toLongLong(), std::move(original), similarity});
    }
    // Between originals as alike, the one nearer in length to the text, then any fixed order.
    std::sort(alike.begin(), alike.end(), [&text](const Candidate& a, const Candidate& b) {
        if (a.similarity != b.similarity)
            return a.similarity > b.similarity;
        const qsizetype x = std::abs(a.text.size() - text.size());
        const qsizetype y = std::abs(b.text.size() - text.size());
        return x != y ? x < y : a.text < b.text;
    });

    QSqlQuery translations(d->Db());
    if (!d->Prepare(translations,
                    QStringLiteral("SELECT g.target, g.key, f.path, g.time FROM segments g "
                                   "LEFT JOIN files f ON f.id = g.file "
                                   "WHERE g.source = ? AND g.target_lang = ? "
                                   "ORDER BY g.time DESC, g.id DESC")))
        return suggestions;
    for (const Candidate& c : alike) {
        translations.bindValue(0, c.id);
        translations.bindValue(1, to);
        if (!d->Exec(translations))
            return suggestions;
        while (translations.next() && suggestions.size() < limit)
            suggestions.append(
                {{c.text, translations.value(0).toString(), from, to,
                  translations.value(1).toByteArray(), translations.value(2).toString(),
                  TimeOf(translations.value(3).toLongLong())},
                 c.similarity});
        translations.finish();
        if (suggestions.size() >= limit)
            break;
    }
    return suggestions;
}

QList<LanguagePairCount> PhraseDatabase::CountSegments()
{
    QList<LanguagePairCount> counts;
    if (!d->Ready())
        return counts;
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, QStringLiteral("SELECT s.lang, g.target_lang, count(*) FROM segments g "
                                      "JOIN sources s ON s.id = g.source "
                                      "GROUP BY s.lang, g.target_lang ORDER BY 1, 2")) ||
        !d->Exec(q))
        return counts;
    while (q.next())
        counts.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    return counts;
}

bool PhraseDatabase::ForEachSegment(const SegmentFilter& filter,
                                    const std::function<bool(const MemorySegment&)>& visit)
{
    if (!d->Ready())
        return false;
    QString sql = QStringLiteral("SELECT s.text, g.target, s.lang, g.target_lang, g.key, f.path, "
                                 "g.time FROM segments g JOIN sources s ON s.id = g.source "
                                 "LEFT JOIN files f ON f.id = g.file WHERE 1");
    if (!filter.sourceLanguage.isEmpty())
        sql += QStringLiteral(" AND s.lang = :from");
    if (!filter.targetLanguage.isEmpty())
        sql += QStringLiteral(" AND g.target_lang = :to");
    sql += QStringLiteral(" ORDER BY g.id");
    QSqlQuery q(d->Db());
    if (!d->Prepare(q, sql))
        return false;
    if (!filter.sourceLanguage.isEmpty())
        q.bindValue(QStringLiteral(":from"), StoredLanguage(filter.sourceLanguage));
    if (!filter.targetLanguage.isEmpty())
        q.bindValue(QStringLiteral(":to"), StoredLanguage(filter.targetLanguage));
    if (!d->Exec(q))
        return false;
    MemorySegment s;
    while (q.next()) {
        s.source = q.value(0).toString();
        s.target = q.value(1).toString();
        s.sourceLanguage = q.value(2).toString();
        s.targetLanguage = q.value(3).toString();
        s.key = q.value(4).toByteArray();
        s.file = q.value(5).toString();
        s.time = TimeOf(q.value(6).toLongLong());
        if (!visit(s))
            return true;
    }
    if (q.lastError().isValid())
        return d->Fail(q.lastError());
    return true;
}
