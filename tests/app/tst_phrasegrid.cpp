/*
 * Qt Test cases for the phrase grid of the main window: its table model, in-cell editing, copy and
 * paste, long values, layout, view toggles, focus and keyboard access to the menu bar. Each test
 * starts from a fresh window that the WindowTest fixture opens with the template and translation
 * below, and closes again afterwards. Tests drive the grid by keys, mouse events and the form's
 * actions, and check the results through the document, the model and the widgets. Where an action
 * asks for a file, a confirmation or a font, the answer is queued on m_seam before the action is
 * triggered, and it is taken in queue order.
 */
#include "../support/fixture.h"
#include "../support/resourcelimits.h"
#include "detailspane.h"
#include "edithistory.h"
#include "edittext.h"
#include "gridkeys.h"
#include "mainform.h"
#include "openedwindow.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "scriptedseam.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <ctime>

namespace {

const QByteArray Template = "<?php\r\n"
                            "define(\"_HELLO\",\"Hello\");\r\n"
                            "define(\"_BYE\",\"Bye\");\r\n"
                            "define(\"_OK\",\"OK\");\r\n"
                            "define(\"_TAB\",\"a\tb\");\r\n";
// Gives _HELLO a new text, which the tests treat as translated; gives _BYE its original text
// unchanged, which they treat as untranslated; and leaves _OK and _TAB out, which they treat as
// missing.
const QByteArray Translation = "define(\"_HELLO\",\"Bonjour\");\r\n"
                               "define(\"_BYE\",\"Bye\");\r\n";

// The processor time this thread has used, in milliseconds: a test of speed measures this, as
// other programs' load on the machine does not count in it.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into one millisecond count: 2 s and 500000000 ns give
    // 2000 + 500 = 2500 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Exposes how the delegate prepares a cell for painting.
class PaintProbe : public PhraseDelegate
{
public:
    using PhraseDelegate::initStyleOption;
    using PhraseDelegate::PhraseDelegate;
};

} // namespace

// Relies on the WindowTest fixture for the window (m_form), the scripted dialog answers (m_seam),
// the temporary folder (m_dir) and the Grid, TypeKeys, PressKey and KeyTarget helpers.
class TestPhraseGrid : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modelIsConsistent();
    void cellTexts();
    void typingStoresEveryKeystroke();
    void escapePutsBackTextAndState();
    void escapeAfterMenuPutsBackTextFromThen();
    void keyColumnNeverStores_data();
    void keyColumnNeverStores();
    void editorOpening_data();
    void editorOpening();
    void jumpWhileEditingCommitsFirst();
    void valueThatIsNoTextTakesNoTyping();
    void stateColours();
    void copySelection_data();
    void copySelection();
    void copyWhileEditingCopiesCells();
    void pasteJoinsLines_data();
    void pasteJoinsLines();
    void longValues_data();
    void longValues();
    void longValueEditOpeners_data();
    void longValueEditOpeners();
    void pasteMakingTextLongGoesToPane_data();
    void pasteMakingTextLongGoesToPane();
    void layoutColumns();
    void toggles();
    void tabKeepsFocusAndCell_data();
    void tabKeepsFocusAndCell();
    void gridIsTheOnlyFocusTaker();
    void menuBarByKeyboard_data();
    void menuBarByKeyboard();
    void fontChooser();

private:
    // Takes model coordinates, row first: column 0 is the line number, column 1 the original and
    // column 2 the translation.
    QModelIndex Cell(int row, int col) { return m_form->Model()->index(row, col); }
    void Select(int top, int left, int bottom, int right);
    /// Opens a template of three phrases whose second has original as its text, and a translation
    /// that gives it translated.
    void OpenLongValue(const QByteArray& original, const QByteArray& translated);
};

// Runs before every test, so each test sees the same four phrases, unmodified.
void TestPhraseGrid::init()
{
    OpenWindow(Template, Translation, 4);
}

void TestPhraseGrid::cleanup()
{
    CloseWindow();
}

// Makes the top-left cell current, then selects the whole range; the second call replaces the
// one-cell selection of the first, while the current cell stays at the top left.
void TestPhraseGrid::Select(int top, int left, int bottom, int right)
{
    Grid()->selectionModel()->setCurrentIndex(Cell(top, left), QItemSelectionModel::ClearAndSelect);
    Grid()->selectionModel()->select(QItemSelection(Cell(top, left), Cell(bottom, right)),
                                     QItemSelectionModel::ClearAndSelect);
}

void TestPhraseGrid::OpenLongValue(const QByteArray& original, const QByteArray& translated)
{
    // The first file queued is taken as the template and the second as the translation; the long
    // value is the middle phrase, so it lies on row 1 between two short rows.
    m_seam->files.enqueue(WriteFixture(*m_dir, "lang-english.php",
                                       "<?php\ndefine('_A','Short');\ndefine('_LONG','" + original +
                                           "');\ndefine('_Z','Zed');\n"));
    m_seam->files.enqueue(
        WriteFixture(*m_dir, "lang-french.php", "<?php\ndefine('_LONG','" + translated + "');\n"));
    m_form->FileOpenAction()->trigger();
    // A failed comparison here returns only from this helper, so callers check
    // QTest::currentTestFailed() before going on.
    QCOMPARE(m_form->Document().PhraseCount(), 3);
    QCOMPARE(m_form->Document().PhraseTranslation(1), translated);
}

