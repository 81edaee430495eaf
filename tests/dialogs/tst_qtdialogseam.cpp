/*
 * Exercises QtDialogSeam by handing WhenModal a lambda that takes a modal widget, records what
 * that dialog shows and then answers it as a user would, before making a single seam call and
 * comparing the record and the returned value with the data row. Each test builds a fresh seam
 * parented to m_main. initTestCase must run first: it installs a style that wants affirmative
 * buttons last and shows m_main near the top-left corner, so button order and screen centring are
 * checked against a known setup. QtNameFilter is tested on its own as a plain function with no
 * dialog.
 */
#include "../support/fixture.h"
#include "modal.h"
#include "qtdialogseam.h"
#include "stringtable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// A desktop that wants the affirmative button last, as GNOME does.
class AffirmativeLastStyle : public QProxyStyle
{
public:
    // Answers only SH_DialogButtonLayout, with the affirmative-last layout, and passes every other
    // hint to the proxied style; the confirm test still expects &Yes, &No, Cancel from left to
    // right with this style installed.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

/// The message box's button captions from left to right.
QStringList ButtonsLeftToRight(QMessageBox* box)
{
    QList<QAbstractButton*> buttons = box->buttons();
    // The list from buttons() is ordered here by each button's left edge mapped into the box's
    // coordinates, so the captions follow screen position rather than list order; mapTo walks up
    // the parent chain, so buttons nested inside the box's button box work too.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts << b->text();
    return texts;
}

/// How far the box is from the middle of its screen.
int OffCentre(QWidget* box)
{
    // Compares the window frame's centre, title bar included, with the centre of the screen's
    // available area; manhattanLength sums |dx| and |dy|, so an offset of (1, -1) gives 2, the
    // most the tests accept.
    const QPoint d = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    return d.manhattanLength();
}

// Label and pattern pairs in chooser order: chooseFile presets index 2, switches to index 1 and
// expects index 0's label first in the type list; the two blanks in the second label are kept, as
// nameFilter shows.
const QVector<std::pair<QString, QString>> TemplateFilters{
    {"Template files (Vorlane 4.x)", "lang-TEMPLATE*.php*;lang-english*.php*"},
    {"Language files  (Vorlane 5.x)", "lang-*.php*"},
    {"PHP-files", "*.php*"},
    {"All files", "*.*"},
};

} // namespace

// QFETCH and the data columns need these types registered with the meta-type system, since none of
// them is built in.
Q_DECLARE_METATYPE(FileChooserOptions::Kind)
Q_DECLARE_METATYPE(DialogSeam::Answer)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestQtDialogSeam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void nameFilter_data();
    void nameFilter();
    void chooseFile_data();
    void chooseFile();
    void confirm_data();
    void confirm();
    void errorAndNotice_data();
    void errorAndNotice();
    void chooseFont_data();
    void chooseFont();
    void chooseLanguage_data();
    void chooseLanguage();

private:
    QWidget m_main; // off the screen's centre, so "centred on the screen" means something
};

void TestQtDialogSeam::initTestCase()
{
    // QApplication takes ownership of the style; it is set before any dialog opens, so every box
    // in the run is laid out under it.
    QApplication::setStyle(new AffirmativeLastStyle);
    // Near the top-left corner, so a dialog centred on its parent would land far from the screen
    // centre and fail the OffCentre checks; waiting for exposure settles the window's geometry and
    // screen first.
    m_main.setGeometry(20, 20, 300, 200);
    m_main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_main));
}

// Each row gives a label, a semicolon list of patterns and the exact string QtNameFilter must
// build: the label, a blank, then the patterns joined by blanks inside parentheses.
void TestQtDialogSeam::nameFilter_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("expected");

    // A parenthesis already inside the label is left alone, and the pattern list is still appended
    // after it.
    QTest::newRow("label with its own parenthesis")
        << "Template files (Vorlane 4.x)"
        << "lang-TEMPLATE*.php*;lang-english*.php*"
        << "Template files (Vorlane 4.x) (lang-TEMPLATE*.php* lang-english*.php*)";
    QTest::newRow("two blanks kept") << "Language files  (Vorlane 5.x)"
                                     << "lang-*.php*"
                                     << "Language files  (Vorlane 5.x) (lang-*.php*)";
    QTest::newRow("star in the extension") << "PHP-files"
                                           << "*.php*"
                                           << "PHP-files (*.php*)";
    // Blanks around patterns are trimmed and empty pieces dropped: " *.lng ;;*.pp" gives just
    // *.lng and *.pp.
    QTest::newRow("blanks and empty parts") << "Both"
                                            << " *.lng ;;*.pp"
                                            << "Both (*.lng *.pp)";
