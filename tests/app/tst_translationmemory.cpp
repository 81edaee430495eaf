#include "../support/fixture.h"
#include "detailspane.h"
#include "formsettings.h"
#include "gridkeys.h"
#include "mainform.h"
#include "openedwindow.h"
#include "phrasedatabase.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "scriptedseam.h"
#include "testmain.h"
#include "tmxtransfer.h"
#include "translationmemory.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace {

// Two applications translated into French by one translator: the forum's translation is done,
// the shop's is begun. Both say "Password" and speak of e-mail.
const QByteArray ForumTemplate = "<?php\n"
                                 "define('_PASSWORD', 'Password');\n"
                                 "define('_EMAIL', 'E-mail');\n"
                                 "define('_LOGIN', 'Log in');\n"
                                 "define('_HELLO', 'Hello ' . $name);\n"
                                 "define('_RETRY', 'Try again');\n";
const QByteArray ForumFrench = "<?php\n"
                               "define('_PASSWORD', 'Mot de passe');\n"
                               "define('_EMAIL', 'Courriel');\n"
                               "define('_LOGIN', 'Log in');\n"
                               "define('_HELLO', 'Bonjour ' . $name);\n"
                               "define('_RETRY', 'Réessayer');\n";
const QByteArray ShopTemplate = "<?php\n"
                                "define('_PASS', 'Password');\n"
                                "define('_MAIL', 'E-mail address');\n"
                                "define('_DELETE', 'Delete');\n";
const QByteArray ShopFrench = "<?php\n";

using Texts = QStringList;

} // namespace

// The translation memory in the window: filled with the pairs opened and saved, its
// suggestions in the details pane and the keys that put them in, the languages it keeps them
// under, and the original a translation was made for beside the template's new one.
class TestTranslationMemory : public WindowTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filledOnOpenAndSave();
    void suggestionsFromAnotherApplication();
    void suggestionGoesInAsOneStep();
    void staleSuggestionsAreDropped();
    void relatedLanguage_data();
    void relatedLanguage();
    void relatedLanguageIsStored();
    void languageAskedOnce_data();
    void languageAskedOnce();
    void oldOriginalBesideTheNew();
    void oldOriginalFollowsTheEncoding();
    void preTranslateFillsWhatTheMemoryHolds();
    void tmxImportAndExport();

private:
    DetailsPane* Pane() { return m_form->Details(); }
    QString Database() { return m_dir->filePath(u"phrases.sqlite"_s); }
    // Opens templ and translation, written into folder first, through File > Open.
    void OpenPair(const QString& folder, const QByteArray& templ, const QByteArray& translation,
                  const QString& translationName = u"lang-french.php"_s)
    {
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
        m_seam->files.enqueue(WriteFixture(*m_dir, folder + u"/lang-english.php"_s, templ));
        m_seam->files.enqueue(WriteFixture(*m_dir, folder + u'/' + translationName, translation));
        m_form->FileOpenAction()->trigger();
    }
    // The translations the memory holds for original, read with a connection of the test's own.
    Texts Translations(const QString& original, const QString& language = u"fr"_s)
    {
        PhraseDatabase db;
        Texts found;
        if (!db.Open(Database()))
            return {db.ErrorString()};
        for (const MemorySegment& s : db.ExactMatches(original, u"en"_s, language))
            found << s.target;
        return found;
    }
    // The forum's pair opened, and its translations in the memory.
    void LearnForum()
    {
        OpenPair(u"forum"_s, ForumTemplate, ForumFrench);
        QTRY_COMPARE(Translations(u"Password"_s), Texts{u"Mot de passe"_s});
    }
    void ShowDetails()
    {
        if (!m_form->DetailsVisible())
            m_form->ViewDetailsAction()->trigger();
    }
    // The lines of the suggestions shown, once the pane is done looking up.
    Texts Lines()
    {
        if (Pane()->SuggestionStatus()->isVisibleTo(Pane()) &&
            Pane()->SuggestionStatus()->text() != u"No suggestions"_s)
            return {Pane()->SuggestionStatus()->text()};
        Texts lines;
        for (const QLabel* line : Pane()->SuggestionLabels())
            if (line->isVisibleTo(Pane()))
                lines << line->text();
        return lines;
    }
    // The format of the first character of word in box.
    static QTextCharFormat FormatOf(const QPlainTextEdit* box, const QString& word)
    {
        const qsizetype at = box->toPlainText().indexOf(word);
        if (at < 0)
            return {};
        QTextCursor cursor(box->document());
        cursor.setPosition(int(at) + 1);
        return cursor.charFormat();
    }
    static bool Marked(const QTextCharFormat& format)
    {
        return format.background().style() != Qt::NoBrush;
    }
};