void TestPhraseGrid::modelIsConsistent()
{
    // The tester watches every signal the model emits during the steps below and fails the test at
    // once if one breaks the item-model rules.
    QAbstractItemModelTester tester(m_form->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    TypeKeys(Grid(), "Hi");
    PressKey(Grid(), Qt::Key_Escape);
    m_form->ShowOriginalActionExecute();
    // A No to any confirmation and a cancelled file choice let the New action finish without a
    // user, after a round of editing and a switch of the original column's display.
    m_seam->confirms.enqueue(DialogSeam::Answer::No);
    m_seam->files.enqueue(std::nullopt);
    m_form->FileNewAction()->trigger();
}

void TestPhraseGrid::cellTexts()
{
    // GetCellText takes the column first and counts the header as row 0, so model row r is its row
    // r + 1.
    PhraseTableModel* m = m_form->Model();
    QCOMPARE(m->GetCellText(0, 0), QByteArray("Line #"));
    QCOMPARE(m->GetCellText(1, 0), QByteArray("Original"));
    QCOMPARE(m->GetCellText(2, 0), QByteArray("Translated"));
    QCOMPARE(m->GetCellText(0, 1), QByteArray("1"));     // zero-based template line
    QCOMPARE(m->GetCellText(1, 1), QByteArray("Hello")); // define files show originals
    QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString("1"));
    m_form->ShowOriginalActionExecute();
    QCOMPARE(m->GetCellText(1, 1), QByteArray("_HELLO"));
    QCOMPARE(m->GetCellText(1, 0), QByteArray("Original")); // header stays
    // The line-number column can be neither selected nor copied, while translation cells are
    // editable.
    QVERIFY(!(m->flags(Cell(0, 0)) & Qt::ItemIsSelectable));
    QVERIFY(m->flags(Cell(0, 2)) & Qt::ItemIsEditable);
}

void TestPhraseGrid::typingStoresEveryKeystroke()
{
    PhraseDocument& doc = m_form->Document();
    // Row 2 is _OK, which the translation lacks, so it starts out missing.
    Grid()->setCurrentIndex(Cell(2, 2)); // _OK, missing
    TypeKeys(Grid(), "Da");
    QCOMPARE(doc.PhraseTranslation(2), QByteArray("Da"));
    QCOMPARE(doc.PhraseState(2), TranslationState::tsTranslated);
    QVERIFY(doc.Modified());
    QVERIFY(m_form->FileSaveAction()->isEnabled());
    // Back to exactly the template's text: still translated.
    PressKey(Grid(), Qt::Key_Backspace);
    PressKey(Grid(), Qt::Key_Backspace);
    TypeKeys(Grid(), "OK");
    QCOMPARE(doc.PhraseTranslation(2), QByteArray("OK"));
    QCOMPARE(doc.PhraseState(2), TranslationState::tsTranslated);
    PressKey(Grid(), Qt::Key_Return);
    QVERIFY(!Grid()->IsEditing());
    // Deleting everything stores the empty text.
    PressKey(Grid(), Qt::Key_Backspace);
    QCOMPARE(doc.PhraseTranslation(2), QByteArray());
}

void TestPhraseGrid::escapePutsBackTextAndState()
{
    PhraseDocument& doc = m_form->Document();
    Grid()->setCurrentIndex(Cell(1, 2)); // _BYE, untranslated
    PressKey(Grid(), Qt::Key_Return);
    // Opening an editor and leaving it with no change must neither mark the document modified nor
    // touch the state.
    PressKey(Grid(), Qt::Key_Escape); // no change made: nothing at all happens
    QCOMPARE(doc.PhraseState(1), TranslationState::tsUntranslated);
    QVERIFY(!doc.Modified());

    TypeKeys(Grid(), "Au revoir");
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Au revoir"));
    // Escape puts back both the text and the state as they were when the edit began, and with them
    // the unmodified flag.
    PressKey(Grid(), Qt::Key_Escape);
    QVERIFY(!Grid()->IsEditing());
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Bye"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsUntranslated);
    QVERIFY(!doc.Modified());
    QCOMPARE(Grid()->SavedEditText(), QByteArray("Bye"));
}

