/*
 * Drives the main window's search commands through their actions and the find dialog, and checks
 * where the current cell ends up, the status line, and what the scripted seam records as notices
 * or errors. Each test opens a template and translation pair through File > Open. The seam hands
 * out the queued file names in order. Find, Again and FindText search from the current row, and
 * the dialog's checkboxes choose the columns, case sensitivity, mask handling and direction. The
 * next-missing and next-untranslated commands walk the phrase states the fixture pair gives. init
 * builds a fresh folder, seam and form for every test, and cleanup fails the test if the seam
 * counted anything unexpected.
 */
#include "../support/fixture.h"
#include "find.h"
#include "gridkeys.h"
#include "mainform.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "scriptedseam.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

class TestSearchCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findStartsAtCurrentRowAgainBelow();
    void findWrapsAround_data();
    void findWrapsAround();
    void findOptions_data();
    void findOptions();
    void invalidMaskShowsErrorAndStays();
    void caseFoldingBeyondAscii();
    void dialogKeepsContentsWhenClosed();
    void againNeedsText();
    void nextStateWalksAndStops();
    void templateOnlyEverythingMissing();

private:
    void Open(const QByteArray& templ, const QByteArray& translation);
    void Search(const QString& text, bool again = false);
    // The row of the grid's current cell.
    int Row() { return m_form->DrawGrid()->currentIndex().row(); }
    // Moves the current cell to the given row and always puts it in column 2, whatever column it
    // was in before.
    void GoTo(int row) { m_form->DrawGrid()->setCurrentIndex(m_form->Model()->index(row, 2)); }

    // All three are created in init and deleted in cleanup, so no test sees another test's state.
    QTemporaryDir* m_dir = nullptr;
    ScriptedSeam* m_seam = nullptr;
    TMainForm* m_form = nullptr;
};

namespace {

// Only row 2 contains "stars". The letter "e" is in rows 0, 1, 3 and 4, through either text.
const QByteArray Template = "define(\"_WELCOME\",\"A welcome\");\n" // 0
                            "define(\"_THE\",\"Other\");\n"         // 1
                            "define(\"_STAR\",\"Five * stars\");\n" // 2
                            "define(\"_BRACKET\",\"[x] box\");\n"   // 3
                            "define(\"_END\",\"the end\");\n";      // 4
// There is no _STAR or _END here, so rows 2 and 4 are missing. _THE repeats the template's text.
const QByteArray Translation = "define(\"_WELCOME\",\"Bienvenue\");\n"
                               "define(\"_THE\",\"Other\");\n"
                               "define(\"_BRACKET\",\"[x] case\");\n";

} // namespace

void TestSearchCommands::init()
{
    m_dir = new QTemporaryDir;
    m_seam = new ScriptedSeam;
    // The form is built on the seam, so the seam must outlive it.
    m_form = new TMainForm(*m_seam);
}

void TestSearchCommands::cleanup()
{
    QCOMPARE(m_seam->unexpected, 0);
    // The form goes first because it was constructed with a reference to the seam.
    delete m_form;
    delete m_seam;
    delete m_dir;
}

void TestSearchCommands::Open(const QByteArray& templ, const QByteArray& translation)
{
    // Answers the file questions in the order File > Open asks them: the template first, then the
    // translation. A null array answers no translation at all, while an empty but non-null one
    // would still write a file.
    m_seam->files.enqueue(WriteFixture(*m_dir, "t.php", templ));
    if (translation.isNull())
        m_seam->files.enqueue(std::nullopt);
    else
        m_seam->files.enqueue(WriteFixture(*m_dir, "tr.php", translation));
    m_form->FileOpenAction()->trigger();
}

// Puts text in the dialog's field, then runs either Again, which uses that text directly, or Find,
// which opens the dialog.
void TestSearchCommands::Search(const QString& text, bool again)
{
    m_form->FindForm()->FindEdit()->setText(text);
    if (again)
        m_form->EditAgainAction()->trigger();
    else
        m_form->EditFindActionExecute();
}