void TestTranslationMemory::init()
{
    ShowWindow();
    // A database of the test's own: the memory of one test holds nothing of another's.
    qputenv("QUILLMAR_DATABASE", QFile::encodeName(Database()));
}

void TestTranslationMemory::cleanup()
{
    CloseWindow();
    qunsetenv("QUILLMAR_DATABASE");
}

// The translated phrases of a pair go in as the translator sees them when it is opened, and the
// translations typed since when it is saved; phrases still as the template has them do not.
void TestTranslationMemory::filledOnOpenAndSave()
{
    LearnForum();
    QCOMPARE(Translations(u"E-mail"_s), Texts{u"Courriel"_s});
    QCOMPARE(Translations(u"Try again"_s), Texts{u"Réessayer"_s});
    // A variable stays the code part it is in the value, for a later suggestion to keep it.
    QCOMPARE(Translations(u"Hello \x0e$name\x0f"_s), Texts{u"Bonjour \x0e$name\x0f"_s});
    QCOMPARE(Translations(u"Log in"_s), Texts{});
    {
        PhraseDatabase db;
        QVERIFY(db.Open(Database()));
        const QList<MemorySegment> found = db.ExactMatches(u"Password"_s, u"en"_s, u"fr"_s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].key, QByteArray("_PASSWORD"));
        QCOMPARE(found[0].file,
                 QFileInfo(m_dir->filePath(u"forum/lang-french.php"_s)).canonicalFilePath());
    }

    GoToPhrase(2);
    PressKey(Grid(), Qt::Key_Return);
    PressKey(Grid(), Qt::Key_End);
    for (int i = 0; i < 6; ++i)
        PressKey(Grid(), Qt::Key_Backspace);
    TypeKeys(Grid(), u"Connexion"_s);
    PressKey(Grid(), Qt::Key_Return);
    QCOMPARE(Translations(u"Log in"_s), Texts{});
    m_form->FileSaveAction()->trigger();
    QVERIFY(!m_form->Document().Modified());
    QTRY_COMPARE(Translations(u"Log in"_s), Texts{u"Connexion"_s});
    QCOMPARE(m_seam->notices, Texts{});
}

// The shop's phrases find the forum's translations: the same original exactly, a longer one by
// its likeness; each line names its key, its likeness and the file and key it came from.
void TestTranslationMemory::suggestionsFromAnotherApplication()
{
    LearnForum();
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench);
    ShowDetails();
    GoToPhrase(0);
    QTRY_COMPARE(Lines(),
                 Texts{u"Alt+1: Mot de passe \u2014 exact, from lang-french.php, _PASSWORD"_s});
    GoToPhrase(1);
    QTRY_COMPARE(Lines(), Texts{u"Alt+1: Courriel \u2014 75%, from lang-french.php, _EMAIL"_s});
    GoToPhrase(2);
    QTRY_COMPARE(Pane()->SuggestionStatus()->text(), u"No suggestions"_s);
    QVERIFY(Pane()->SuggestionStatus()->isVisibleTo(Pane()));
    QCOMPARE(Lines(), Texts{});
    // Hidden, the pane looks nothing up and offers nothing.
    m_form->ViewDetailsAction()->trigger();
    GoToPhrase(0);
    QCOMPARE(Pane()->Suggestions().size(), 0);
}