#ifdef Q_OS_WIN
    QTest::newRow("all files") << "All files"
                               << "*.*"
                               << "All files (*.*)";
#else
    // Otherwise "All files" would hide every file without a dot in its name.
    QTest::newRow("all files") << "All files"
                               << "*.*"
                               << "All files (*)";
    // *.* is replaced by * even among other patterns: "*.lng;*.*" becomes "*.lng *".
    QTest::newRow("all files among others") << "Any"
                                            << "*.lng;*.*"
                                            << "Any (*.lng *)";
#endif
}

void TestQtDialogSeam::nameFilter()
{
    QFETCH(QString, label);
    QFETCH(QString, patterns);
    QFETCH(QString, expected);
    QCOMPARE(QtNameFilter(label, patterns), expected);
}

void TestQtDialogSeam::chooseFile_data()
{
    // typed: the name entered into the chooser, relative to the preset file's folder, or empty
    // to cancel. chosen: the file name expected back, or empty for nothing. replace: the answer
    // to the question before an existing file is replaced, or nothing where none may come.
    QTest::addColumn<FileChooserOptions::Kind>("kind");
    // The default suffix is added to a typed name without an extension, so "fresh" with "php"
    // comes back as fresh.php while a typed "fresh.lng" keeps its .lng.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<std::optional<bool>>("replace");
    // An empty optional marks rows where no replace question may appear; the test checks that
    // askedToOverwrite equals replace.has_value().
    const std::optional<bool> noQuestion;

    using K = FileChooserOptions::Kind;
    QTest::newRow("open a name that does not exist") << K::Open << "php"
                                                     << "fresh"
                                                     << "fresh.php" << noQuestion;
    QTest::newRow("open keeps a typed extension") << K::Open << "php"
                                                  << "fresh.lng"
                                                  << "fresh.lng" << noQuestion;
    // existing.php is written into each row's temporary folder, so Open finds it and asks nothing.
    QTest::newRow("open an existing file") << K::Open << ""
                                           << "existing.php"
                                           << "existing.php" << noQuestion;
    QTest::newRow("save adds nothing") << K::Save << ""
                                       << "plain"
                                       << "plain" << noQuestion;
    // Saving over existing.php must raise the replace question; answering Yes lets the chooser
    // return the file.
    QTest::newRow("save over a file, replace confirmed")
        << K::Save << ""
        << "existing.php"
        << "existing.php" << std::optional<bool>(true);
    // After the refusal the lambda cancels the still-open chooser, so nothing comes back and the
    // options keep their preset values.
    QTest::newRow("save over a file, replace refused") << K::Save << ""
                                                       << "existing.php"
                                                       << "" << std::optional<bool>(false);
    // An empty typed name makes the lambda reject the chooser at once, before any name is entered.
    QTest::newRow("open cancelled") << K::Open << "php"
                                    << ""
                                    << "" << noQuestion;
}

