// Edit > Pre-translate, and the translation memory to and from TMX files (Options).
#include "mainform.h"

#include "detailspane.h"
#include "edithistory.h"
#include "phrasedatabase.h"
#include "pretranslation.h"
#include "tmxtransfer.h"

#include <QAction>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStatusBar>

namespace {

// How long the status line tells what a pre-translation or a transfer did, in milliseconds.
constexpr int MemoryNoticeTime = 15000;

} // namespace

// Fills in what the translation memory knows for the loaded document as one undoable step, with
// each text marked for review. It returns silently when no document is loaded or there is no
// database, and with a notice when either language is unknown; fuzzyMinimum goes to
// FindPreTranslations with the two languages.
void TMainForm::PreTranslate(int fuzzyMinimum)
{
    if (!m_doc.IsDocumentLoaded())
        return;
    // Ends any edit in progress before the lookup reads the document and its texts are replaced.
    EndEdits();
    PhraseDatabase* database = Database();
    if (!database)
        return; // said once already, when it could not be opened
    // The languages are worked out only while the target is unknown; the test below checks both
    // again, as this may still leave either empty.
    if (m_targetLanguage.isEmpty())
        UpdateMemoryLanguages();
    if (m_targetLanguage.isEmpty() || m_sourceLanguage.isEmpty()) {
        m_seam.ShowNotice(tr("Pre-translation needs to know the translation's language. Save "
                             "the translation under a name that tells it (lang-french.php, "
                             "fr/...), or name its language when asked."));
        return;
    }
    // Looked up here, on the window's thread, behind a dialog that can stop it: the memory
    // answers an exact lookup in a millisecond or so, a file of a few thousand phrases in
    // seconds.
    QProgressDialog progress(tr("Looking up the translation memory..."), tr("Cancel"), 0,
                             m_doc.PhraseCount(), this);
    progress.setWindowTitle(tr("Pre-translate"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only once the lookup has lasted half a second, so a quick one shows
    // nothing.
    progress.setMinimumDuration(500);
    QString error;
    // The callback moves the bar to done of total, taking total as the new maximum, and answers
    // false once Cancel is pressed, which asks the lookup to stop; a failure leaves its text in
    // error.
    const QList<PreTranslation> found = FindPreTranslations(
        *database, m_doc, m_codec, {m_sourceLanguage, m_targetLanguage, fuzzyMinimum},
        [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &error);
    // Hides the dialog before any error box or status message appears.
    progress.reset();
    if (!error.isEmpty()) {
        m_seam.ShowError(tr("The translation memory cannot be read: %1").arg(error));
        // An error with some phrases found still applies them; only an empty result stops here.
        if (found.isEmpty())
            return;
    }
    QList<std::pair<int, QByteArray>> texts;
    texts.reserve(found.size());
    for (const PreTranslation& p : found)
        texts.append({p.phrase, p.text});
    // One step: Undo takes back the whole pre-translation. What the memory gives is a guess
    // until the translator has looked at it.
    m_history->ReplaceTexts(texts, TranslationState::tsNeedsReview);
    // The notice stays 15 seconds, and %n picks the plural form for the count.
    statusBar()->showMessage(
        found.isEmpty() ? tr("The translation memory holds nothing for the phrases that need a "
                             "translation")
                        : tr("Pre-translated %n phrase(s); they are marked for review", nullptr,
                             int(found.size())),
        MemoryNoticeTime);
    UpdateActions();
}

void TMainForm::ImportTmxActionExecute()
{
    StartTmxTransfer(true);
}

void TMainForm::ExportTmxActionExecute()
{
    StartTmxTransfer(false);
}

// Import and export share this path: the transfer object is made on first use, a request while one
// runs is dropped, the file is chosen and the thread started, and Finished reports the result
// later.
void TMainForm::StartTmxTransfer(bool import)
{
    PhraseDatabase* database = Database();
    if (!database)
        return;
    // Made and connected once, so each Finished is handled once.
    if (!m_tmxTransfer) {
        m_tmxTransfer = new TmxTransfer(this);
        connect(m_tmxTransfer, &TmxTransfer::Finished, this,
                [this](bool imported, qint64 segments, qint64 skipped, const QString& error) {
                    // Running is false again by now, so the actions can offer a new transfer.
                    UpdateActions();
                    if (!error.isEmpty()) {
                        m_seam.ShowError(
                            imported ? tr("The TMX file was not imported whole: %1").arg(error)
                                     : tr("The translation memory was not "
                                          "exported: %1")
                                           .arg(error));
                    }
                    // An import reports its counts even after an error; an export's count is shown
                    // only when it ended without one.
                    if (imported) {
                        // The memory has changed, so the pane's suggestions are looked up again.
                        m_details->RefreshSuggestions();
                        statusBar()->showMessage(
                            tr("%n segment(s) added to the translation memory", nullptr,
                               int(segments)) +
                                (skipped > 0 ? tr("; %n unit(s) without a translation left out",
                                                  nullptr, int(skipped))
                                             : QString()),
                            MemoryNoticeTime);
                    } else if (error.isEmpty()) {
                        statusBar()->showMessage(
                            tr("%n segment(s) written", nullptr, int(segments)), MemoryNoticeTime);
                    }
                });
    }
    if (m_tmxTransfer->Running())
        return;
    FileChooserOptions options;
    options.kind = import ? FileChooserOptions::Kind::Open : FileChooserOptions::Kind::Save;
    options.title = import ? tr("Import TMX") : tr("Export TMX");
    options.filters = {{tr("TMX files"), QStringLiteral("*.tmx")},
                       {tr("All files"), QStringLiteral("*")}};
    options.defaultSuffix = QStringLiteral("tmx");
    if (!import)
        options.fileName = QStringLiteral("translation-memory.tmx");
    const std::optional<QString> path = m_seam.ChooseFile(options);
    // Nothing chosen, nothing starts.
    if (!path)
        return;
    const bool started = import ? m_tmxTransfer->StartImport(database->Path(), *path)
                                : m_tmxTransfer->StartExport(database->Path(), *path);
    if (!started)
        return;
    // Shown with no time limit, so it stays until another message, such as Finished's, replaces
    // it.
    statusBar()->showMessage(
        import ? tr("Importing %1 into the translation memory...").arg(QFileInfo(*path).fileName())
               : tr("Exporting the translation memory to %1...").arg(QFileInfo(*path).fileName()));
    // Running is now true, so the actions change with it.
    UpdateActions();
}