// Alt+1 puts the first suggestion in as one step of the history: an exact match translates the
// phrase, another is a guess to review; Ctrl+Z takes it back whole.
void TestTranslationMemory::suggestionGoesInAsOneStep()
{
    LearnForum();
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench);
    ShowDetails();
    PhraseDocument& doc = m_form->Document();
    GoToPhrase(0);
    QTRY_COMPARE(Pane()->Suggestions().size(), 1);
    PressKey(Grid(), Qt::Key_1, Qt::AltModifier);
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Mot de passe"));
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    QCOMPARE(Pane()->TranslationEditor()->toPlainText(), u"Mot de passe"_s);
    PressKey(Grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Password"));
    QCOMPARE(doc.PhraseState(0), TranslationState::tsMissing);
    QVERIFY(!doc.Modified());

    GoToPhrase(1);
    QTRY_COMPARE(Pane()->Suggestions().size(), 1);
    // From the pane's editor too, where the keys are the editor's otherwise.
    m_form->ViewSwitchPaneAction()->trigger();
    QVERIFY(Pane()->EditorHasFocus());
    QTest::keyClick(Pane()->TranslationEditor(), Qt::Key_1, Qt::AltModifier);
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Courriel"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsNeedsReview);
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("E-mail address"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsMissing);
    // A key without a suggestion does nothing, nor types its digit.
    QTest::keyClick(Pane()->TranslationEditor(), Qt::Key_2, Qt::AltModifier);
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("E-mail address"));
    QCOMPARE(Pane()->TranslationEditor()->toPlainText(), u"E-mail address"_s);
    QVERIFY(!m_form->EditUndoAction()->isEnabled());
}

// An answer for a phrase the translator has left, or for an original the phrase no longer has,
// never shows: the pane shows what it asked for last.
void TestTranslationMemory::staleSuggestionsAreDropped()
{
    LearnForum();
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench);
    ShowDetails();
    // Moving on before any answer came: the last phrase's answer is the one shown.
    for (int phrase : {0, 1, 2, 0, 1})
        GoToPhrase(phrase);
    QTRY_COMPARE(Pane()->Suggestions().size(), 1);
    QCOMPARE(Pane()->Suggestions()[0].segment.target, u"Courriel"_s);

    const Suggestion stray{
        {u"Password"_s, u"Mot de passe"_s, u"en"_s, u"fr"_s, "_PASSWORD", {}, {}}, 100};
    Pane()->ShowSuggestions(0, u"Password"_s, {stray});
    QCOMPARE(Pane()->Suggestions()[0].segment.target, u"Courriel"_s);
    Pane()->ShowSuggestions(1, u"E-mail"_s, {stray});
    QCOMPARE(Pane()->Suggestions()[0].segment.target, u"Courriel"_s);
    Pane()->ShowSuggestions(1, u"E-mail address"_s, {stray, stray});
    QCOMPARE(Pane()->Suggestions().size(), 2);
}

void TestTranslationMemory::relatedLanguage_data()
{
    QTest::addColumn<QString>("learnt");      // the file the memory learnt from
    QTest::addColumn<QByteArray>("word");     // its translation of "Password"
    QTest::addColumn<QString>("translation"); // the file being translated
    QTest::addColumn<QString>("related");     // named in Options > Related language
    QTest::addColumn<Texts>("lines");
    QTest::newRow("named related language")
        << u"lang-spanish.php"_s << "Contraseña"_ba << u"lang-catalan.php"_s << u"es"_s
        << Texts{u"Alt+1: Contraseña \u2014 exact, from lang-spanish.php, _PASSWORD, in es"_s};
    QTest::newRow("none named") << u"lang-spanish.php"_s << "Contraseña"_ba << u"lang-catalan.php"_s
                                << QString() << Texts{};
    // French serves Canadian French without being named.
    QTest::newRow("the language without its region")
        << u"lang-french.php"_s << "Mot de passe"_ba << u"lang-fr_CA.php"_s << QString()
        << Texts{u"Alt+1: Mot de passe \u2014 exact, from lang-french.php, _PASSWORD, in fr"_s};
}

