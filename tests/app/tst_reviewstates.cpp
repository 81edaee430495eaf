#include "gridkeys.h"
#include "mainform.h"
#include "openedwindow.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "testmain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <utility>

namespace {

// "E-mail" and "Menu" stay as they are in French: their untranslated state is the right text.
const QByteArray Template = "<?php\n"
                            "define('_EMAIL', 'E-mail');\n"
                            "define('_MENU', 'Menu');\n"
                            "define('_LOGIN', 'Log in');\n"
                            "define('_NEW', 'New');\n";
const QByteArray Translation = "<?php\n"
                               "define('_EMAIL', 'E-mail');\n"
                               "define('_MENU', 'Menu');\n"
                               "define('_LOGIN', 'Connexion');\n";

using Phrases = QList<int>;

} // namespace

// The states the translator decides: done although the text is the original's, and marked to
// be looked at again; their filter, their words and their undo.
class TestReviewStates : public WindowTest
{
    Q_OBJECT
private slots:
    void init() { OpenWindow(Template, Translation, 4); }
    void cleanup() { CloseWindow(); }
    void doneMarksTheOriginalsTextTranslated();
    void needsReviewToggles();
    void statesAreUndone();
    void statesSurviveReopening();
    void databaseThatCannotBeOpened();

private:
    TranslationState State(int phrase) { return m_form->Document().PhraseState(phrase); }
    // Closes the window and opens the pair again in a new one, the template first replaced by
    // templ when given.
    void Reopen(const QByteArray& templ = QByteArray())
    {
        // The same folder: the states belong to the translation file where it stands.
        QTemporaryDir* folder = std::exchange(m_dir, nullptr);
        CloseWindow();
        ShowWindow();
        delete std::exchange(m_dir, folder);
        if (!templ.isEmpty())
            WriteFixture(*m_dir, QStringLiteral("lang-english.php"), templ);
        m_seam->files.enqueue(m_dir->filePath(QStringLiteral("lang-english.php")));
        m_seam->files.enqueue(m_dir->filePath(QStringLiteral("lang-french.php")));
        m_form->FileOpenAction()->trigger();
        QCOMPARE(m_form->Document().PhraseCount(), 4);
    }
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString StateTip(int phrase)
    {
        return Model()
            ->index(Model()->RowOf(phrase), PhraseTableModel::ColumnTranslated)
            .data(Qt::ToolTipRole)
            .toString()
            .section(u'\n', 0, 0);
    }
};

void TestReviewStates::doneMarksTheOriginalsTextTranslated()
{
    QCOMPARE(State(0), TranslationState::tsUntranslated);
    QCOMPARE(State(3), TranslationState::tsMissing);
    GoToPhrase(0);
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(State(0), TranslationState::tsTranslated);
    QCOMPARE(StateTip(0), QString("Translated"));
    QCOMPARE(CurrentPhrase(), 1); // the next one that needs work
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(State(1), TranslationState::tsTranslated);
    QCOMPARE(CurrentPhrase(), 3); // _LOGIN is translated: passed over
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(State(3), TranslationState::tsTranslated);
    const PhraseStatistics st = m_form->Document().Statistics();
    QCOMPARE(st.translated, 4);
    QCOMPARE(st.untranslated + st.missing + st.needsReview, 0);
    QVERIFY(m_form->Document().Modified());
    // The file's texts are the same: only the decision changed.
    QCOMPARE(m_form->Document().PhraseTranslation(0), QByteArray("E-mail"));
}