void TestPhraseGrid::escapeAfterMenuPutsBackTextFromThen()
{
    PhraseDocument& doc = m_form->Document();
    Grid()->setCurrentIndex(Cell(1, 2)); // _BYE
    TypeKeys(Grid(), "Au revoir");
    // A menu opened and closed again: the focus events Qt sends the focus widget around a popup
    // (sent by hand, as the offscreen platform hands the popup the window activation instead).
    QWidget* editor = KeyTarget(Grid());
    // A focus change caused by a popup must not end the edit; it records the editor's text at that
    // moment as the text that Escape restores.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(editor, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(editor, &in);
    QVERIFY(Grid()->IsEditing()); // the edit goes on
    QCOMPARE(KeyTarget(Grid()), editor);
    QCOMPARE(Grid()->SavedEditText(), QByteArray("Au revoir"));
    TypeKeys(Grid(), "!");
    // Escape removes the "!" only, going back to the text recorded when the popup closed, so the
    // phrase stays translated.
    PressKey(Grid(), Qt::Key_Escape);
    QVERIFY(!Grid()->IsEditing());
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Au revoir"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsTranslated);
}

void TestPhraseGrid::keyColumnNeverStores_data()
{
    QTest::addColumn<int>("opener");
    QTest::newRow("typed letter") << int(Qt::Key_X);
    QTest::newRow("enter then letter") << int(Qt::Key_Return);
    QTest::newRow("f2 then escape") << int(Qt::Key_F2);
}

// Each opener aims at the original column; in every case the original and its key stay as they
// were and the document stays unmodified, while only F2 is checked to open an editor.
void TestPhraseGrid::keyColumnNeverStores()
{
    QFETCH(int, opener);
    PhraseDocument& doc = m_form->Document();
    Grid()->setCurrentIndex(Cell(0, 1));
    PressKey(Grid(), Qt::Key(opener));
    if (opener == Qt::Key_Return)
        TypeKeys(Grid(), "y");
    if (opener == Qt::Key_F2) {
        QVERIFY(Grid()->IsEditing());
        PressKey(Grid(), Qt::Key_Escape);
    }
    QVERIFY(!Grid()->IsEditing());
    QCOMPARE(m_form->Model()->GetCellText(1, 1), QByteArray("Hello"));
    QCOMPARE(doc.PhraseKey(0), QByteArray("_HELLO"));
    QVERIFY(!doc.Modified());
}

void TestPhraseGrid::editorOpening_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("allSelected");
    QTest::addColumn<QByteArray>("after"); // after typing "!"
    QTest::newRow("F2 puts the caret at the end")
        << int(Qt::Key_F2) << false << QByteArray("Bonjour!");
    // Enter selects the whole text, so the typed "!" replaces it; F2 leaves it unselected with the
    // caret at the end, so the "!" is appended.
    QTest::newRow("Enter selects everything") << int(Qt::Key_Return) << true << QByteArray("!");
}

// No cell is chosen here: the window opens with the first phrase's translation current, whose text
// is "Bonjour".
void TestPhraseGrid::editorOpening()
{
    QFETCH(int, key);
    QFETCH(bool, allSelected);
    QFETCH(QByteArray, after);
    PressKey(Grid(), Qt::Key(key));
    auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Bonjour"));
    QCOMPARE(editor->selectedText() == editor->text(), allSelected);
    TypeKeys(Grid(), "!");
    QCOMPARE(m_form->Document().PhraseTranslation(0), after);
}

void TestPhraseGrid::valueThatIsNoTextTakesNoTyping()
{
    // A value of code alone (no text part) is shown and kept as written: the cell opens no
    // editor and says why.
    m_seam->files.enqueue(
        WriteFixture(*m_dir, "lang-expr.php", "define('_EXPR', PHP_EOL);\ndefine('_OK','OK');\n"));
    m_form->FileNewAction()->trigger();
    PhraseDocument& doc = m_form->Document();
    QCOMPARE(doc.PhraseCount(), 2);
    // The stored bytes are compared as the test expects them, both before and after the keys are
    // pressed.
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("\x0ePHP_EOL\x0f"));
    Grid()->setCurrentIndex(Cell(0, 2));
    // A letter, F2 and Enter are each tried; none of them opens an editor, in the cell or in the
    // details pane.
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_F2, Qt::Key_Return})
        PressKey(Grid(), key);
    QVERIFY(!Grid()->IsEditing());
    QVERIFY(!m_form->Details()->EditorHasFocus());
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("\x0ePHP_EOL\x0f"));
    QVERIFY(!doc.Modified());
    QVERIFY(m_form->Model()->data(Cell(0, 2), Qt::ToolTipRole).toString().contains("expression"));
    QVERIFY(!m_form->Model()->data(Cell(1, 2), Qt::ToolTipRole).toString().contains("expression"));
    Grid()->setCurrentIndex(Cell(1, 2));
    TypeKeys(Grid(), "D'accord");
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("D'accord"));
    // The single quote typed is written escaped with a backslash inside the single-quoted PHP
    // string.
    QVERIFY(doc.BuildTranslationFile().endsWith("define('_OK','D\\'accord');\n"));
}

void TestPhraseGrid::jumpWhileEditingCommitsFirst()
{
    PhraseDocument& doc = m_form->Document();
    TypeKeys(Grid(), "Salut");
    // Editing starts on the first phrase's translation; the jump stores "Salut" before moving on,
    // and it skips row 1 (untranslated) to land on row 2, the first missing phrase.
    m_form->NextMissingAction()->trigger();
    QVERIFY(!Grid()->IsEditing());
    QCOMPARE(Grid()->currentIndex(), Cell(2, 2));
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Salut"));
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    // The jump keeps the current column.
    Grid()->setCurrentIndex(Cell(0, 1));
    m_form->NextMissingAction()->trigger();
    QCOMPARE(Grid()->currentIndex(), Cell(2, 1));
}