// Where the translation's language has no suggestion, the memory is asked for a related one.
void TestTranslationMemory::relatedLanguage()
{
    QFETCH(QString, learnt);
    QFETCH(QByteArray, word);
    QFETCH(QString, translation);
    QFETCH(QString, related);
    QFETCH(Texts, lines);
    QByteArray learntFile = ForumFrench;
    learntFile.replace("Mot de passe", word);
    OpenPair(u"forum"_s, ForumTemplate, learntFile, learnt);
    const QString language = m_form->TargetLanguage();
    QTRY_COMPARE(Translations(u"Password"_s, language), Texts{QString::fromUtf8(word)});
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench, translation);
    ShowDetails();
    GoToPhrase(0);
    if (!related.isEmpty()) {
        QTRY_COMPARE(Lines(), Texts{});
        m_seam->languages.enqueue(related);
        m_form->RelatedLanguageAction()->trigger();
        QCOMPARE(m_seam->languageQuestions.size(), 1);
        QVERIFY(m_seam->languageQuestions[0].allowNone);
        QCOMPARE(m_form->RelatedLanguage(), related);
    }
    QTRY_COMPARE(Lines(), lines);
    if (lines.isEmpty())
        return;
    // What another language says is a guess to review.
    PressKey(Grid(), Qt::Key_1, Qt::AltModifier);
    QCOMPARE(m_form->Document().PhraseTranslation(0), word);
    QCOMPARE(m_form->Document().PhraseState(0), TranslationState::tsNeedsReview);
}

// The related language is one of the window's settings; "none" takes it away.
void TestTranslationMemory::relatedLanguageIsStored()
{
    m_seam->languages.enqueue(u"fr_ca"_s);
    m_form->RelatedLanguageAction()->trigger();
    QCOMPARE(m_form->RelatedLanguage(), u"fr-CA"_s);
    SaveFormSettings(*m_form);
    {
        TMainForm next(*m_seam);
        QCOMPARE(next.RelatedLanguage(), u"fr-CA"_s);
    }
    m_seam->languages.enqueue(u"Klingonish"_s);
    m_seam->languages.enqueue(QString());
    m_form->RelatedLanguageAction()->trigger();
    QCOMPARE(m_seam->errors.size(), 1);
    QCOMPARE(m_seam->languageQuestions.size(), 3);
    QCOMPARE(m_seam->languageQuestions[2].preset, u"Klingonish"_s);
    QCOMPARE(m_form->RelatedLanguage(), QString());
    SaveFormSettings(*m_form);
    TMainForm next(*m_seam);
    QCOMPARE(next.RelatedLanguage(), QString());
}

void TestTranslationMemory::languageAskedOnce_data()
{
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<QString>("language"); // empty: the memory is off for the file
    QTest::addColumn<int>("errors");
    QTest::newRow("named") << QList<std::optional<QString>>{u"fr"_s} << u"fr"_s << 0;
    QTest::newRow("named after no language")
        << QList<std::optional<QString>>{u"Klingonish"_s, u"fr_FR"_s} << u"fr"_s << 1;
    QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt} << QString() << 0;
}

