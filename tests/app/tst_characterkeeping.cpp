// A character the document's encoding cannot hold, typed or pasted in the window: kept and shown
// as typed, reported by the checks, asked about when saved, and made real by File > Convert to
// UTF-8. PHP judges the files written, where php is installed.
#include "../support/phpjudge.h"
#include "edithistory.h"
#include "encodingdetect.h"
#include "gridkeys.h"
#include "keptcharacters.h"
#include "openedwindow.h"
#include "testmain.h"

#include <QClipboard>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

const QByteArray Template = "<?php\n"
                            "define('_CHARSET','iso-8859-1');\n"
                            "define('_QUOTE','It is mine');\n"
                            "define('_PRICE','Price: 5 euros');\n"
                            "define('_CAFE','Coffee');\n";
// A French translation in ISO-8859-1, which it declares, with 8-bit bytes outside its values too.
const QByteArray French = "<?php\n"
                          "// Fran\xe7"
                          "ais\n"
                          "define('_CHARSET','iso-8859-1');\n"
                          "define('_QUOTE','C\\'est \xe0 moi');\n"
                          "define('_PRICE','Prix : 5 euros');\n"
                          "define('_CAFE','Caf\xe9');\n";
constexpr int Quote = 1;
constexpr int Price = 2;
constexpr int Cafe = 3;

void SendText(QWidget* target, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// A value phpjudge.php printed: a UTF-8 text as itself, other bytes from their base64.
QByteArray JudgedBytes(const QJsonObject& judged, const char* name)
{
    const QJsonValue value = judged.value(QLatin1String(name));
    if (value.isString())
        return value.toString().toUtf8();
    return QByteArray::fromBase64(value.toObject().value("base64").toString().toLatin1());
}

} // namespace

