// How alike two originals are: the word-level distance, and the placeholders and tags that a
// suggestion must carry over; and the words a changed original lost and gained.
#include "textsimilarity.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot is run by QtTest, and each *_data slot supplies the rows for the slot of the
// same name without the suffix, so a new case is one more newRow line with the same columns.
class TestTextSimilarity : public QObject
{
    Q_OBJECT

private slots:
    // The expected percents follow from counting words: one word of four replaced leaves 3 of 4
    // alike, 75; one of five added leaves 4 of 5, 80; 2 of 3 gives 66, so a fraction is cut down,
    // not rounded.
    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("percent");
        QTest::newRow("same") << u"Save changes"_s << u"Save changes"_s << 100;
        // Both texts hold the same words, yet 100 is kept for texts that are exactly equal, so the
        // result drops to 99.
        QTest::newRow("blanks do not count, but it is not the same text")
            << u"Save  changes"_s << u"Save changes "_s << 99;
        QTest::newRow("one word of four replaced")
            << u"Delete the selected items"_s << u"Delete the selected files"_s << 75;
        QTest::newRow("one word of five added")
            << u"Delete the selected items"_s << u"Delete all the selected items"_s << 80;
        QTest::newRow("case of one word of two") << u"Save changes"_s << u"save changes"_s << 75;
        // "Log out!" counts as three words with "Log out" two of them, 2 of 3, which is 66.
        QTest::newRow("punctuation is a word") << u"Log out"_s << u"Log out!"_s << 66;
        QTest::newRow("nothing in common") << u"Log out"_s << u"Payment refused"_s << 0;
        QTest::newRow("one side empty") << u""_s << u"Log out"_s << 0;
        QTest::newRow("letters beyond ASCII")
            << u"Сохранить изменения"_s << u"Сохранить все изменения"_s << 66;
        // Placeholders and tags differ: at most 90, however alike the rest.
        QTest::newRow("printf conversion") << u"Showing %d of %d results on this page"_s
                                           << u"Showing %s of %d results on this page"_s << 87;
        // Of nine words, the two swapped placeholders are two replaced words, 7 of 9, 77; their
        // set is the same on both sides, so no cap applies.
        QTest::newRow("printf arguments in another order, the same placeholders")
            << u"From %1$s to %2$s in the shop catalogue today"_s
            << u"From %2$s to %1$s in the shop catalogue today"_s << 77;
        QTest::newRow("brace name") << u"Hello {name}, welcome to the shop again"_s
                                    << u"Hello {user}, welcome to the shop again"_s << 87;
        QTest::newRow("colon name placeholder dropped")
            << u"The field :attribute must be a number here"_s
            << u"The field attribute must be a number here"_s << 87;
        QTest::newRow("tag dropped") << u"Read the <b>terms</b> of use before you buy here"_s
                                     << u"Read the terms of use before you buy here"_s << 81;
        // Eleven words with one replaced would be 10 of 11, 90 after cutting, and the cap of 90
        // keeps it there.
        QTest::newRow("more words than the cap leaves")
            << u"Your order number %d has been shipped to your address today"_s
            << u"Your order number %s has been shipped to your address today"_s << 90;
        // Prose that only looks like one stays prose: no cap.
        QTest::newRow("percent sign of a number")
            << u"100% sure that you want to leave the shop now?"_s
            << u"100% sure that you want to leave the shop today?"_s << 91;
        QTest::newRow("time and url colons")
            << u"Opens at 10:30, see http://example.org for more of our hours"_s
            << u"Opens at 10:45, see http://example.org for more of our hours"_s << 94;
        QTest::newRow("a lone less-than") << u"Price < 10 euros in the whole shop"_s
                                          << u"Price < 20 euros in the whole shop"_s << 87;
    }
    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, percent);
        QCOMPARE(TextSimilarity(a, b), percent);
        // Calling with the arguments swapped must give the same percent, so any change to the
        // measure has to stay symmetric.
        QCOMPARE(TextSimilarity(b, a), percent);
    }

    void placeholdersAndTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // The expected list is sorted and holds each placeholder once; "%%" and the lone "%" of
        // "5% off" are not placeholders.
        QTest::newRow("printf") << u"%s of %1$d, %05.2f and %'*10s; 100%% and 5% off"_s
                                << QStringList{u"%'*10s"_s, u"%05.2f"_s, u"%1$d"_s, u"%s"_s};
        QTest::newRow("braces") << u"{name} {0} {a.b-c} { x } {}"_s
                                << QStringList{u"{0}"_s, u"{a.b-c}"_s, u"{name}"_s};
        QTest::newRow("colons") << u":count items; Note: at 10:30 via https://x (:a_1)"_s
                                << QStringList{u":a_1"_s, u":count"_s};
        // Tags come back lowercased, stripped of attributes and with "<br />" written as "<br/>",
        // while "<" and ">" with blanks around them are not tags.
        QTest::newRow("tags") << u"<a href=\"x\">link</a><br /><B>x</B> a < b > c"_s
                              << QStringList{u"</a>"_s, u"</b>"_s, u"<a>"_s, u"<b>"_s, u"<br/>"_s};
    }
    // The comparison is of whole lists, so both the order and the absence of repeats are part of
    // what is checked.
    void placeholdersAndTags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(PlaceholdersAndTags(text), found);
    }

    void diffWords_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("removed"); // the runs of before, as text
        QTest::addColumn<QStringList>("inserted");
        QTest::newRow("same") << u"Save changes"_s << u"Save changes"_s << QStringList{}
                              << QStringList{};
        // A removed or inserted run goes from the first to the last changed word of a stretch and
        // takes the blanks between them, as "the file" is one run here.
        QTest::newRow("words replaced in the middle, the blanks between them one run")
            << u"Save the file now"_s << u"Save all files now"_s << QStringList{u"the file"_s}
            << QStringList{u"all files"_s};
        // Where words are changed in two places apart, each place gives its own run, so "Please
        // log" and "to your account" are two inserted runs.
        QTest::newRow("words put in at the start and at the end")
            << u"Log in"_s << u"Please log in to your account"_s << QStringList{u"Log"_s}
            << QStringList{u"Please log"_s, u"to your account"_s};
        QTest::newRow("only blanks changed")
            << u"Log  in"_s << u"Log in "_s << QStringList{} << QStringList{};
        QTest::newRow("a placeholder is one word")
            << u"You have %d new messages"_s << u"You have %s new messages"_s
            << QStringList{u"%d"_s} << QStringList{u"%s"_s};
        // Of "a b a" and "b a b", the longest common part "b a" (or "a b") stays.
        QTest::newRow("the most words kept") << u"red blue red"_s << u"blue red blue"_s
                                             << QStringList{u"red"_s} << QStringList{u"blue"_s};
        QTest::newRow("one side empty")
            << QString() << u"New"_s << QStringList{} << QStringList{u"New"_s};
        // Too many words between the common start and end to compare them all: all changed.
        QString many, other;
        // Each side gets 1100 words between the shared "Start" and "end", each one shifted by one
        // against the other.
        for (int i = 0; i < 1100; ++i) {
            many += u"w%1 "_s.arg(i);
            other += u"w%1 "_s.arg(i + 1);
        }
        // A run covers words and the blanks between them but not the blank after the last word,
        // hence the trimmed texts.
        QTest::newRow("beyond the words compared")
            << u"Start "_s + many + u"end"_s << u"Start "_s + other + u"end"_s
            << QStringList{many.trimmed()} << QStringList{other.trimmed()};
    }
    void diffWords()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, inserted);
        const WordDiff diff = DiffWords(before, after);
        // Turns each run, a start and a length in characters, back into the slice of the text it
        // was taken from.
        const auto texts = [](const QString& text, const QList<WordRun>& runs) {
            QStringList out;
            for (const WordRun& run : runs)
                out << text.sliced(run.start, run.length);
            return out;
        };
        QCOMPARE(texts(before, diff.removed), removed);
        QCOMPARE(texts(after, diff.inserted), inserted);
    }

    void trigrams()
    {
        QCOMPARE(TextTrigrams(u"Ab"_s), QList<QString>{});
        // Trigrams are lowercased and given once each: "ababa" has three windows, but the third
        // repeats the first, leaving two.
        QCOMPARE(TextTrigrams(u"AbAbA"_s), (QList<QString>{u"aba"_s, u"bab"_s}));
        // Characters beyond the basic plane are one character each, as SQLite counts them.
        QCOMPARE(TextTrigrams(u"a😀b"_s), QList<QString>{u"a😀b"_s});
        // With a limit of 4 given, exactly four trigrams come back although the text offers many
        // more.
        const QList<QString> spread = TextTrigrams(QString(500, u'x') + u"abcdefghijklmnop"_s, 4);
        QCOMPARE(spread.size(), 4);
    }
};

// Runs the tests with a core application and no GUI, so they can run where no display is
// available.
QTEST_GUILESS_MAIN(TestTextSimilarity)
#include "tst_textsimilarity.moc"