void TestSearchCommands::findStartsAtCurrentRowAgainBelow()
{
    Open(Template, Translation);
    // Find runs when the dialog's Find button is pressed.
    QTimer::singleShot(0, m_form, [this] { m_form->FindForm()->FindButton()->click(); });
    // Row 0's "A welcome" contains "e". Find includes the current row, so the cell stays where
    // Open left it.
    Search(QStringLiteral("e"));
    QCOMPARE(Row(), 0); // the current row's own phrase matches: nothing moves
    // Again starts below the current row, and row 1's "Other" holds an "e".
    m_form->EditAgainAction()->trigger();
    QCOMPARE(Row(), 1);
    GoTo(4);
    m_form->EditAgainAction()->trigger(); // from the last row: on from the top
    QCOMPARE(Row(), 0);
    QCOMPARE(m_form->statusBar()->currentMessage(), QString("Search continued from the top"));
    m_form->EditAgainAction()->trigger(); // the next match below: the message goes
    QCOMPARE(Row(), 1);
    QVERIFY(m_form->statusBar()->currentMessage().isEmpty());
    QVERIFY(m_seam->notices.isEmpty());
}

void TestSearchCommands::findWrapsAround_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("again");
    QTest::addColumn<int>("row");         // where the cell is afterwards
    QTest::addColumn<QString>("message"); // the status line's
    QTest::addColumn<bool>("notFound");
    // "stars" is only in row 2's text.
    const QString top = QStringLiteral("Search continued from the top");
    const QString bottom = QStringLiteral("Search continued from the bottom");
    // Starting on row 3 and going down, rows 3 and 4 don't match. The search wraps, reaches row 2
    // from the top and reports that it continued from the top.
    QTest::newRow("down from a row after the only match")
        << "stars" << 3 << false << false << 2 << top << false;
    QTest::newRow("down again from the last row")
        << "stars" << 4 << false << true << 2 << top << false;
    QTest::newRow("down to a match ahead") << "stars" << 0 << false << true << 2 << "" << false;
    QTest::newRow("up from a row before the only match")
        << "stars" << 1 << true << false << 2 << bottom << false;
    QTest::newRow("up again from the first row")
        << "stars" << 0 << true << true << 2 << bottom << false;
    QTest::newRow("up to a match behind") << "stars" << 4 << true << true << 2 << "" << false;
    QTest::newRow("find: the current row itself")
        << "stars" << 2 << false << false << 2 << "" << false;
    // Again skips the current row, so a lone match on it is reached only after a full wrap, and
    // the wrap is still reported.
    QTest::newRow("again down: the only match is the current row")
        << "stars" << 2 << false << true << 2 << top << false;
    QTest::newRow("again up: the only match is the current row")
        << "stars" << 2 << true << true << 2 << bottom << false;
    // When nothing matches, the cell stays on its start row, the status line is empty and the seam
    // gets one "Text not found" notice.
    QTest::newRow("no match down") << "nowhere" << 3 << false << true << 3 << "" << true;
    QTest::newRow("no match up") << "nowhere" << 1 << true << false << 1 << "" << true;
}

void TestSearchCommands::findWrapsAround()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(bool, again);
    QFETCH(int, row);
    QFETCH(QString, message);
    QFETCH(bool, notFound);
    Open(Template, Translation);
    GoTo(start);
    m_form->FindForm()->UpBox()->setChecked(up);
    m_form->FindForm()->FindEdit()->setText(text);
    // Calls the search directly, so the dialog is never shown.
    m_form->FindText(again);
    QCOMPARE(Row(), row);
    QCOMPARE(m_form->statusBar()->currentMessage(), message);
    QCOMPARE(m_seam->notices, notFound ? QStringList{"Text not found"} : QStringList());
}