// A translation whose name does not tell its language: the translator is asked once, and the
// answer is kept for the file, so that the next window asks nothing. Cancelled, the memory is
// off for the file: nothing goes in, no suggestion shows, and the window does not ask again.
void TestTranslationMemory::languageAskedOnce()
{
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(QString, language);
    QFETCH(int, errors);
    for (const auto& answer : answers)
        m_seam->languages.enqueue(answer);
    OpenPair(u"forum"_s, ForumTemplate, ForumFrench, u"traduction.php"_s);
    QCOMPARE(m_seam->languageQuestions.size(), answers.size());
    QVERIFY(m_seam->languageQuestions[0].text.contains(u"traduction.php"_s));
    QCOMPARE(m_seam->errors.size(), errors);
    QCOMPARE(m_form->TargetLanguage(), language);
    ShowDetails();
    GoToPhrase(0);
    QCOMPARE(Pane()->SuggestionStatus()->isVisibleTo(Pane()), !language.isEmpty());
    if (language.isEmpty()) {
        m_form->EditNeedsReviewAction()->trigger(); // something to save
        m_form->FileSaveAction()->trigger();
        QCOMPARE(m_seam->languageQuestions.size(), answers.size());
        QTest::qWait(200);
        QCOMPARE(Translations(u"Password"_s), Texts{});
        return;
    }
    QTRY_COMPARE(Translations(u"Password"_s), Texts{u"Mot de passe"_s});

    // A new window over the same folder.
    QTemporaryDir* folder = std::exchange(m_dir, nullptr);
    CloseWindow();
    ShowWindow();
    delete std::exchange(m_dir, folder);
    m_seam->files.enqueue(m_dir->filePath(u"forum/lang-english.php"_s));
    m_seam->files.enqueue(m_dir->filePath(u"forum/traduction.php"_s));
    m_form->FileOpenAction()->trigger();
    QCOMPARE(m_seam->languageQuestions.size(), 0);
    QCOMPARE(m_form->TargetLanguage(), language);
}

// A translation made for an original the template has changed since: the old original shows
// beside the new, the words it lost struck through and those put in underlined, both tinted;
// marked translated again it goes (and an undo brings it back); until then saves keep it.
void TestTranslationMemory::oldOriginalBesideTheNew()
{
    const QByteArray before = "<?php\n"
                              "define('_SAVE', 'Save the file');\n"
                              "define('_QUIT', 'Quit');\n";
    const QByteArray french = "<?php\n"
                              "define('_SAVE', 'Enregistrer le fichier');\n"
                              "define('_QUIT', 'Quitter');\n";
    QByteArray after = before;
    after.replace("Save the file", "Save all files");
    // Counted on this thread: the writer's thread emits it.
    int written = 0;
    connect(m_form->Memory(), &TranslationMemory::AllWritten, this, [&written] { ++written; });
    OpenPair(u"app"_s, before, french);
    QVERIFY(m_form->SaveTranslation(false)); // the states kept with their originals
    const auto reopen = [&](const QByteArray& templ) {
        m_seam->files.enqueue(WriteFixture(*m_dir, u"app/lang-english.php"_s, templ));
        m_seam->files.enqueue(m_dir->filePath(u"app/lang-french.php"_s));
        m_form->FileOpenAction()->trigger();
    };
    QTRY_COMPARE(written, 1);
    QCOMPARE(Translations(u"Save the file"_s), Texts{u"Enregistrer le fichier"_s});
    reopen(after);
    // The translation is the old original's, not yet the new one's.
    QTRY_COMPARE(written, 2);
    QCOMPARE(Translations(u"Save all files"_s), Texts{});
    PhraseDocument& doc = m_form->Document();
    QCOMPARE(doc.PhraseState(0), TranslationState::tsNeedsReview);
    QCOMPARE(doc.PhraseState(1), TranslationState::tsTranslated);
    QCOMPARE(m_form->OldOriginals().keys(), QList<int>{0});
    ShowDetails();
    GoToPhrase(0);
    const QPlainTextEdit* old = Pane()->OldOriginalView();
    const QPlainTextEdit* now = Pane()->OriginalView();
    QVERIFY(old->isVisibleTo(Pane()));
    QCOMPARE(old->toPlainText(), u"Save the file"_s);
    QCOMPARE(now->toPlainText(), u"Save all files"_s);
    for (const QString& word : {u"the"_s, u"file"_s}) {
        QVERIFY2(FormatOf(old, word).fontStrikeOut(), qPrintable(word));
        QVERIFY2(Marked(FormatOf(old, word)), qPrintable(word));
    }
    for (const QString& word : {u"all"_s, u"files"_s}) {
        QVERIFY2(FormatOf(now, word).fontUnderline(), qPrintable(word));
        QVERIFY2(Marked(FormatOf(now, word)), qPrintable(word));
    }
    QVERIFY(!FormatOf(old, u"Save"_s).fontStrikeOut() && !Marked(FormatOf(old, u"Save"_s)));
    QVERIFY(!FormatOf(now, u"Save"_s).fontUnderline() && !Marked(FormatOf(now, u"Save"_s)));
    GoToPhrase(1);
    QVERIFY(!old->isVisibleTo(Pane()));
    QVERIFY(!FormatOf(now, u"Quit"_s).fontUnderline());

    // Saved while it still needs review, the change shows again the next time.
    QVERIFY(m_form->SaveTranslation(false));
    reopen(after);
    QCOMPARE(doc.PhraseState(0), TranslationState::tsNeedsReview);
    GoToPhrase(0);
    QVERIFY(old->isVisibleTo(Pane()));
    QCOMPARE(old->toPlainText(), u"Save the file"_s);

    PressKey(Grid(), Qt::Key_Return, Qt::ControlModifier); // Done
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    QVERIFY(m_form->OldOriginals().isEmpty());
    GoToPhrase(0);
    QVERIFY(!old->isVisibleTo(Pane()));
    QVERIFY(!FormatOf(now, u"all"_s).fontUnderline());
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseState(0), TranslationState::tsNeedsReview);
    QVERIFY(old->isVisibleTo(Pane()));
    m_form->EditRedoAction()->trigger();
    QVERIFY(!old->isVisibleTo(Pane()));

    // Saved translated, the new original is the one the translation is for.
    QVERIFY(m_form->SaveTranslation(false));
    QTRY_COMPARE(Translations(u"Save all files"_s), Texts{u"Enregistrer le fichier"_s});
    reopen(after);
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    QVERIFY(m_form->OldOriginals().isEmpty());
    GoToPhrase(0);
    QVERIFY(!old->isVisibleTo(Pane()));
}