void TestQtDialogSeam::chooseFile()
{
    QFETCH(FileChooserOptions::Kind, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(std::optional<bool>, replace);

    // Each row gets its own temporary folder holding an empty existing.php, so no row sees files
    // left behind by another.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFixture(dir, QStringLiteral("existing.php"), QByteArray());

    QtDialogSeam seam(&m_main);
    FileChooserOptions options;
    options.kind = kind;
    options.title = QStringLiteral("Select translation file");
    options.filters = TemplateFilters;
    options.defaultSuffix = suffix;
    // The preset name need not exist; the chooser must open in its folder with lang-TEMPLATE.php
    // in the name line, and presetting filter 2 lets the switch to filter 1 show up in options
    // after acceptance.
    options.fileName = dir.filePath(QStringLiteral("lang-TEMPLATE.php"));
    options.selectedFilter = 2;

    QString title, presetName, selectedFilter, directory, shownLabel;
    QFileDialog::Options dialogOptions;
    // Directory is a mode the chooser must not report, so if the lambda never ran, the fileMode
    // comparison fails.
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    bool askedToOverwrite = false;
    WhenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (!chooser)
            return;
        title = chooser->windowTitle();
        selectedFilter = chooser->selectedNameFilter();
        directory = chooser->directory().absolutePath();
        dialogOptions = chooser->options();
        fileMode = chooser->fileMode();
        acceptMode = chooser->acceptMode();
        // These object names belong to children of Qt's widget-based file dialog; if they are not
        // found, presetName and shownLabel stay empty and the comparisons below fail.
        if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            presetName = edit->text();
        if (auto* combo = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            shownLabel = combo->itemText(0);
        if (typed.isEmpty()) {
            chooser->reject();
            return;
        }
        // Filter 1 is chosen before accepting, which is the index the accepted rows expect to find
        // written back into options.selectedFilter.
        chooser->selectNameFilter(chooser->nameFilters().at(1));
        chooser->selectFile(typed);
        // A question about overwriting opens a box of its own: note it and answer it.
        QTimer::singleShot(0, qApp, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                askedToOverwrite = true;
                if (replace.value_or(false))
                    box->button(QMessageBox::Yes)->click();
                else
                    box->reject();
            }
        });
        static_cast<QDialog*>(chooser)->accept(); // what the Open or Save button does
        // After No the chooser stays open for another name; the user then cancels it.
        if (chooser->isVisible())
            chooser->reject();
    });
    const std::optional<QString> result = seam.ChooseFile(options);

    QCOMPARE(title, QStringLiteral("Select translation file"));
    QCOMPARE(presetName, QStringLiteral("lang-TEMPLATE.php"));
    QCOMPARE(directory, QDir(dir.path()).absolutePath());
    QCOMPARE(selectedFilter, TemplateFilters[2].first); // the patterns are not shown
    // The type list shows labels without their patterns too: item 0 must be the first filter's
    // label alone.
    QCOMPARE(shownLabel, QStringLiteral("Template files (Vorlane 4.x)"));
    QCOMPARE(fileMode, QFileDialog::AnyFile);
    QCOMPARE(acceptMode, kind == FileChooserOptions::Kind::Save ? QFileDialog::AcceptSave
                                                                : QFileDialog::AcceptOpen);
    // ReadOnly must be off in both modes.
    QVERIFY(!(dialogOptions & QFileDialog::ReadOnly));
    QCOMPARE(askedToOverwrite, replace.has_value());

    // On cancel or refusal the options keep their preset filter and name; on acceptance they hold
    // filter 1 and the returned path, which is the temporary folder joined with the typed name
    // plus any default suffix.
    if (chosen.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(options.selectedFilter, 2);
        QCOMPARE(options.fileName, dir.filePath(QStringLiteral("lang-TEMPLATE.php")));
    } else {
        QVERIFY(result);
        QCOMPARE(*result, dir.filePath(chosen));
        QCOMPARE(options.selectedFilter, 1);
        QCOMPARE(options.fileName, *result);
    }
}

void TestQtDialogSeam::confirm_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<DialogSeam::Answer>("answer");

    // Button rows click the button whose caption equals this text exactly, including the & that
    // marks the mnemonic.
    QTest::newRow("Yes") << "&Yes" << DialogSeam::Answer::Yes;
    QTest::newRow("No") << "&No" << DialogSeam::Answer::No;
    QTest::newRow("Cancel") << "Cancel" << DialogSeam::Answer::Cancel;
    // Return presses the default button, which must be Yes.
    QTest::newRow("Enter takes the default") << "enter" << DialogSeam::Answer::Yes;
    // Esc and closing the window must both count as Cancel.
    QTest::newRow("Esc") << "esc" << DialogSeam::Answer::Cancel;
    QTest::newRow("close box") << "close" << DialogSeam::Answer::Cancel;
}