void TestSearchCommands::findOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("original");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("ordinary");
    QTest::addColumn<int>("row"); // -1: not found
    // With neither column searched, nothing can match.
    QTest::newRow("both columns off") << "welcome" << false << false << false << false << -1;
    QTest::newRow("plain any case") << "BIENV" << true << true << false << false << 0;
    QTest::newRow("plain case-sensitive") << "bienv" << true << true << true << false << -1;
    QTest::newRow("translations only") << "case" << false << true << false << false << 3;
    // A mask has to match the whole text: "A welcome" doesn't start with "WEL", so the search
    // fails until a leading star is added.
    QTest::newRow("mask must fit whole text") << "WEL*" << true << false << false << false << -1;
    QTest::newRow("mask with stars") << "*WEL*" << true << false << false << false << 0;
    QTest::newRow("mask folds a-z even case-sensitive")
        << "*wel*" << true << false << true << false << 0;
    // With the star read as an ordinary character, "*" is found literally in row 2, "Five *
    // stars".
    QTest::newRow("star as ordinary character") << "*" << true << true << false << true << 2;
    QTest::newRow("bracket without star is plain") << "[x]" << true << false << false << false << 3;
    // "the end" has no blank before "the", and no other text holds " the ", so the search fails.
    QTest::newRow("blanks are part of the pattern")
        << " the " << true << true << false << false << -1;
}

void TestSearchCommands::findOptions()
{
    QFETCH(QString, text);
    QFETCH(bool, original);
    QFETCH(bool, translated);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, ordinary);
    QFETCH(int, row);
    Open(Template, Translation);
    TFindForm* f = m_form->FindForm();
    f->OriginalBox()->setChecked(original);
    f->TranslatedBox()->setChecked(translated);
    f->RegistryBox()->setChecked(caseSensitive);
    f->MaskOrdBox()->setChecked(ordinary);
    f->FindEdit()->setText(text);
    m_form->FindText(false);
    QCOMPARE(m_seam->notices.isEmpty(), row >= 0);
    // A failed search leaves the cell on row 0, where Open put it.
    QCOMPARE(Row(), row >= 0 ? row : 0);
}

void TestSearchCommands::invalidMaskShowsErrorAndStays()
{
    Open(Template, Translation);
    GoTo(2);
    m_form->FindForm()->FindEdit()->setText(QStringLiteral("*["));
    // FindText runs inside Guarded. The bad mask then ends up as exactly one entry in the seam's
    // errors, with no notice and the cell left on row 2.
    m_form->Guarded([this] { m_form->FindText(false); });
    QCOMPARE(m_seam->errors,
             QStringList{"'*[' is an invalid mask at (3)"}); // no full stop after ')'
    QVERIFY(m_seam->notices.isEmpty());
    QCOMPARE(Row(), 2);

    // Case-insensitive searches report the pattern as tested: upper-cased.
    m_form->FindForm()->FindEdit()->setText(QStringLiteral("*a["));
    // Again reports a bad mask the same way, without Guarded around it.
    m_form->EditAgainAction()->trigger();
    QCOMPARE(m_seam->errors.last(), QString("'*A[' is an invalid mask at (4)"));
}

void TestSearchCommands::caseFoldingBeyondAscii()
{
    // "привет" in windows-1251, searched for in capitals.
    Open("define(\"_HI\",\"\xEF\xF0\xE8\xE2\xE5\xF2\");\ndefine(\"_X\",\"x\");\n", QByteArray());
    // Rereads the template bytes as windows-1251, so the phrase becomes Cyrillic text before
    // searching.
    m_form->ChooseEncoding("windows-1251");
    // Starting on row 1 means the only match, in row 0, can be reached only by wrapping.
    GoTo(1);
    m_form->FindForm()->FindEdit()->setText(QString::fromUtf8("ПРИВЕТ"));
    m_form->FindText(false);
    QCOMPARE(Row(), 0); // on from the top
    QVERIFY(m_seam->notices.isEmpty());
    // Once the search is case-sensitive, the capitals no longer match the lowercase phrase.
    m_form->FindForm()->RegistryBox()->setChecked(true);
    m_form->FindText(false);
    QCOMPARE(m_seam->notices, QStringList{"Text not found"});
}

