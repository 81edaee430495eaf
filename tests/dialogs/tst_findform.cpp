/*
 * Tests the find dialog by running it modally: the step handed to WhenModal runs while exec()
 * holds the form open, reads the form and clicks or types in it, and must leave it closed so that
 * exec() returns its result for the checks after it. The cases cover the first opening (focus,
 * default button, scaled position, tab order and starting options), when a text enables Find, how
 * each way of closing maps to Accepted or Rejected, and that the text and check boxes keep their
 * state from one exec() to the next.
 */
#include "find.h"
#include "formscale.h"
#include "modal.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestFindForm : public QObject
{
    Q_OBJECT
private slots:
    void firstOpening();
    void enableRule_data();
    void enableRule();
    void modalResult_data();
    void modalResult();
    void keepsContentsBetweenUses();
};

void TestFindForm::firstOpening()
{
    TFindForm form;
    QWidget* focused = nullptr;
    bool isDefault = false;
    QPoint at;
    QList<QWidget*> tabOrder;
    // Everything is read while the form is shown; reject() in the step is what lets exec() return.
    WhenModal([&](QWidget*) {
        focused = form.focusWidget();
        isDefault = form.FindButton()->isDefault();
        at = form.pos();
        // The tab order: every widget that Tab stops at, from the text box on.
        QWidget* w = form.FindEdit();
        // The walk ends when the focus chain comes back to the text box, so each widget is listed
        // once in chain order; widgets without Tab focus are passed over.
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                tabOrder << w;
            w = w->nextInFocusChain();
        } while (w != form.FindEdit());
        form.reject();
    });
    form.exec();

    QCOMPARE(focused, form.FindEdit());
    const FormScale px(&form);
    // The expected place is given unscaled; px turns 320,157 into this form's scale, so the check
    // holds at any display scale.
    QCOMPARE(at, px(QPoint(320, 157)));
    const QList<QWidget*> expected{form.FindEdit(),    form.FindButton(),    form.CloseButton(),
                                   form.OriginalBox(), form.TranslatedBox(), form.RegistryBox(),
                                   form.MaskOrdBox(),  form.UpBox()};
    QCOMPARE(tabOrder, expected);
    QVERIFY(isDefault);
    QCOMPARE(form.FindButton()->text(), QStringLiteral("Find"));
    QVERIFY(form.FindInOriginal());
    QVERIFY(form.FindInTranslated());
    QVERIFY(!form.CaseSensitive());
    QVERIFY(!form.MasksAsOrdinary());
    QVERIFY(!form.HasSearchText());
    QVERIFY(!form.FindNextAction()->isEnabled());
}

void TestFindForm::enableRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    // Tab and U+0001 are below U+0020 like the blank, so none of the three counts as text to
    // search for.
    QTest::newRow("tab, control character, blank") << "\t\x01 " << false;
    QTest::newRow("word between blanks") << " the " << true;
    QTest::newRow("one character") << "x" << true;
    QTest::newRow("lone star") << "*" << true;
    // Above U+0020, so it is text to search for, although Qt would call it white space.
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << true;
}

void TestFindForm::enableRule()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    TFindForm form;
    // A text that enables Find comes first, so the row's own text must switch it off again, not
    // just leave the starting state.
    form.FindEdit()->setText(QStringLiteral("something"));
    QVERIFY(form.FindButton()->isEnabled());
    form.FindEdit()->setText(text);
    QCOMPARE(form.FindNextAction()->isEnabled(), enabled);
    QCOMPARE(form.FindButton()->isEnabled(), enabled);
    QCOMPARE(form.HasSearchText(), enabled);
    // The text is kept as typed, blanks included, whether or not Find is enabled.
    QCOMPARE(form.FindText(), text);
}

void TestFindForm::modalResult_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("Find button") << "abc"
                                 << "find" << int(QDialog::Accepted);
    QTest::newRow("Enter") << "abc"
                           << "enter" << int(QDialog::Accepted);
    QTest::newRow("Close button") << "abc"
                                  << "close" << int(QDialog::Rejected);
    QTest::newRow("close box") << "abc"
                               << "close box" << int(QDialog::Rejected);
    QTest::newRow("Esc") << "abc"
                         << "esc" << int(QDialog::Rejected);
    // Enter with nothing to search for does nothing; the step then closes with "Close".
    QTest::newRow("Enter on blanks") << "  "
                                     << "enter" << int(QDialog::Rejected);
}

void TestFindForm::modalResult()
{
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(int, result);

    TFindForm form;
    bool openAfterStep = false;
    WhenModal([&](QWidget*) {
        QTest::keyClicks(form.FindEdit(), text);
        if (how == QLatin1String("find"))
            QTest::mouseClick(form.FindButton(), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(form.FindEdit(), Qt::Key_Return);
        else if (how == QLatin1String("close"))
            QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
        else if (how == QLatin1String("close box"))
            form.close();
        else if (how == QLatin1String("esc"))
            QTest::keyClick(form.FindEdit(), Qt::Key_Escape);
        // A form still open after the step is closed with Close, so exec() always returns; the
        // check after exec() requires this to happen only when the text has nothing to search for,
        // as with "  ".
        openAfterStep = form.isVisible();
        if (openAfterStep)
            QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), result);
    QCOMPARE(openAfterStep, !form.HasSearchText());
    QVERIFY(!form.isVisible());
}

void TestFindForm::keepsContentsBetweenUses()
{
    TFindForm form;
    WhenModal([&](QWidget*) {
        QTest::keyClicks(form.FindEdit(), QStringLiteral(" The *"));
        // On the box itself: the rest of a check box's width does not react.
        for (QCheckBox* box : {form.OriginalBox(), form.RegistryBox(), form.MaskOrdBox()})
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // Close takes the focus, so the second opening shows that the focus is moved back to the
        // text.
        form.CloseButton()->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), int(QDialog::Rejected));

    // What the next "Find again" reads, although no search ran.
    QCOMPARE(form.FindText(), QStringLiteral(" The *"));
    // One click each turned Original off and Registry and MaskOrd on, read as CaseSensitive and
    // MasksAsOrdinary; Translated was not clicked and stays on.
    QVERIFY(!form.FindInOriginal());
    QVERIFY(form.FindInTranslated());
    QVERIFY(form.CaseSensitive());
    QVERIFY(form.MasksAsOrdinary());
    QVERIFY(form.HasSearchText());

    // And the dialog opens again as it was left.
    // The focus goes back to the text, selected, although "Close" had it last.
    QString shownText, selectedText;
    bool findEnabled = false;
    QWidget* focused = nullptr;
    WhenModal([&](QWidget*) {
        shownText = form.FindEdit()->text();
        selectedText = form.FindEdit()->selectedText();
        findEnabled = form.FindButton()->isEnabled();
        focused = form.focusWidget();
        // Enter goes to whatever has the focus; it accepts only because that is the text box with
        // searchable text.
        QTest::keyClick(focused, Qt::Key_Return);
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(shownText, QStringLiteral(" The *"));
    QCOMPARE(selectedText, shownText);
    QCOMPARE(focused, form.FindEdit());
    QVERIFY(findEnabled);
    // Accepting keeps the options as left, just as closing did.
    QVERIFY(!form.FindInOriginal());
}

QTEST_MAIN(TestFindForm)
#include "tst_findform.moc"