void TestQtDialogSeam::confirm()
{
    QFETCH(QString, how);
    QFETCH(DialogSeam::Answer, answer);

    QtDialogSeam seam(&m_main);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // -1 lies outside the accepted range, so a box that never appeared fails the centring check.
    int offCentre = -1;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = ButtonsLeftToRight(box);
        offCentre = OffCentre(box);
        if (how == QLatin1String("enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (how == QLatin1String("close")) {
            box->close();
        } else {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == how)
                    b->click();
        }
    });
    QCOMPARE(seam.Confirm(QStringLiteral("Current translation not saved. Save this?")), answer);

    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("Current translation not saved. Save this?"));
    QCOMPARE(icon, QMessageBox::Question);
    // The order is still Yes, No, Cancel under the affirmative-last style installed in
    // initTestCase.
    QCOMPARE(buttons, (QStringList{"&Yes", "&No", "Cancel"}));
    // At most 2 pixels from the screen centre in Manhattan distance: the box is centred on the
    // screen, not on m_main near the corner.
    QVERIFY2(offCentre >= 0 && offCentre <= 2, qPrintable(QString::number(offCentre)));
}

void TestQtDialogSeam::errorAndNotice_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("error") << true << QMessageBox::Critical;
    QTest::newRow("notice") << false << QMessageBox::NoIcon;
}

void TestQtDialogSeam::errorAndNotice()
{
    QFETCH(bool, error);
    QFETCH(QMessageBox::Icon, icon);

    // Markup in a message is text to show, never formatting.
    const QString message = QStringLiteral("Cannot open file <b>x</b>.php.");
    QtDialogSeam seam(&m_main);
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    // Warning is an icon neither row expects, so a value the lambda never replaced fails the
    // comparison.
    QMessageBox::Icon shownIcon = QMessageBox::Warning;
    QStringList buttons;
    int offCentre = -1;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        shownIcon = box->icon();
        buttons = ButtonsLeftToRight(box);
        offCentre = OffCentre(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    if (error)
        seam.ShowError(message);
    else
        seam.ShowNotice(message);

    // Errors and notices both take the application title from the string table.
    QCOMPARE(title, QString::fromLatin1(strings::ApplicationTitle));
    QCOMPARE(text, message);
    // PlainText keeps the <b> visible as characters; with AutoText Qt would detect the tags as
    // rich text and render them.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shownIcon, icon);
    // A single OK button, which the Return in the lambda presses.
    QCOMPARE(buttons, QStringList{"OK"});
    QVERIFY2(offCentre >= 0 && offCentre <= 2, qPrintable(QString::number(offCentre)));
}

void TestQtDialogSeam::chooseFont_data()
{
    // pick: the colour chosen from the list, empty to leave it, "cancel" to cancel.
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("given");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QColor>("returned");

    // A plain DejaVu Sans must not come back oblique: its upright style is not its first one.
    QTest::newRow("plain font, colour left")
        << false << QColor(Qt::black) << "" << QColor(Qt::black);
    QTest::newRow("bold font, red picked") << true << QColor(Qt::black) << "Red" << QColor(Qt::red);
    QTest::newRow("own colour kept")
        << false << QColor(0x12, 0x34, 0x56) << "" << QColor(0x12, 0x34, 0x56);
    // An invalid QColor marks the row in which no result may come back.
    QTest::newRow("cancelled") << false << QColor(Qt::black) << "cancel" << QColor();
}

void TestQtDialogSeam::chooseFont()
{
    QFETCH(bool, bold);
    QFETCH(QColor, given);
    QFETCH(QString, pick);
    QFETCH(QColor, returned);

    QtDialogSeam seam(&m_main);
    // A fixed family and size, so the returned font can be compared through QFontInfo, which
    // reports what the font resolves to on this system.
    QFont font(QStringLiteral("DejaVu Sans"), 11);
    font.setBold(bold);
    bool hasColorList = false;
    WhenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFontDialog*>(modal);
        if (!chooser)
            return;
        // hasColorList is checked even for the cancelled row, so the colour list must be present
        // and visible whenever the dialog opens.
        auto* colors = chooser->findChild<QComboBox*>(QStringLiteral("ColorBox"));
        hasColorList = colors && colors->isVisible();
        if (pick == QLatin1String("cancel")) {
            chooser->reject();
            return;
        }
        if (colors && !pick.isEmpty())
            colors->setCurrentIndex(colors->findText(pick));
        chooser->accept();
    });
    const auto result = seam.ChooseFont(font, given);

    QVERIFY(hasColorList);
    // When cancelled, only the empty result is checked.
    if (!returned.isValid()) {
        QVERIFY(!result);
        return;
    }
    QVERIFY(result);
    const QFontInfo chosen(result->first);
    // The family is compared as resolved for the requested font, since the system may substitute
    // another face when the named one is not installed.
    QCOMPARE(chosen.family(), QFontInfo(font).family());
    QCOMPARE(chosen.bold(), bold);
    QVERIFY(!chosen.italic());
    QCOMPARE(chosen.pointSize(), 11);
    // The colour is the given one when nothing was picked, including a custom value absent from
    // the list, and Qt::red when Red was chosen.
    QCOMPARE(result->second, returned);
}