void TestPhraseGrid::stateColours()
{
    PhraseTableModel* m = m_form->Model();
    // Translated is dark green, untranslated navy and missing red; original cells get no colour of
    // their own.
    QCOMPARE(m->data(Cell(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    QCOMPARE(m->data(Cell(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));
    QCOMPARE(m->data(Cell(2, 2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(!m->data(Cell(2, 1), Qt::ForegroundRole).isValid());

    // In a selected range, translation cells keep their state colour; the current one does not.
    Select(0, 1, 2, 2);
    PaintProbe probe;
    auto highlightText = [&](int row) {
        QStyleOptionViewItem opt;
        opt.initFrom(Grid());
        opt.widget = Grid();
        probe.initStyleOption(&opt, Cell(row, 2));
        return opt.palette.color(QPalette::Active, QPalette::HighlightedText);
    };
    QCOMPARE(highlightText(1), QColor(0, 0, 128));
    QCOMPARE(highlightText(2), QColor(255, 0, 0));
    // NoUpdate moves the current cell to (2, 2) without changing the selection, so that cell falls
    // back to the palette's plain highlighted-text colour.
    Grid()->selectionModel()->setCurrentIndex(Cell(2, 2), QItemSelectionModel::NoUpdate);
    QCOMPARE(highlightText(2),
             Grid()->palette().color(QPalette::Active, QPalette::HighlightedText));
}

void TestPhraseGrid::copySelection_data()
{
    // QPoint is (x, y), so x is the model column and y the row.
    QTest::addColumn<QRect>("range"); // left, top, right, bottom in model cells
    QTest::addColumn<QString>("text");
    QTest::newRow("single cell") << QRect(QPoint(2, 0), QPoint(2, 0)) << "Bonjour";
    QTest::newRow("two columns, three rows")
        << QRect(QPoint(1, 0), QPoint(2, 2)) << "Hello\tBonjour\r\nBye\tBye\r\nOK\tOK";
    QTest::newRow("tab inside a cell is copied as is")
        << QRect(QPoint(1, 3), QPoint(2, 3)) << "a\tb\ta\tb";
}

void TestPhraseGrid::copySelection()
{
    QFETCH(QRect, range);
    QFETCH(QString, text);
    Select(range.top(), range.left(), range.bottom(), range.right());
    m_form->EditCopyAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestPhraseGrid::copyWhileEditingCopiesCells()
{
    TypeKeys(Grid(), "Salut");
    auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
    QVERIFY(editor);
    // The editor's own selection is ignored: Ctrl+C copies the selected cells, so the whole text
    // "Salut" goes to the clipboard.
    editor->setSelection(0, 2); // "Sa" selected inside the editor
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("Salut"));
}

void TestPhraseGrid::pasteJoinsLines_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<bool>("joined"); // the status line says so
    // Caret 3 is the end of "Bye": the CRLF becomes one blank, giving "ByeX Y", and the caret
    // lands after the paste at 3 + 3 = 6.
    QTest::newRow("CR LF between two lines") << 3 << "X\r\nY"
                                             << "ByeX Y" << 6 << true;
    QTest::newRow("LF in the middle") << 1 << "12\n34"
                                      << "B12 34ye" << 6 << true;
    QTest::newRow("a run of breaks is one blank") << 3 << "a\r\n\r\nb"
                                                  << "Byea b" << 6 << true;
    // Line breaks at the start or end of the paste are dropped rather than turned into blanks, and
    // the status line stays empty.
    QTest::newRow("a line copied with its end") << 3 << "X\r\n"
                                                << "ByeX" << 4 << false;
    QTest::newRow("CR first") << 0 << "\rZ"
                              << "ZBye" << 1 << false;
    QTest::newRow("only breaks") << 3 << "\r\n"
                                 << "Bye" << 3 << false;
    QTest::newRow("NUL") << 3 << QString("a") + QChar(0) + "b"
                         << "Byea b" << 6 << true;
    QTest::newRow("paragraph separator") << 3 << QString("a") + QChar::ParagraphSeparator + "b"
                                         << "Byea b" << 6 << true;
    // The pasted text begins as the text after the caret does: its break is inside it all the
    // same, not at its start.
    QTest::newRow("begins as the text after the caret") << 1 << "y\nz"
                                                        << "By zye" << 4 << true;
    QTest::newRow("one line") << 3 << "!"
                              << "Bye!" << 4 << false;
}

// A translation is one line of the file: the lines of a pasted text are joined with blanks, so
// the saved file keeps its lines and no word of the paste is lost.
void TestPhraseGrid::pasteJoinsLines()
{
    QFETCH(int, caret);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);
    QFETCH(bool, joined);
    Grid()->setCurrentIndex(Cell(1, 2)); // _BYE
    PressKey(Grid(), Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
    QVERIFY(editor);
    editor->setCursorPosition(caret);
    QApplication::clipboard()->setText(clipboard);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), text);
    QCOMPARE(editor->cursorPosition(), caretAfter);
    QCOMPARE(m_form->Document().PhraseTranslation(1), text.toLatin1());
    // The built file must keep its fixed count of five line ends; a break from the clipboard
    // stored in the value would raise that count.
    QCOMPARE(m_form->Document().BuildTranslationFile().count('\n'), 5);
    // The status line names the joining only when a break inside the paste became a blank.
    QCOMPARE(m_form->statusBar()->currentMessage(), joined ? EditTexts::LinesJoined() : QString());
}

void TestPhraseGrid::longValues_data()
{
    QTest::addColumn<int>("size"); // of the original and the translation, in bytes
    QTest::addColumn<bool>("isLong");
    QTest::newRow("short") << 40 << false;
    // A value of exactly LongValueSize bytes still counts as short; one byte more makes it long.
    QTest::newRow("at the limit") << int(LongValueSize) << false;
    QTest::newRow("just past the limit") << int(LongValueSize) + 1 << true;
    QTest::newRow("1 MB") << (1 << 20) << true;
    QTest::newRow("10 MB") << (10 << 20) << true;
}

// A cell hands the view no more of a long value than a row can show, marked as going on; the
// details pane edits it, whole, and nothing the translator does with it stalls the window.
void TestPhraseGrid::longValues()
{
    QFETCH(int, size);
    QFETCH(bool, isLong);
    const QByteArray original = Words(size, 'O');
    const QByteArray translated = Words(size, 'T');
    OpenLongValue(original, translated);
    // The helper's failed comparisons return only from the helper, so the test stops here on its
    // own.
    if (QTest::currentTestFailed())
        return;
    PhraseTableModel* m = Model();
    PaintProbe probe;
    const QFontMetrics fm(Grid()->font());
    // An upper bound for a long cell's size hint: the width of one more than ShownCharacters of a
    // wide letter.
    const int widest = fm.horizontalAdvance(QString(PhraseTableModel::ShownCharacters + 1, u'W'));
    for (const int column : {1, 2}) {
        const QByteArray& value = column == 1 ? original : translated;
        const QString shown = m->data(Cell(1, column), Qt::DisplayRole).toString();
        if (isLong) {
            // A long value is cut to at most ShownCharacters characters plus an ellipsis (U+2026),
            // and what is kept must be the value's own start.
            QVERIFY(shown.size() <= PhraseTableModel::ShownCharacters + 1);
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(value.startsWith(shown.chopped(1).toLatin1()));
        } else {
            QCOMPARE(shown, QString::fromLatin1(value));
        }
        QCOMPARE(m->data(Cell(1, column), PhraseTableModel::LongValueRole).toBool(), isLong);
        QStyleOptionViewItem opt;
        opt.initFrom(Grid());
        opt.widget = Grid();
        probe.initStyleOption(&opt, Cell(1, column));
        // Only long values are elided at the right; short ones are shown in full with no elision.
        QCOMPARE(opt.textElideMode, isLong ? Qt::ElideRight : Qt::ElideNone);
        if (isLong)
            QVERIFY(probe.sizeHint(opt, Cell(1, column)).width() <= widest);
    }

    // Each action, its events handled and the window painted, in far less than a second of the
    // processor's time even for 10 MB (the bench times them closely). Unoptimised or sanitized
    // builds copy and check every byte several times slower; minutes, as a freeze takes, still
    // fail there.
#if defined(NDEBUG) && !defined(QUILLMAR_ADDRESS_SANITIZER)
    constexpr double Limit = 1000;
#else
    constexpr double Limit = 10000;
#endif
    PhraseDocument& doc = m_form->Document();
    // Pending events are handled before the clock starts, so earlier work is not charged to the
    // action; after the action, events are handled again and the window repainted, so its posted
    // work is counted.
    const auto timed = [&](const char* what, const auto& action) {
        QApplication::processEvents();
        const double start = ThreadMilliseconds();
        action();
        QApplication::processEvents();
        m_form->repaint();
        const double spent = ThreadMilliseconds() - start;
        QVERIFY2(spent < Limit, qPrintable(QStringLiteral("%1: %2 ms").arg(what).arg(spent)));
    };
    timed("move onto the original", [&] { Grid()->setCurrentIndex(Cell(1, 1)); });
    timed("move onto the translation", [&] { Grid()->setCurrentIndex(Cell(1, 2)); });
    timed("resize", [&] { m_form->resize(900, 650); });
    timed("copy", [&] { m_form->EditCopyAction()->trigger(); });
    // The copy takes the whole value, not the cut text shown in the cell.
    QCOMPARE(QApplication::clipboard()->text().toLatin1(), translated); // all of it
    timed("F2", [&] { PressKey(Grid(), Qt::Key_F2); });
    QWidget* typedInto = nullptr;
    // A long translation opens no cell editor: F2 shows the details pane with the full text and
    // gives its editor the focus.
    if (isLong) {
        QVERIFY(!Grid()->IsEditing());
        QVERIFY(m_form->Details()->isVisible());
        QVERIFY(m_form->Details()->EditorHasFocus());
        QCOMPARE(m_form->Details()->EditorText().toLatin1(), translated);
        typedInto = m_form->Details()->TranslationEditor();
    } else {
        QVERIFY(Grid()->IsEditing());
        auto* editor = qobject_cast<QLineEdit*>(KeyTarget(Grid()));
        QVERIFY(editor);
        QCOMPARE(editor->text().toLatin1(), translated);
        typedInto = editor;
    }
    timed("type a character", [&] { QTest::keyClick(typedInto, Qt::Key_Exclam); });
    QCOMPARE(doc.PhraseTranslation(1), translated + '!');
    timed("leave the row", [&] {
        Grid()->setFocus();
        Grid()->setCurrentIndex(Cell(2, 2));
    });
    // Typing one character and leaving the row leave exactly one entry on the undo stack.
    QCOMPARE(m_form->History()->Stack()->count(), 1);
    QCOMPARE(doc.PhraseTranslation(1), translated + '!');
    // Undo restores the text and returns to phrase 1, and with it the unmodified flag checked at
    // the end.
    timed("undo", [&] { m_form->EditUndoAction()->trigger(); });
    QCOMPARE(doc.PhraseTranslation(1), translated);
    QCOMPARE(CurrentPhrase(), 1);
    timed("filter", [&] { m_form->FilterTranslatedAction()->trigger(); });
    timed("filter back", [&] { m_form->FilterAllAction()->trigger(); });
    QVERIFY(!doc.Modified());
}

void TestPhraseGrid::longValueEditOpeners_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");          // 0: a double click
    // With "-", the expected translation is the long value with its last byte removed; otherwise
    // it is the long value with these bytes appended.
    QTest::addColumn<QByteArray>("added"); // to the translation's end; "-" for the last taken
    QTest::newRow("F2") << 2 << int(Qt::Key_F2) << QByteArray();
    QTest::newRow("Enter") << 2 << int(Qt::Key_Return) << QByteArray();
    QTest::newRow("double click") << 2 << 0 << QByteArray();
    QTest::newRow("a typed letter goes in") << 2 << int(Qt::Key_X) << QByteArray("x");
    QTest::newRow("Backspace takes the last") << 2 << int(Qt::Key_Backspace) << QByteArray("-");
    QTest::newRow("the original: shown, not edited") << 1 << int(Qt::Key_X) << QByteArray();
}

// Whatever asks the cell of a long translation for its editor opens the details pane's, shown
// and given the keys where it was hidden, never the cell's.
void TestPhraseGrid::longValueEditOpeners()
{
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QByteArray, added);
    // Twice the limit makes both values long whatever LongValueSize is.
    const QByteArray translated = Words(LongValueSize * 2, 'T');
    OpenLongValue(Words(LongValueSize * 2, 'O'), translated);
    if (QTest::currentTestFailed())
        return;
    Grid()->setCurrentIndex(Cell(1, column));
    if (key == 0) {
        // The events of a double click: QTest's own sends the second press alone.
        const QPoint at = Grid()->visualRect(Cell(1, column)).center();
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, {}, at);
    } else
        PressKey(Grid(), Qt::Key(key));
    QApplication::processEvents();
    QVERIFY(!Grid()->IsEditing());
    QVERIFY(m_form->Details()->isVisible());
    // On the translation the pane's editor gets the keys; on the original the pane is only shown
    // and the grid keeps the focus.
    QCOMPARE(m_form->Details()->EditorHasFocus(), column == 2);
    QCOMPARE(Grid()->hasFocus(), column != 2);
    QCOMPARE(CurrentPhrase(), 1);
    // For example, a typed x gives the long value plus "x", Backspace gives it one byte shorter,
    // and an opener alone leaves it unchanged; the document counts as modified only when the text
    // changed.
    const QByteArray expected = added == "-" ? translated.chopped(1) : translated + added;
    QCOMPARE(m_form->Document().PhraseTranslation(1), expected);
    QCOMPARE(m_form->Document().Modified(), expected != translated);
}

void TestPhraseGrid::pasteMakingTextLongGoesToPane_data()
{
    QTest::addColumn<bool>("keyboard"); // else through the editor's own paste, as its menu does
    QTest::newRow("Ctrl+V") << true;
    QTest::newRow("the editor's menu") << false;
}

// A paste that makes a cell's text long is stored whole (never cut at the one-line editor's
// limit), its lines joined, and the edit goes on in the details pane.
void TestPhraseGrid::pasteMakingTextLongGoesToPane()
{
    QFETCH(bool, keyboard);
    // "Bye", 30000 bytes, one blank and 20000 bytes make 50004 characters, more than the 32767 a
    // QLineEdit accepts by default.
    const QByteArray first = Words(30000, 'P');
    const QByteArray second = Words(20000, 'Q');
    Grid()->setCurrentIndex(Cell(1, 2)); // _BYE
    PressKey(Grid(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(KeyTarget(Grid()));
    QVERIFY(editor);
    // The CRLF between the parts becomes one blank, and the final LF is dropped.
    QApplication::clipboard()->setText(QString::fromLatin1(first + "\r\n" + second + "\n"));
    if (keyboard)
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    else
        editor->paste();
    QApplication::processEvents();
    const QByteArray expected = "Bye" + first + ' ' + second;
    PhraseDocument& doc = m_form->Document();
    QCOMPARE(doc.PhraseTranslation(1), expected);
    QVERIFY(!Grid()->IsEditing());
    QVERIFY(m_form->Details()->EditorHasFocus());
    QCOMPARE(m_form->Details()->EditorText().toLatin1(), expected);
    QCOMPARE(m_form->statusBar()->currentMessage(), EditTexts::LinesJoined());
    QTest::keyClick(m_form->Details()->TranslationEditor(), Qt::Key_Z);
    QCOMPARE(doc.PhraseTranslation(1), expected + 'z');
    // The paste in the cell and the typing in the pane are two separate undo steps, undone here in
    // reverse order.
    m_form->EditUndoAction()->trigger(); // the pane's typing
    QCOMPARE(doc.PhraseTranslation(1), expected);
    m_form->EditUndoAction()->trigger(); // the paste in the cell
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Bye"));
}

void TestPhraseGrid::layoutColumns()
{
    QApplication::processEvents(); // the view lays itself out in posted events
    const QFontMetrics fm(Grid()->font());
    // The row height is four thirds of the font height: a font 15 pixels high gives rows of 20.
    QCOMPARE(Grid()->verticalHeader()->defaultSectionSize(), fm.height() * 4 / 3);
    QCOMPARE(Grid()->columnWidth(1), Grid()->columnWidth(2));
    const int w0 = Grid()->verticalHeader()->width();
    // The line-number header is as wide as the wider of "999999" in the grid font and "Line #" in
    // the header font, plus 20 pixels.
    QCOMPARE(w0,
             std::max(fm.horizontalAdvance("999999"),
                      QFontMetrics(Grid()->verticalHeader()->font()).horizontalAdvance("Line #")) +
                 20);
    // The two text columns share the viewport equally, leaving at most one pixel over from the
    // rounding.
    const int used = 2 * Grid()->columnWidth(1);
    QVERIFY(used <= Grid()->viewport()->width());
    QVERIFY(Grid()->viewport()->width() - used <= 1);
    m_form->resize(900, 600);
    QApplication::processEvents();
    QCOMPARE(Grid()->columnWidth(1), Grid()->columnWidth(2));
    // QTRY_VERIFY waits, because the columns are laid out again in posted events after the resize.
    QTRY_VERIFY(Grid()->viewport()->width() - 2 * Grid()->columnWidth(1) <= 1);
}

void TestPhraseGrid::toggles()
{
    QAction* grid = m_form->ShowGridAction();
    QVERIFY(!grid->isChecked());
    grid->trigger();
    QVERIFY(grid->isChecked());
    QCOMPARE(Grid()->GridLineWidth(), 1);
    // A stored width above one still counts as grid shown, so the next toggle turns the lines off
    // and sets the width to 0.
    m_form->SetGridLineWidth(3); // a stored width above one shows as checked, then toggles off
    QVERIFY(grid->isChecked());
    grid->trigger();
    QCOMPARE(Grid()->GridLineWidth(), 0);
    QVERIFY(!grid->isChecked());

    QAction* original = m_form->ShowOriginalAction();
    // The template's define lines make showing originals the starting choice; turning it off shows
    // the key, _HELLO, in the original column.
    QVERIFY(original->isChecked()); // define lines win
    original->trigger();
    QVERIFY(!original->isChecked());
    QCOMPARE(m_form->Model()->data(Cell(0, 1), Qt::DisplayRole).toString(), QString("_HELLO"));

    QAction* bar = m_form->ViewToolBarAction();
    QVERIFY(bar->isChecked());
    // The tool bar's own hide button is looked up by its object name.
    auto* hide = m_form->ToolBar()->findChild<QToolButton*>("ToolBarButton");
    QVERIFY(hide);
    QCOMPARE(hide->toolTip(), QString("Hide toolbar"));
    hide->click();
    QVERIFY(m_form->ToolBar()->isHidden());
    QVERIFY(!bar->isChecked());
    bar->trigger();
    QVERIFY(!m_form->ToolBar()->isHidden());
    QVERIFY(bar->isChecked());
}

void TestPhraseGrid::tabKeepsFocusAndCell_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("editing");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << false;
    QTest::newRow("Tab in the editor") << int(Qt::Key_Tab) << true;
    QTest::newRow("Shift+Tab in the editor") << int(Qt::Key_Backtab) << true;
}

void TestPhraseGrid::tabKeepsFocusAndCell()
{
    QFETCH(int, key);
    QFETCH(bool, editing);
    PhraseDocument& doc = m_form->Document();
    Grid()->setCurrentIndex(Cell(1, 2));
    if (editing)
        TypeKeys(Grid(), "Ciao");
    // A QPointer becomes null if the focused widget is deleted, so a widget destroyed by the key
    // fails the check below rather than being compared as a dangling pointer.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QVERIFY(focus == KeyTarget(Grid()));
    // Sent through the window as the user's key is, so that Qt's own focus chain runs.
    QTest::keyClick(m_form->windowHandle(), Qt::Key(key),
                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    QVERIFY(focus);
    QCOMPARE(QApplication::focusWidget(), focus.data());
    QCOMPARE(Grid()->currentIndex(), Cell(1, 2));
    QCOMPARE(Grid()->IsEditing(), editing);
    // An open edit survives the Tab with its typed text stored; without an edit the text stays the
    // original's.
    QCOMPARE(doc.PhraseTranslation(1), editing ? QByteArray("Ciao") : QByteArray("Bye"));
    // The arrow keys still move the cell.
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Down);
    QApplication::processEvents();
    QCOMPARE(Grid()->currentIndex(), Cell(2, 2));
}

void TestPhraseGrid::gridIsTheOnlyFocusTaker()
{
    // Whatever is clicked, the arrow keys must reach the grid: no other control of the window,
    // the tool bar's buttons included, takes the focus.
    QStringList takers;
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        // Widgets in other windows, the grid and the grid's own children (its editors, headers and
        // scroll bars) are left out.
        if (w->window() != m_form || w == Grid() || Grid()->isAncestorOf(w))
            continue;
        // Every other control must refuse focus in all ways; each one that accepts it is named in
        // the failure message.
        if (w->focusPolicy() != Qt::NoFocus)
            takers << QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName());
    }
    QVERIFY2(takers.isEmpty(), qPrintable(takers.join(", ")));
}

