// The phrase database on real SQLite files: review states kept across sessions, the ways an
// open fails, another program holding the file, and the translation memory's lookups.
#include "memoryfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <atomic>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

// States for four keys. Together they cover each review state, an empty original, and a key with a
// NUL and non-ASCII bytes inside, so keys are checked as byte arrays of explicit length.
PhraseReviews SampleReviews()
{
    PhraseReviews r;
    r.insert("_SAVE", {ReviewState::rsTranslated, "Save"});
    r.insert("_DELETE", {ReviewState::rsNeedsReview, "Delete the item"});
    r.insert("_NEW", {ReviewState::rsUntranslated, QByteArray()});
    // Keys and originals are bytes of any encoding: windows-1251 letters, a NUL, a quote.
    r.insert(QByteArray("$lang['\xcf\xf0\xe8']\0x", 15),
             {ReviewState::rsTranslated, "\xff\x00\x01"});
    return r;
}

// Formats each suggestion as its target, a space and its similarity, the form the expected lists
// use, as "Mot de passe 100".
QStringList Targets(const QList<Suggestion>& suggestions)
{
    QStringList t;
    for (const Suggestion& s : suggestions)
        t << s.segment.target + u' ' + QString::number(s.similarity);
    return t;
}

} // namespace

class TestPhraseDatabase : public QObject
{
    Q_OBJECT

private slots:
    // States saved by one database object are read by a new object on the same file, and each set
    // is kept per language file. french.php is created so that a link to it and a path through
    // ".." can lead to it. russian.php is never created.
    void statesSurviveReopening()
    {
        QTemporaryDir dir;
        const QString french = dir.filePath(u"french.php"_s);
        const QString russian = dir.filePath(u"russian.php"_s);
        // An empty file is enough: it exists so the link below has a target.
        QFile(french).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(french, dir.filePath(u"link.php"_s)));
        {
            // This object is destroyed at the end of the block, so the loads below read what
            // reached the file, not anything held by that object.
            OPEN_DATABASE(db, dir);
            QVERIFY(db.SaveStates(french, SampleReviews()));
            QVERIFY(db.SaveStates(russian, {{"_SAVE", {ReviewState::rsNeedsReview, "Save"}}}));
        }
        OPEN_DATABASE(db, dir);
        PhraseReviews loaded;
        QVERIFY(db.LoadStates(french, loaded));
        QCOMPARE(loaded, SampleReviews());
        // Another name of the same file finds the same states: a link, a path with "..".
        QVERIFY(db.LoadStates(dir.filePath(u"link.php"_s), loaded));
        // Only the sizes are compared for the other names; the full map was already compared for
        // the real path.
        QCOMPARE(loaded.size(), SampleReviews().size());
        QVERIFY(db.LoadStates(dir.filePath(u"sub/../french.php"_s), loaded));
        QCOMPARE(loaded.size(), SampleReviews().size());
        // A file that does not exist (yet) keeps its states by its absolute path.
        QVERIFY(db.LoadStates(russian, loaded));
        QCOMPARE(loaded.value("_SAVE").state, ReviewState::rsNeedsReview);

        // A save replaces the file's states: a key no longer saved is gone.
        PhraseReviews fewer = SampleReviews();
        fewer.remove("_DELETE");
        // _SAVE's state changes too, so the replacement shows in a changed value as well as in the
        // missing key.
        fewer["_SAVE"].state = ReviewState::rsNeedsReview;
        QVERIFY(db.SaveStates(french, fewer));
        QVERIFY(db.LoadStates(french, loaded));
        QCOMPARE(loaded, fewer);