class TestCharacterKeeping : public WindowTest
{
    Q_OBJECT
private slots:
    void init() { OpenWindow(Template, French, 4); }
    void cleanup() { CloseWindow(); }
    void typedAndPastedCharactersAreKept();
    void problemNamesTheCharacters();
    void saveAsksAboutKeptCharacters_data();
    void saveAsksAboutKeptCharacters();
    void convertToUtf8();
    void reloadDropsAnUnsavedConversion();

private:
    QString ShownText(int phrase)
    {
        return Model()->data(Model()->index(Model()->RowOf(phrase), 2), Qt::DisplayRole).toString();
    }
    // Types text at the end of phrase's translation in the cell's editor, and leaves it.
    void TypeAtEnd(int phrase, const QString& text)
    {
        GoToPhrase(phrase);
        PressKey(Grid(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
        QVERIFY(editor);
        editor->end(false);
        SendText(editor, text);
        PressKey(Grid(), Qt::Key_Return);
    }
    QString TranslationPath() { return m_dir->filePath(QStringLiteral("lang-french.php")); }
    QAction* EncodingAction(const QByteArray& name)
    {
        for (QAction* a : m_form->findChild<QMenu*>("EncodingMenu")->actions())
            if (a->isCheckable() && a->data().toByteArray() == name)
                return a;
        return nullptr;
    }
};

void TestCharacterKeeping::typedAndPastedCharactersAreKept()
{
    const PhraseDocument& doc = m_form->Document();
    QCOMPARE(m_form->EncodingLabel()->text(), QString("ISO-8859-1"));
    TypeAtEnd(Quote, QString::fromUtf8("’"));
    QCOMPARE(doc.PhraseTranslation(Quote), "C'est \xe0 moi" + KeptForm(0x2019));
    QCOMPARE(ShownText(Quote), QString::fromUtf8("C'est à moi’"));

    // Pasted into the cell's editor, among characters the encoding holds.
    GoToPhrase(Price);
    PressKey(Grid(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
    QVERIFY(editor);
    editor->end(false);
    QApplication::clipboard()->setText(QString::fromUtf8(" (5 €, é)"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    PressKey(Grid(), Qt::Key_Return);
    QCOMPARE(doc.PhraseTranslation(Price), "Prix : 5 euros (5 " + KeptForm(0x20AC) + ", \xe9)");
    QCOMPARE(ShownText(Price), QString::fromUtf8("Prix : 5 euros (5 €, é)"));

    // Copied as the character it is; the editor opens on it as shown.
    GoToPhrase(Quote);
    m_form->EditCopyAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("C'est à moi’"));
    PressKey(Grid(), Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString::fromUtf8("C'est à moi’"));
    PressKey(Grid(), Qt::Key_Escape);

    // Undone and done again like any edit.
    m_form->EditUndoAction()->trigger();
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(Quote), QByteArray("C'est \xe0 moi"));
    m_form->EditRedoAction()->trigger();
    QCOMPARE(ShownText(Quote), QString::fromUtf8("C'est à moi’"));
}

void TestCharacterKeeping::problemNamesTheCharacters()
{
    TypeAtEnd(Quote, QString::fromUtf8("’"));
    const PhraseProblems& problems = Model()->Problems();
    QVERIFY2(problems.Text(Quote).contains(QString::fromUtf8("’ cannot be written in ISO-8859-1")),
             qPrintable(problems.Text(Quote)));
    QVERIFY(problems.Text(Quote).contains("&rsquo;"));
    // Next problem goes to it, and the filter of problems shows it alone.
    GoToPhrase(0);
    m_form->NextProblemAction()->trigger();
    QCOMPARE(CurrentPhrase(), Quote);
    m_form->FilterWithProblemsAction()->trigger();
    QCOMPARE(Shown(), QList<int>({Quote}));
}

void TestCharacterKeeping::saveAsksAboutKeptCharacters_data()
{
    QTest::addColumn<bool>("asEntities");
    QTest::newRow("written as entities") << true;
    QTest::newRow("save cancelled") << false;
}

void TestCharacterKeeping::saveAsksAboutKeptCharacters()
{
    QFETCH(bool, asEntities);
    const PhraseDocument& doc = m_form->Document();
    TypeAtEnd(Quote, QString::fromUtf8("’"));
    TypeAtEnd(Price, QString::fromUtf8(" €"));
    const QByteArray typedQuote = doc.PhraseTranslation(Quote);
    m_seam->asks.enqueue(asEntities);
    m_form->FileSaveAction()->trigger();
    QCOMPARE(m_seam->askTexts.size(), 1);
    const QString& question = m_seam->askTexts.first();
    QVERIFY2(question.contains(QString::fromUtf8("’")) &&
                 question.contains(QString::fromUtf8("€")) && question.contains("&rsquo;") &&
                 question.contains("&euro;") && question.contains("ISO-8859-1"),
             qPrintable(question));

    if (!asEntities) {
        // Nothing written, nothing lost.
        QCOMPARE(ReadAll(TranslationPath()), French);
        QVERIFY(doc.Modified());
        QCOMPARE(doc.PhraseTranslation(Quote), typedQuote);
        QVERIFY(Model()->Problems().HasProblems(Quote));
        return;
    }
    QVERIFY(!doc.Modified());
    // The texts hold the entities now: the grid shows them, and the problem is gone.
    QCOMPARE(ShownText(Quote), QString::fromUtf8("C'est à moi&rsquo;"));
    QCOMPARE(ShownText(Price), QString("Prix : 5 euros &euro;"));
    QVERIFY(!Model()->Problems().HasProblems(Quote));
    QVERIFY(!Model()->Problems().HasProblems(Price));
    const QByteArray written = ReadAll(TranslationPath());
    QVERIFY2(!written.contains(KeptOpen), written.constData());
    QVERIFY(written.contains("// Fran\xe7"
                             "ais\n")); // still ISO-8859-1 throughout
    if (!PhpProgram().isEmpty()) {
        QByteArray said;
        const auto judged = JudgeWithPhp(TranslationPath(), &said);
        QVERIFY2(judged, said.constData());
        QCOMPARE(JudgedBytes(*judged, "_QUOTE"), QByteArray("C'est \xe0 moi&rsquo;"));
        QCOMPARE(JudgedBytes(*judged, "_PRICE"), QByteArray("Prix : 5 euros &euro;"));
    }
    // Writing the entities was a step of its own: undone, the characters are back.
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(Quote), typedQuote);
    QVERIFY(doc.Modified());
}

void TestCharacterKeeping::convertToUtf8()
{
    const PhraseDocument& doc = m_form->Document();
    QAction* convert = m_form->FileConvertToUtf8Action();
    QVERIFY(convert->isEnabled());
    QVERIFY(!convert->text().isEmpty() && convert->text().contains(u'&'));
    TypeAtEnd(Quote, QString::fromUtf8("’"));
    convert->trigger();

    QCOMPARE(m_form->EncodingLabel()->text(), QString("UTF-8"));
    QVERIFY(EncodingAction("UTF-8")->isChecked());
    QVERIFY(!convert->isEnabled());
    QVERIFY(doc.Modified());
    // The kept character is itself now, and no problem.
    QCOMPARE(doc.PhraseTranslation(Quote), QByteArray("C'est \xc3\xa0 moi\xe2\x80\x99"));
    QCOMPARE(ShownText(Quote), QString::fromUtf8("C'est à moi’"));
    QCOMPARE(ShownText(Cafe), QString::fromUtf8("Café"));
    QCOMPARE(ShownText(0), QString("UTF-8"));
    QVERIFY(!Model()->Problems().HasProblems(Quote));

    // Saved with no question, UTF-8 throughout.
    m_form->FileSaveAction()->trigger();
    QCOMPARE(m_seam->askTexts, QStringList());
    QVERIFY(!doc.Modified());
    const QByteArray written = ReadAll(TranslationPath());
    QVERIFY2(IsValidUtf8(written), written.constData());
    QVERIFY(written.contains("// Fran\xc3\xa7"
                             "ais\n"));
    if (!PhpProgram().isEmpty()) {
        QByteArray said;
        const auto judged = JudgeWithPhp(TranslationPath(), &said);
        QVERIFY2(judged, said.constData());
        QCOMPARE(judged->value("_CHARSET").toString(), QString("UTF-8"));
        QCOMPARE(judged->value("_QUOTE").toString(), QString::fromUtf8("C'est à moi’"));
        QCOMPARE(judged->value("_CAFE").toString(), QString::fromUtf8("Café"));
        QCOMPARE(judged->value("_PRICE").toString(), QString("Prix : 5 euros"));
    }

    // Undone, the document is in ISO-8859-1 again, detected, the character kept again; redone,
    // it is as saved.
    m_form->EditUndoAction()->trigger();
    QCOMPARE(m_form->EncodingLabel()->text(), QString("ISO-8859-1"));
    QVERIFY(m_form->ChosenEncoding().isEmpty());
    QCOMPARE(doc.PhraseTranslation(Quote), "C'est \xe0 moi" + KeptForm(0x2019));
    QCOMPARE(ShownText(Cafe), QString::fromUtf8("Café"));
    QVERIFY(convert->isEnabled());
    QVERIFY(doc.Modified());
    m_form->EditRedoAction()->trigger();
    QCOMPARE(m_form->EncodingLabel()->text(), QString("UTF-8"));
    QCOMPARE(ShownText(Quote), QString::fromUtf8("C'est à moi’"));
    QVERIFY(!doc.Modified());
}

void TestCharacterKeeping::reloadDropsAnUnsavedConversion()
{
    m_form->FileConvertToUtf8Action()->trigger();
    QCOMPARE(m_form->EncodingLabel()->text(), QString("UTF-8"));
    m_seam->asks.enqueue(true); // the unsaved changes go
    m_form->FileReloadAction()->trigger();
    QCOMPARE(m_form->EncodingLabel()->text(), QString("ISO-8859-1"));
    QVERIFY(m_form->ChosenEncoding().isEmpty());
    QCOMPARE(ShownText(Cafe), QString::fromUtf8("Café"));
    QVERIFY(!m_form->Document().Modified());
}

QUILLMAR_GUI_TEST_MAIN(TestCharacterKeeping)
#include "tst_characterkeeping.moc"