// The old original is bytes of the template's encoding, as the new one is: a choice of encoding
// reads both alike, and a conversion to UTF-8 converts it with the texts, its undo back.
void TestTranslationMemory::oldOriginalFollowsTheEncoding()
{
    const QByteArray before = "<?php\ndefine('_MENU', 'Open the caf\xe9 menu');\n";
    const QByteArray german = "<?php\ndefine('_MENU', 'Speisekarte zeigen');\n";
    QByteArray after = before;
    after.replace("menu'", "menus'");
    OpenPair(u"app"_s, before, german, u"lang-german.php"_s);
    QVERIFY(m_form->SaveTranslation(false));
    m_seam->files.enqueue(WriteFixture(*m_dir, u"app/lang-english.php"_s, after));
    m_seam->files.enqueue(m_dir->filePath(u"app/lang-german.php"_s));
    m_form->FileOpenAction()->trigger();
    ShowDetails();
    GoToPhrase(0);
    const QPlainTextEdit* old = Pane()->OldOriginalView();
    QVERIFY(old->isVisibleTo(Pane()));
    m_form->ChooseEncoding("UTF-8");
    QCOMPARE(old->toPlainText(), Pane()->OriginalView()->toPlainText().chopped(1));
    m_form->ChooseEncoding("windows-1252");
    QCOMPARE(old->toPlainText(), u"Open the café menu"_s);

    m_form->FileConvertToUtf8Action()->trigger();
    QCOMPARE(m_form->Codec().Name(), QByteArray("UTF-8"));
    QCOMPARE(Pane()->OriginalView()->toPlainText(), u"Open the café menus"_s);
    QCOMPARE(old->toPlainText(), u"Open the café menu"_s);
    QCOMPARE(m_form->OldOriginals().value(0), "Open the caf\xc3\xa9 menu"_ba);
    m_form->EditUndoAction()->trigger();
    QCOMPARE(m_form->Codec().Name(), QByteArray("windows-1252"));
    QCOMPARE(old->toPlainText(), u"Open the café menu"_s);
    QCOMPARE(m_form->OldOriginals().value(0), "Open the caf\xe9 menu"_ba);
}