void TestSearchCommands::dialogKeepsContentsWhenClosed()
{
    Open(Template, Translation);
    TFindForm* f = m_form->FindForm();
    // Runs once the dialog is open: it changes the text and closes the dialog without searching.
    QTimer::singleShot(0, f, [f] {
        f->FindEdit()->setText(QStringLiteral("END"));
        f->RegistryBox()->setChecked(false);
        f->CloseButton()->click();
    });
    m_form->EditFindActionExecute();
    QCOMPARE(Row(), 0); // Close runs no search
    // Again is enabled because the dialog's text survives the close.
    QVERIFY(m_form->EditAgainAction()->isEnabled());
    m_form->EditAgainAction()->trigger();
    // "END" without case sensitivity matches row 4's "the end".
    QCOMPARE(Row(), 4);
    QCOMPARE(f->FindEdit()->text(), QString("END"));
}

void TestSearchCommands::againNeedsText()
{
    // Find stays disabled until a file is open.
    QVERIFY(!m_form->EditFindAction()->isEnabled());
    Open(Template, Translation);
    QVERIFY(m_form->EditFindAction()->isEnabled());
    // Text made only of blanks and tabs disables Again, while any other character enables it even
    // with blanks around it.
    m_form->FindForm()->FindEdit()->setText(QStringLiteral(" \t "));
    QVERIFY(!m_form->EditAgainAction()->isEnabled());
    m_form->FindForm()->FindEdit()->setText(QStringLiteral(" x "));
    QVERIFY(m_form->EditAgainAction()->isEnabled());
}

void TestSearchCommands::nextStateWalksAndStops()
{
    Open(Template, Translation); // states: translated, untranslated, missing, translated, missing
    QAction* missing = m_form->NextMissingAction();
    QAction* untranslated = m_form->NextLatinAction();
    // Starting on row 0, the first missing phrase is row 2.
    missing->trigger();
    QCOMPARE(Row(), 2);
    missing->trigger();
    QCOMPARE(Row(), 4);
    missing->trigger(); // the last one: stays, no message
    QCOMPARE(Row(), 4);
    untranslated->trigger(); // earlier matches are never found
    QCOMPARE(Row(), 4);
    GoTo(0);
    untranslated->trigger();
    QCOMPARE(Row(), 1);
    QVERIFY(m_seam->notices.isEmpty());
}

void TestSearchCommands::templateOnlyEverythingMissing()
{
    // Without a translation, every phrase is missing, so each trigger moves exactly one row down,
    // from 1 to 4.
    Open(Template, QByteArray());
    for (int row = 1; row < 5; ++row) {
        m_form->NextMissingAction()->trigger();
        QCOMPARE(Row(), row);
    }
    GoTo(0);
    // No phrase is untranslated in this case, so the cell stays on row 0.
    m_form->NextLatinAction()->trigger();
    QCOMPARE(Row(), 0);

    // Lines but no phrase: the commands are enabled and do nothing.
    m_seam->files.enqueue(WriteFixture(*m_dir, "t.php", "<?php\n?>\n"));
    m_form->FileNewAction()->trigger();
    QVERIFY(m_form->NextMissingAction()->isEnabled());
    QCOMPARE(m_form->SelectionText(), QString("Translated")); // the header row's current cell
    m_form->NextMissingAction()->trigger();
    m_form->FindForm()->FindEdit()->setText(QStringLiteral("x"));
    m_form->FindText(false);
    // Even with no phrase at all, the search ends in the usual not-found notice.
    QCOMPARE(m_seam->notices, QStringList{"Text not found"});
}

// The moc output is included here because the Q_OBJECT class is declared in this source file.
QUILLMAR_GUI_TEST_MAIN(TestSearchCommands)
#include "tst_searchcommands.moc"
