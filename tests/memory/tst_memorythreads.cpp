// The memory's threads as a window uses them: pairs decoded and written on the writer's thread,
// which waits out another connection's long write instead of failing.
#include "memoryfixture.h"
#include "translationmemory.h"

#include <QTimer>

class TestMemoryThreads : public QObject
{
    Q_OBJECT

private slots:
    // The window's save of a million states holds the database for seconds, longer than a
    // write waits for another: the pairs given meanwhile are written once it is done.
    void writesBehindAnotherWriter()
    {
        QTemporaryDir dir;
        OPEN_DATABASE(db, dir);
        OtherConnection other(dir.filePath(u"phrases.sqlite"_s));
        QVERIFY(other.Open());
        QVERIFY(other.Exec(u"BEGIN IMMEDIATE"_s));
        bool committed = false;
        QTimer::singleShot(2500, this, [&] { committed = other.Exec(u"COMMIT"_s); });

        TranslationMemory memory(db.Path());
        // Counted on this thread: the writer's thread emits them.
        QStringList failed;
        bool written = false;
        connect(&memory, &TranslationMemory::Failed, this,
                [&failed](const QString& message) { failed << message; });
        connect(&memory, &TranslationMemory::AllWritten, this, [&written] { written = true; });
        // Texts as a windows-1251 file holds them, one in the file's bytes and one typed.
        const QByteArray file = "define('_SAVE', '\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc');";
        DocumentPairs pairs;
        pairs.Share(file);
        pairs.Append(QByteArrayView(file).sliced(8, 5), "Save", QByteArrayView(file).sliced(17, 9));
        pairs.Append("_QUIT", "Quit", QByteArray("\xc2\xfb\xf5\xee\xe4"));
        MemorySegment common;
        common.sourceLanguage = u"en"_s;
        common.targetLanguage = u"ru"_s;
        common.file = u"/srv/shop/lang/russian.php"_s;
        memory.Add(std::move(pairs), TextCodec("windows-1251"), common);

        QTRY_VERIFY_WITH_TIMEOUT(written, 20000);
        QVERIFY(committed);
        QCOMPARE(failed, QStringList());
        const QList<MemorySegment> save = db.ExactMatches(u"Save"_s, u"en"_s, u"ru"_s);
        QCOMPARE(save.size(), 1);
        QCOMPARE(save[0].target, u"Сохранить"_s);
        QCOMPARE(save[0].key, QByteArray("_SAVE"));
        QCOMPARE(save[0].file, common.file);
        QCOMPARE(db.ExactMatches(u"Quit"_s, u"en"_s, u"ru"_s).value(0).target, u"Выход"_s);
    }
};

QTEST_GUILESS_MAIN(TestMemoryThreads)
#include "tst_memorythreads.moc"