// Pre-translate fills the phrases that need a translation from the memory, as one step and
// each marked for review: exact originals only, or similar ones too.
void TestTranslationMemory::preTranslateFillsWhatTheMemoryHolds()
{
    LearnForum();
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench);
    PhraseDocument& doc = m_form->Document();
    m_form->EditPreTranslateAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Mot de passe"));
    QCOMPARE(doc.PhraseState(0), TranslationState::tsNeedsReview);
    QCOMPARE(doc.PhraseState(1), TranslationState::tsMissing); // "E-mail address": not exact
    QCOMPARE(doc.PhraseState(2), TranslationState::tsMissing); // "Delete": unknown
    QVERIFY(doc.Modified());
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Password"));
    QCOMPARE(doc.PhraseState(0), TranslationState::tsMissing);
    QVERIFY(!doc.Modified());

    m_form->EditPreTranslateFuzzyAction()->trigger();
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("Mot de passe"));
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("Courriel"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsNeedsReview);
    QCOMPARE(doc.PhraseState(2), TranslationState::tsMissing);
    // Undone as one step too.
    m_form->EditUndoAction()->trigger();
    QCOMPARE(doc.PhraseState(0), TranslationState::tsMissing);
    QCOMPARE(doc.PhraseState(1), TranslationState::tsMissing);
}

// Options > Export TMX writes the memory on a thread of its own; Import TMX adds a file's
// segments, which pre-translation then finds.
void TestTranslationMemory::tmxImportAndExport()
{
    LearnForum();
    const QString exported = m_dir->filePath(u"memory.tmx"_s);
    m_seam->files.enqueue(exported);
    m_form->ExportTmxAction()->trigger();
    QVERIFY(m_form->TmxJob());
    QTRY_VERIFY(!m_form->TmxJob()->Running());
    QFile written(exported);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray tmx = written.readAll();
    QVERIFY(tmx.contains("<seg>Mot de passe</seg>"));
    QVERIFY(m_seam->errors.isEmpty());

    const QString imported =
        WriteFixture(*m_dir, u"other.tmx"_s,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">"
                     "<header srclang=\"en\" datatype=\"plaintext\" segtype=\"sentence\" "
                     "adminlang=\"en\" o-tmf=\"x\" creationtool=\"x\" "
                     "creationtoolversion=\"1\"/><body><tu><tuv xml:lang=\"en\"><seg>Delete</seg>"
                     "</tuv><tuv xml:lang=\"fr\"><seg>Supprimer</seg></tuv></tu></body></tmx>\n");
    m_seam->files.enqueue(imported);
    m_form->ImportTmxAction()->trigger();
    QTRY_VERIFY(!m_form->TmxJob()->Running());
    QCOMPARE(Translations(u"Delete"_s), Texts{u"Supprimer"_s});
    OpenPair(u"shop"_s, ShopTemplate, ShopFrench);
    m_form->EditPreTranslateAction()->trigger();
    QCOMPARE(m_form->Document().PhraseTranslation(2), QByteArray("Supprimer"));

    // A file that is no TMX: the error names it, and nothing is added.
    m_seam->files.enqueue(WriteFixture(*m_dir, u"broken.tmx"_s, "<tmx><body><tu>"));
    m_form->ImportTmxAction()->trigger();
    QTRY_VERIFY(!m_form->TmxJob()->Running());
    QCOMPARE(m_seam->errors.size(), 1);
}

QUILLMAR_GUI_TEST_MAIN(TestTranslationMemory)
#include "tst_translationmemory.moc"