void TestReviewStates::needsReviewToggles()
{
    GoToPhrase(2);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(State(2), TranslationState::tsNeedsReview);
    QCOMPARE(StateTip(2), QString("Needs review"));
    QVERIFY(m_form->EditNeedsReviewAction()->isChecked());
    // Its own filter shows it; Needs work shows it beside the missing and untranslated.
    m_form->FilterNeedsReviewAction()->trigger();
    QCOMPARE(Shown(), (Phrases{2}));
    m_form->FilterNeedsWorkAction()->trigger();
    QCOMPARE(Shown(), (Phrases{0, 1, 2, 3}));
    // Taken away, the mark leaves the state the texts give.
    GoToPhrase(2);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(State(2), TranslationState::tsTranslated);
    QVERIFY(!m_form->EditNeedsReviewAction()->isChecked());
    m_form->FilterAllAction()->trigger();
    GoToPhrase(0);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(State(0), TranslationState::tsUntranslated);
    // Typing into a phrase under review translates it.
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    PressKey(Grid(), Qt::Key_Return);
    TypeKeys(Grid(), QStringLiteral("x"));
    PressKey(Grid(), Qt::Key_Return);
    QCOMPARE(State(0), TranslationState::tsTranslated);
}

void TestReviewStates::statesAreUndone()
{
    GoToPhrase(0);
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier);
    GoToPhrase(2);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(State(2), TranslationState::tsNeedsReview);
    m_form->EditUndoAction()->trigger();
    QCOMPARE(State(2), TranslationState::tsTranslated);
    m_form->EditUndoAction()->trigger();
    QCOMPARE(State(0), TranslationState::tsUntranslated);
    QVERIFY(!m_form->Document().Modified());
    m_form->EditRedoAction()->trigger();
    QCOMPARE(State(0), TranslationState::tsTranslated);
    QVERIFY(m_form->Document().Modified());
}

// The states live in the phrase database, not in the file: a new window over the saved file
// finds them, and a template whose English changed asks for review of exactly the phrases whose
// original changed.
void TestReviewStates::statesSurviveReopening()
{
    GoToPhrase(0);
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier); // "E-mail" is done
    GoToPhrase(1);
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier); // "Menu" too
    GoToPhrase(2);
    PressKey(Grid(), Qt::Key_U, Qt::ControlModifier); // "Connexion" to be looked at again
    m_form->FileSaveAction()->trigger();
    QVERIFY(!m_form->Document().Modified());
    const QByteArray saved = ReadAll(m_dir->path() + "/lang-french.php");
    QVERIFY(!saved.contains("review"));

    Reopen();
    QCOMPARE(State(0), TranslationState::tsTranslated);
    QCOMPARE(State(1), TranslationState::tsTranslated);
    QCOMPARE(State(2), TranslationState::tsNeedsReview);
    QCOMPARE(State(3), TranslationState::tsUntranslated); // written with the template's text
    QVERIFY(!m_form->Document().Modified());
    QVERIFY(m_seam->notices.isEmpty());

    QByteArray changed = Template;
    changed.replace("'Menu'", "'Main menu'");
    Reopen(changed);
    QCOMPARE(State(0), TranslationState::tsTranslated);
    QCOMPARE(State(1), TranslationState::tsNeedsReview);
    QCOMPARE(State(2), TranslationState::tsNeedsReview);
    QCOMPARE(State(3), TranslationState::tsUntranslated);
}

// A file that is no database: the window says so once, the texts alone give the states, and the
// translation is saved all the same.
void TestReviewStates::databaseThatCannotBeOpened()
{
    const QString bad = m_dir->filePath("not-a-database.sqlite");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    qputenv("QUILLMAR_DATABASE", QFile::encodeName(bad));
    const auto restore = qScopeGuard([] { qunsetenv("QUILLMAR_DATABASE"); });
    Reopen();
    QCOMPARE(m_seam->notices.size(), 1);
    QVERIFY2(m_seam->notices.at(0).contains("cannot be kept"), qPrintable(m_seam->notices.at(0)));
    GoToPhrase(0);
    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(State(0), TranslationState::tsTranslated);
    m_form->FileSaveAction()->trigger();
    QVERIFY(!m_form->Document().Modified());
    QCOMPARE(m_seam->notices.size(), 1);
    QCOMPARE(ReadAll(bad), QByteArray(4096, 'x'));
}

QUILLMAR_GUI_TEST_MAIN(TestReviewStates)
#include "tst_reviewstates.moc"