void TestQtDialogSeam::chooseLanguage_data()
{
    // typed: put into the list's line, null to leave the preset; cancel: Esc instead of OK.
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("allowNone");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<std::optional<QString>>("answer");
    // The preset code must appear in the list as its entry, "French (fr)", and OK returns the
    // code.
    QTest::newRow("preset taken") << "fr" << false << QString() << false
                                  << std::optional<QString>(u"fr"_s);
    // A language name matches whatever its case and returns the language's code.
    QTest::newRow("name typed in another case")
        << "" << false << "german" << false << std::optional<QString>(u"de"_s);
    QTest::newRow("entry typed") << "" << false << "Spanish (es)" << false
                                 << std::optional<QString>(u"es"_s);
    // Surrounding blanks are trimmed, but a code with a region comes back otherwise exactly as
    // typed.
    QTest::newRow("code typed with its region, as typed")
        << "fr" << false << " fr_CA " << false << std::optional<QString>(u"fr_CA"_s);
    // With allowNone, "(none)" returns a present but empty string, unlike cancel, which returns no
    // value at all.
    QTest::newRow("none where it may be")
        << "es" << true << "(none)" << false << std::optional<QString>(QString());
    QTest::newRow("cancelled") << "fr" << false << "german" << true << std::optional<QString>();
}

void TestQtDialogSeam::chooseLanguage()
{
    QFETCH(QString, preset);
    QFETCH(bool, allowNone);
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(std::optional<QString>, answer);

    QtDialogSeam seam(&m_main);
    QString title, text, shownPreset;
    // Both start null, so a dialog that never appeared fails QVERIFY(list) and the buddy
    // comparison.
    QWidget* buddy = nullptr;
    QComboBox* list = nullptr;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            return;
        title = dialog->windowTitle();
        list = dialog->findChild<QComboBox*>(QStringLiteral("LanguageBox"));
        // The label whose caption is the question's label must have the list as its buddy, so its
        // mnemonic focuses the list; any other label is taken as the question text, and the last
        // one found wins.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QLatin1String("&Language:"))
                buddy = label->buddy();
            else
                text = label->text();
        if (!list)
            return;
        shownPreset = list->currentText();
        if (!typed.isNull())
            list->setEditText(typed);
        if (cancel)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const LanguageQuestion question{u"Language of the translation"_s, u"Which language?"_s,
                                    u"&Language:"_s, preset, allowNone};
    QCOMPARE(seam.ChooseLanguage(question), answer);
    QCOMPARE(title, question.title);
    QCOMPARE(text, question.text);
    QVERIFY(list);
    QCOMPARE(buddy, list);
    // Only the "fr" rows have a known entry caption to compare; the other presets leave
    // shownPreset unchecked.
    if (preset == QLatin1String("fr"))
        QCOMPARE(shownPreset, u"French (fr)"_s);
}

QTEST_MAIN(TestQtDialogSeam)
#include "tst_qtdialogseam.moc"