        // After ForgetFile, a load still succeeds, but with an empty map, just as for a file never
        // saved.
        QVERIFY(db.ForgetFile(french));
        QVERIFY(db.LoadStates(french, loaded));
        QVERIFY(loaded.isEmpty());
        QVERIFY(db.LoadStates(russian, loaded));
        QCOMPARE(loaded.size(), 1); // the other file's states are untouched
        QVERIFY(db.LoadStates(dir.filePath(u"never-saved.php"_s), loaded));
        QVERIFY(loaded.isEmpty());
        // None of the calls above left an error message behind.
        QVERIFY(db.ErrorString().isEmpty());
    }

    // Each row gives what phrases.sqlite holds before the open, and a part of the message
    // expected. "other" and "newer" are markers that openFails turns into real SQLite databases.
    // The first gets an unrelated table. The second also gets an application id and user_version
    // 99.
    void openFails_data()
    {
        QTest::addColumn<QByteArray>("contents"); // of phrases.sqlite before the open
        QTest::addColumn<QString>("message");
        // A PHP file padded with blanks: bytes that are no SQLite database.
        QTest::newRow("text file")
            << QByteArray("<?php\ndefine('_SAVE', 'Save');\n" + QByteArray(2000, ' '))
            << u"is not a phrase database"_s;
        QTest::newRow("another program's database")
            << QByteArray("other") << u"another program's database"_s;
        QTest::newRow("newer schema") << QByteArray("newer") << u"newer version of Quillmar"_s;
    }
    void openFails()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"phrases.sqlite"_s);
        // The marker databases are built through a separate connection, which is closed again when
        // other leaves this scope, before the open is tried.
        if (contents == "other" || contents == "newer") {
            OtherConnection other(path);
            QVERIFY(other.Open());
            QVERIFY(other.Exec(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"_s));
            if (contents == "newer") {
                QVERIFY(other.Exec(u"PRAGMA application_id = 1364026733"_s));
                QVERIFY(other.Exec(u"PRAGMA user_version = 99"_s));
            }
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        // The file is read before the open, so the comparison below shows the failed open wrote
        // nothing, not even a schema into the foreign database.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        PhraseDatabase db;
        QVERIFY(!db.Open(path));
        QVERIFY2(db.ErrorString().contains(message), qPrintable(db.ErrorString()));
        // The message also has to name the path, so it says which file failed.
        QVERIFY(db.ErrorString().contains(path));
        QVERIFY(!db.IsOpen());
        // Nothing was written over the file, and the closed object refuses work with a message.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        PhraseReviews reviews;
        // An object whose open failed refuses each call: SaveStates returns false and leaves a
        // message, and Suggest returns nothing.
        QVERIFY(!db.SaveStates(path, reviews));
        QVERIFY(!db.ErrorString().isEmpty());
        QVERIFY(db.Suggest(u"Save"_s, u"en"_s, u"fr"_s).isEmpty());
    }

    void readOnlyFolderFails()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"ro"_s);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(folder);
        bool mounted = false;
        // Root ignores permission bits, so a read-only tmpfs is mounted over the folder instead.
        // The test is skipped where mounting is not allowed.
        if (::geteuid() == 0) {
            // Root writes through mode bits; a read-only file system stops it.
            mounted = ::mount("tmpfs", native.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            if (!mounted)
                QSKIP("cannot mount a read-only file system here");
        } else {
            // With only owner read and search, the folder can be listed but nothing can be created
            // in it.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        // This runs on every way out of the test, including a failed QVERIFY. It detaches the
        // mount and gives write permission back, so QTemporaryDir can remove the folder.
        auto undo = qScopeGuard([&] {
            if (mounted)
                ::umount2(native.constData(), MNT_DETACH);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        PhraseDatabase db;
        QVERIFY(!db.Open(folder + u"/phrases.sqlite"_s));
        QVERIFY2(db.ErrorString().contains(u"cannot be written"_s), qPrintable(db.ErrorString()));
        QVERIFY(!db.IsOpen());
        // Nor can a folder be made inside it.
        QVERIFY(!db.Open(folder + u"/sub/phrases.sqlite"_s));
        QVERIFY2(db.ErrorString().contains(u"Cannot create the folder"_s),
                 qPrintable(db.ErrorString()));
    }

    // A database another program keeps locked: opening it waits for the lock, then says so.
    void lockedBeforeItIsSetUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"phrases.sqlite"_s);
        OtherConnection other(path);
        QVERIFY(other.Open());
        // The table makes the file a non-empty database before the exclusive transaction locks it.
        QVERIFY(other.Exec(u"CREATE TABLE x (y)"_s));
        QVERIFY(other.Exec(u"BEGIN EXCLUSIVE"_s));
        PhraseDatabase db;
        // With a 300 ms busy timeout, the failing open must take about that long; the check below
        // allows 50 ms less.
        db.SetBusyTimeout(300);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!db.Open(path));
        QVERIFY(waited.elapsed() >= 250);
        QVERIFY2(db.ErrorString().contains(u"in use by another program"_s),
                 qPrintable(db.ErrorString()));
        // Once the lock is released and the foreign table dropped, the same object opens the file.
        // So a failed open leaves the object usable for another try.
        QVERIFY(other.Exec(u"ROLLBACK"_s));
        QVERIFY(other.Exec(u"DROP TABLE x"_s));
        QVERIFY2(db.Open(path), qPrintable(db.ErrorString()));
    }

    // Once set up, the write-ahead log lets one read while another writes; a write waits for the
    // other's write to end, up to the busy timeout.
    void writerOfAnotherProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"phrases.sqlite"_s);
        const QString file = dir.filePath(u"fr.php"_s);
        OPEN_DATABASE(db, dir);
        QVERIFY(db.SaveStates(file, SampleReviews()));
        // A short timeout for the first part, where the other connection never gives up its write
        // lock while the calls wait.
        db.SetBusyTimeout(200);
        {
            OtherConnection other(path);
            QVERIFY(other.Open());
            // BEGIN IMMEDIATE takes the write lock at once. The uncommitted DELETE shows that
            // reads are not blocked by it and do not see it.
            QVERIFY(other.Exec(u"BEGIN IMMEDIATE"_s));
            QVERIFY(other.Exec(u"DELETE FROM states"_s));
            PhraseReviews loaded;
            QVERIFY2(db.LoadStates(file, loaded), qPrintable(db.ErrorString()));
            QCOMPARE(loaded, SampleReviews()); // the other's uncommitted delete is not seen
            // Both kinds of write fail once the 200 ms run out while the other connection holds
            // the lock: saving states and adding segments alike.
            QVERIFY(!db.SaveStates(file, {}));
            QVERIFY2(db.ErrorString().contains(u"in use by another program"_s),
                     qPrintable(db.ErrorString()));
            QVERIFY(!db.AddSegments(ShopMemory()));
            QVERIFY(other.Exec(u"ROLLBACK"_s));
        }
        // A writer that ends within the timeout is waited for.
        db.SetBusyTimeout(10000);
        std::atomic<bool> holding = false;
        std::thread writer([&] {
            OtherConnection other(path, u"writer"_s);
            other.Exec(u"BEGIN IMMEDIATE"_s);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.Exec(u"COMMIT"_s);
        });
        // Spins until the thread holds its lock. Without this, the save below could start before
        // BEGIN IMMEDIATE and never wait at all.
        while (!holding)
            std::this_thread::yield();
        QElapsedTimer waited;
        waited.start();
        const bool saved = db.SaveStates(file, {});
        writer.join();
        QVERIFY2(saved, qPrintable(db.ErrorString()));
        // When holding turns true, the thread has a 300 ms sleep ahead of it. The 200 ms bound
        // leaves room for time that passes before the timer starts.
        QVERIFY(waited.elapsed() >= 200);
        PhraseReviews loaded;
        QVERIFY(db.LoadStates(file, loaded));
        // The empty map saved while the writer waited replaced all the states the first save
        // wrote.
        QVERIFY(loaded.isEmpty());
    }

    void exactMatches()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(ShopMemory()));
        QList<MemorySegment> found = db.ExactMatches(u"Save changes"_s, u"en"_s, u"ru"_s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].target, u"Сохранить изменения"_s);
        QCOMPARE(found[0].key, QByteArray("_SAVE"));
        QCOMPARE(found[0].file, u"/srv/shop/lang/russian.php"_s);
        // The stored time comes back as the same UTC time Segment gave it.
        QCOMPARE(found[0].time, At("2023-05-01T10:00:00"));
        // Exact is exact: case, a blank more, another language pair.
        QVERIFY(db.ExactMatches(u"save changes"_s, u"en"_s, u"fr"_s).isEmpty());
        QVERIFY(db.ExactMatches(u"Save changes "_s, u"en"_s, u"fr"_s).isEmpty());
        QVERIFY(db.ExactMatches(u"Save changes"_s, u"en"_s, u"de"_s).isEmpty());
        // Codes are compared as languages: fr_FR is French.
        QCOMPARE(db.ExactMatches(u"Save changes"_s, u"en-US"_s, u"fr_FR"_s).size(), 1);

        // The same pair again is kept once, with the newer time, key and file; an older copy
        // changes nothing; another translation of the same text is a segment of its own.
        QVERIFY(db.AddSegments({Segment(u"Save changes"_s, u"Enregistrer les modifications"_s, "en",
                                        "fr", "_SAVE2", u"/b.php"_s, "2024-01-01T00:00:00"),
                                Segment(u"Save changes"_s, u"Enregistrer les modifications"_s, "en",
                                        "fr", "_OLD", u"/c.php"_s, "2020-01-01T00:00:00"),
                                Segment(u"Save changes"_s, u"Enregistrer"_s, "en", "fr", "_S", {},
                                        "2023-01-01T00:00:00")}));
        // Of the three pairs added, the newer copy of the ShopMemory pair replaces its time, key
        // and file. The older copy changes nothing. "Enregistrer" is a new segment. So two French
        // matches remain.
        found = db.ExactMatches(u"Save changes"_s, u"en"_s, u"fr"_s);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].target, u"Enregistrer les modifications"_s); // newest first
        QCOMPARE(found[0].key, QByteArray("_SAVE2"));
        QCOMPARE(found[0].file, u"/b.php"_s);
        QCOMPARE(found[0].time, At("2024-01-01T00:00:00"));
        QCOMPARE(found[1].target, u"Enregistrer"_s);
        // Segment's default file is an empty QString, and it comes back empty.
        QCOMPARE(found[1].file, QString());

        // ShopMemory's ten English-French segments plus the new "Enregistrer" make 11, and its two
        // English-Russian segments make 2. The test expects the fr pair to come first.
        const QList<LanguagePairCount> counts = db.CountSegments();
        QCOMPARE(counts.size(), 2);
        QCOMPARE(counts[0].sourceLanguage, u"en"_s);
        QCOMPARE(counts[0].targetLanguage, u"fr"_s);
        QCOMPARE(counts[0].segments, 11);
        QCOMPARE(counts[1].targetLanguage, u"ru"_s);
        QCOMPARE(counts[1].segments, 2);
    }

    // Each row gives an English text, the target language, and the expected suggestions, formatted
    // by Targets, best first. Similarity is a percentage, and 100 means the source text is the
    // same.
    void suggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected"); // translation and similarity, best first

        // The exact source scores 100, and the singular "item" text, one word apart, follows at
        // 75.
        QTest::newRow("exact first, then alike")
            << u"Delete the selected items"_s << u"fr"_s
            << QStringList{u"Supprimer les éléments sélectionnés 100"_s,
                           u"Supprimer l'élément sélectionné 75"_s};
        // Neither stored text matches exactly, and both score 75; the test fixes the order in
        // which they come.
        QTest::newRow("one word differs")
            << u"Delete the selected files"_s << u"fr"_s
            << QStringList{u"Supprimer les éléments sélectionnés 75"_s,
                           u"Supprimer l'élément sélectionné 75"_s};
        // A difference only in case is not an exact match, so it scores below 100.
        QTest::newRow("case only")
            << u"save changes"_s << u"fr"_s << QStringList{u"Enregistrer les modifications 75"_s};
        // Asked for ru, only the Russian target of the message texts is offered, even though a
        // French one has the same source.
        QTest::newRow("other target language") << u"You have %d new message"_s << u"ru"_s
                                               << QStringList{u"У вас %d новых сообщений 80"_s};
        // A different placeholder or tag weighs more than its one word: at most 90 %.
        QTest::newRow("printf placeholder differs")
            << u"You have %s new messages"_s << u"fr"_s
            << QStringList{u"Vous avez %d nouveaux messages 80"_s};
        QTest::newRow("brace placeholder differs")
            << u"Welcome back, {user}!"_s << u"fr"_s << QStringList{u"Bon retour, {name} ! 80"_s};
        QTest::newRow("colon placeholder differs")
            << u"The field :name is required"_s << u"fr"_s
            << QStringList{u"Le champ :attribute est obligatoire 80"_s};
        // Alike enough for more than 90 % but for the placeholder: 90 %.
        QTest::newRow("placeholder differs in a long text")
            << u"Your order %d has been shipped and will arrive within two working days"_s
            << u"fr"_s
            << QStringList{
                   u"Votre commande %s a été expédiée et arrivera sous deux jours ouvrés 90"_s};
        // The long text again, with one ordinary word different instead of a placeholder: it may
        // score above 90, unlike the row before it.
        QTest::newRow("word differs in a long text")
            << u"Your order %s has been shipped and will arrive within three working days"_s
            << u"fr"_s
            << QStringList{
                   u"Votre commande %s a été expédiée et arrivera sous deux jours ouvrés 92"_s};
        // A different tag pair lowers the score to 71.
        QTest::newRow("markup differs")
            << u"Click <i>here</i> to log in"_s << u"fr"_s
            << QStringList{u"Cliquez <b>ici</b> pour vous connecter 71"_s};
        // A text sharing nothing with the memory gets an empty list.
        QTest::newRow("nothing alike")
            << u"Payment refused by the bank"_s << u"fr"_s << QStringList{};
        // A two-letter text gets no suggestion at all.
        QTest::newRow("too short for trigrams") << u"Go"_s << u"fr"_s << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(ShopMemory()));
        const QList<Suggestion> s = db.Suggest(text, u"en"_s, target);
        // A lookup that finds nothing must still leave no error message.
        QVERIFY2(db.ErrorString().isEmpty(), qPrintable(db.ErrorString()));
        QCOMPARE(Targets(s), expected);
        for (const Suggestion& one : s) {
            QCOMPARE(one.segment.sourceLanguage, u"en"_s);
            QCOMPARE(one.segment.targetLanguage, target);
            // Every ShopMemory segment has a key, so each suggestion must come back with the key
            // it was stored under.
            QVERIFY(!one.segment.key.isEmpty());
        }
    }

    void suggestionLimitAndThreshold()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QList<MemorySegment> many;
        // Twelve segments that differ only in their number, so one is exact and the rest are close
        // to it.
        for (int i = 0; i < 12; ++i)
            many << Segment(u"Delete the selected item number %1"_s.arg(i),
                            u"Supprimer l'élément numéro %1"_s.arg(i), "en", "fr");
        QVERIFY(db.AddSegments(many));
        // The default call returns five of the twelve.
        QCOMPARE(db.Suggest(u"Delete the selected item number 3"_s, u"en"_s, u"fr"_s).size(), 5);
        const QList<Suggestion> three =
            db.Suggest(u"Delete the selected item number 3"_s, u"en"_s, u"fr"_s, 3);
        QCOMPARE(three.size(), 3);
        // With a limit of 3, the exact segment comes first at 100, and the next best scores 83.
        QCOMPARE(three[0].similarity, 100);
        QCOMPARE(three[0].segment.target, u"Supprimer l'élément numéro 3"_s);
        QCOMPARE(three[1].similarity, 83);
        // A threshold of 90 leaves only the exact segment.
        QVERIFY(
            db.Suggest(u"Delete the selected item number 3"_s, u"en"_s, u"fr"_s, 5, 90).size() ==
            1);
        // Another source language holds none of them.
        QVERIFY(db.Suggest(u"Delete the selected item number 3"_s, u"de"_s, u"fr"_s).isEmpty());
    }

    // Segments missing a source, a target, or either language are dropped without failing the
    // call. Afterwards nothing is counted or visited.
    void segmentsWithoutTextOrLanguageAreSkipped()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(
            {Segment({}, u"Vide"_s, "en", "fr"), Segment(u"Empty"_s, {}, "en", "fr"),
             Segment(u"Empty"_s, u"Vide"_s, "", "fr"), Segment(u"Empty"_s, u"Vide"_s, "en", "")}));
        QVERIFY(db.CountSegments().isEmpty());
        int seen = 0;
        QVERIFY(db.ForEachSegment({}, [&seen](const MemorySegment&) { return ++seen, true; }));
        QCOMPARE(seen, 0);
    }

    void forEachSegmentFilters()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(ShopMemory()));
        // Visits the segments that match the given source and target languages, an empty language
        // matching any, and counts them.
        auto count = [&db](const char* from, const char* to) {
            int n = 0;
            db.ForEachSegment({QString::fromLatin1(from), QString::fromLatin1(to)},
                              [&n](const MemorySegment&) { return ++n, true; });
            return n;
        };
        QCOMPARE(count("", ""), 12);
        QCOMPARE(count("en", ""), 12);
        QCOMPARE(count("", "ru"), 2);
        // en_GB keeps its region, because GB is not English's usual region, so it does not match
        // the stored "en".
        QCOMPARE(count("en_GB", "fr"), 0);
        QCOMPARE(count("de", ""), 0);
        int visited = 0;
        // The walk stops when the callback returns false, here on the third call. Three segments
        // are visited, and ForEachSegment still reports success.
        QVERIFY(db.ForEachSegment({}, [&visited](const MemorySegment&) { return ++visited < 3; }));
        QCOMPARE(visited, 3);
    }

    // Two objects on two threads, one database: the window writes, a worker suggests.
    void workerThreadReadsWhileWindowWrites()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        QVERIFY(db.AddSegments(ShopMemory()));
        std::atomic<bool> stop = false;
        std::atomic<int> lookups = 0;
        QString workerError;
        // The worker opens its own object on the same file. Each of its lookups must keep finding
        // both French deletes while the main thread writes.
        std::thread worker([&] {
            PhraseDatabase mine;
            if (!mine.Open(dir.filePath(u"phrases.sqlite"_s))) {
                workerError = mine.ErrorString();
                return;
            }
            while (!stop) {
                if (mine.Suggest(u"Delete the selected files"_s, u"en"_s, u"fr"_s).size() < 2) {
                    workerError = mine.ErrorString() + u" (too few suggestions)"_s;
                    return;
                }
                ++lookups;
            }
        });
        // Thirty separate AddSegments calls, each a write of its own, run while the worker reads.
        for (int i = 0; i < 30; ++i)
            QVERIFY(db.AddSegments(
                {Segment(u"Item %1 saved"_s.arg(i), u"Élément %1"_s.arg(i), "en", "fr")}));
        // Stops only after five lookups have succeeded or the worker has reported an error.
        while (lookups < 5 && workerError.isEmpty())
            std::this_thread::yield();
        stop = true;
        worker.join();
        QVERIFY2(workerError.isEmpty(), qPrintable(workerError));
    }

    // The lookup's object read the memory before another object (the writer's thread) added to
    // it: what was added since is suggested all the same, also by trigrams it had found in no
    // original before.
    void suggestsWhatAnotherConnectionAddedSince()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(writer, dir);
        PhraseDatabase reader;
        QVERIFY(reader.Open(dir.filePath(u"phrases.sqlite"_s)));
        // The reader's first lookup runs on an empty memory and finds nothing, without error.
        QVERIFY(reader.Suggest(u"Delete the selected files"_s, u"en"_s, u"fr"_s).isEmpty());
        QVERIFY(reader.ErrorString().isEmpty());
        QVERIFY(writer.AddSegments(ShopMemory()));
        const QStringList found =
            Targets(reader.Suggest(u"Delete the selected files"_s, u"en"_s, u"fr"_s));
        // After the writer's commit, the same reader object finds both French deletes, the plural
        // one first at 75.
        QCOMPARE(found.value(0), u"Supprimer les éléments sélectionnés 75"_s);
        QCOMPARE(found.size(), 2);
    }

    // A database of the first schema (states and memory, no file languages), as that version
    // left it: opened, it is brought up to this one with all it held.
    void upgradesVersionOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"phrases.sqlite"_s);
        // Works on a copy of the old database, and makes the copy writable before opening it.
        QVERIFY(QFile::copy(QStringLiteral(QUILLMAR_TEST_DATA "/memory/phrases-v1.sqlite"), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const QString french = u"/srv/forum/lang/lang-french.php"_s;
        {
            OPEN_DATABASE(db, dir);
            PhraseReviews reviews;
            // The old file's states and memory are read through the upgraded schema: two states,
            // and the Password segment with its file and time.
            QVERIFY(db.LoadStates(french, reviews));
            QCOMPARE(reviews.size(), 2);
            QCOMPARE(reviews.value("_PASSWORD"),
                     (PhraseReview{ReviewState::rsTranslated, "Password"}));
            QCOMPARE(reviews.value("_EMAIL"), (PhraseReview{ReviewState::rsNeedsReview, "E-mail"}));
            const QList<Suggestion> found = db.Suggest(u"Password"_s, u"en"_s, u"fr"_s);
            QCOMPARE(Targets(found), QStringList{u"Mot de passe 100"_s});
            QCOMPARE(found[0].segment.file, french);
            QCOMPARE(found[0].segment.time, At("2023-05-01T10:00:00"));
            // Set to something first, so the check shows FileLanguage wrote an empty language for
            // a file the old schema had no entry for.
            QString language = u"unset"_s;
            QVERIFY(db.FileLanguage(french, language));
            QCOMPARE(language, QString());
            // Given as fr_FR, the language is read back as fr in the next session.
            QVERIFY(db.SetFileLanguage(french, u"fr_FR"_s));
            QVERIFY(db.AddSegments({Segment(u"Log in"_s, u"Connexion"_s, "en", "fr")}));
        }
        {
            // With the database object gone, a plain connection reads user_version, to confirm the
            // upgrade reached the file.
            OtherConnection other(path);
            QVERIFY(other.Open());
            QSqlQuery version(QSqlDatabase::database(u"other"_s, false));
            QVERIFY(version.exec(u"PRAGMA user_version"_s) && version.next());
            QCOMPARE(version.value(0).toInt(), PhraseDatabase::SchemaVersion);
        }
        OPEN_DATABASE(db, dir);
        QString language;
        QVERIFY(db.FileLanguage(french, language));
        QCOMPARE(language, u"fr"_s);
        // Another name of the file finds it too; an empty language forgets it.
        QVERIFY(db.FileLanguage(u"/srv/forum/lang/../lang/lang-french.php"_s, language));
        QCOMPARE(language, u"fr"_s);
        // An empty language removes the file's entry, which then reads back as empty.
        QVERIFY(db.SetFileLanguage(french, QString()));
        QVERIFY(db.FileLanguage(french, language));
        QCOMPARE(language, QString());
        // The first language pair now counts three segments: those from the old file plus the one
        // added above.
        QCOMPARE(db.CountSegments().value(0).segments, 3);
    }

    void defaultPathFollowsTheEnvironment()
    {
        // The environment variable replaces the default path outright.
        qputenv("QUILLMAR_DATABASE", "/tmp/elsewhere/phrases.db");
        QCOMPARE(PhraseDatabase::DefaultPath(), u"/tmp/elsewhere/phrases.db"_s);
        // Unset again before the next check, so the default path is back. It ends in
        // phrases.sqlite.
        qunsetenv("QUILLMAR_DATABASE");
        QVERIFY(PhraseDatabase::DefaultPath().endsWith(u"/phrases.sqlite"_s));
    }
};

QTEST_GUILESS_MAIN(TestPhraseDatabase)
#include "tst_phrasedatabase.moc"