void TestPhraseGrid::menuBarByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("menu"); // the top-level menu that opens, access key taken away
    QTest::newRow("F10 from the grid")
        << int(Qt::Key_F10) << int(Qt::NoModifier) << false << "File";
    QTest::newRow("F10 while a cell is edited")
        << int(Qt::Key_F10) << int(Qt::NoModifier) << true << "File";
    QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << false << "Options";
}

void TestPhraseGrid::menuBarByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, editing);
    QFETCH(QString, menu);
    // No two top-level menus share an access key, or one of them could never be reached by it.
    QSet<QKeySequence> keys;
    for (const QAction* a : m_form->menuBar()->actions()) {
        // QKeySequence::mnemonic gives Alt plus the letter after '&' in the menu title, or an
        // empty sequence if there is none; empty ones may repeat.
        const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
        QVERIFY2(mnemonic.isEmpty() || !keys.contains(mnemonic), qPrintable(a->text()));
        keys.insert(mnemonic);
    }

    Grid()->setCurrentIndex(Cell(1, 2));
    if (editing) {
        TypeKeys(Grid(), "Au");
        QVERIFY(Grid()->IsEditing());
    }
    // F10 opens the first menu, File, even from inside a cell editor; Alt+O opens the menu whose
    // access key is O.
    PressKey(Grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QAction* active = m_form->menuBar()->activeAction();
    QVERIFY(active);
    QCOMPARE(active->text().remove(QLatin1Char('&')), menu);
    QTRY_VERIFY(active->menu()->isVisible());
    // Closing the popup and clearing the active action leave the menu bar with no menu open before
    // cleanup closes the window.
    active->menu()->close();
    m_form->menuBar()->setActiveAction(nullptr);
}

void TestPhraseGrid::fontChooser()
{
    QFont big(QStringLiteral("DejaVu Sans"), 20);
    big.setBold(true);
    // The scripted chooser answers with this font and text colour.
    m_seam->fonts.enqueue(std::pair{big, QColor(10, 20, 30)});
    m_form->SetupFontAction()->trigger();
    QCOMPARE(Grid()->font().pointSize(), 20);
    QVERIFY(Grid()->font().bold());
    QCOMPARE(Grid()->palette().color(QPalette::Text), QColor(10, 20, 30));
    QCOMPARE(Grid()->verticalHeader()->defaultSectionSize(),
             QFontMetrics(Grid()->font()).height() * 4 / 3);
    // The colour is stored with red in the low byte: 10, 20 and 30 are 0x0A, 0x14 and 0x1E, read
    // from high byte to low as 0x001E140A.
    QCOMPARE(m_form->GridFont().color, quint32(0x001E140A));

    // An empty answer stands for a cancelled chooser, so the grid keeps the 20-point font set
    // above.
    m_seam->fonts.enqueue(std::nullopt); // cancelled: nothing changes
    m_form->SetupFontAction()->trigger();
    QCOMPARE(Grid()->font().pointSize(), 20);
}

QUILLMAR_GUI_TEST_MAIN(TestPhraseGrid)
#include "tst_phrasegrid.moc"
