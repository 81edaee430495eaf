// New, Open, Save, Save as and Exit, with the question about unsaved changes.
#include "mainform.h"
#include "phrasedatabase.h"
#include "phrasereviews.h"

#include "detailspane.h"
#include "edithistory.h"
#include "keptcharacters.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "saveleftovers.h"
#include "stringtable.h"

#include <QFileInfo>
#include <QLocale>

bool TMainForm::AskAboutUnsavedChanges()
{
    if (!m_doc.Modified())
        return true;
    switch (m_seam.Confirm(QString::fromLatin1(strings::ConfirmSave))) {
    case DialogSeam::Answer::Cancel:
        return false;
    case DialogSeam::Answer::Yes: {
        // The save chooser opens even when the document has a file name. A failed save
        // abandons the whole command that asked; closing the window asks too, outside any
        // command, so the error is shown here.
        bool saved = false;
        return Guarded([&] { saved = SaveTranslation(true); }) && saved;
    }
    case DialogSeam::Answer::No:
        break;
    }
    return true;
}

bool TMainForm::ConfirmDiscard()
{
    if (!AskAboutUnsavedChanges())
        return false;
    m_doc.ClearDocument();
    return true;
}

template <class Error> void TMainForm::RefuseUnrepresentableName(const QString& path)
{
    // The chooser shows bytes it cannot decode as U+FFFD; such a name, spelt back, is another
    // file (or none), so it is refused rather than read or written under a different name.
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path))
        throw Error(path, QString::fromLatin1(strings::NameNotRepresentable));
}

bool TMainForm::LoadTemplate()
{
    const auto path = m_seam.ChooseFile(m_templateDialog);
    if (!path)
        return false;
    RefuseUnrepresentableName<EFOpenError>(*path);
    ReadTemplate(FilePath::FromText(*path));
    return true;
}

void TMainForm::OfferSafetyCopies(const FilePath& only)
{
    const FileStamp onlyStamp = only.IsEmpty() ? FileStamp() : StampOf(only);
    for (const OrphanedSafetyCopy& orphan : FindOrphanedSafetyCopies()) {
        if (!only.IsEmpty() && orphan.target != only && !StampOf(orphan.target).SameFile(onlyStamp))
            continue;
        const QString question = QString::fromLatin1(strings::SafetyCopyOffer)
                                     .arg(orphan.target.Display(),
                                          QLocale().toString(orphan.madeAt, QLocale::ShortFormat),
                                          orphan.copy.Display());
        if (m_seam.Ask(question))
            Guarded([&] { PutBackSafetyCopy(orphan); });
    }
}

void TMainForm::ReadTemplate(const FilePath& path)
{
    // Leftovers of this file's own saves go first, and contents cut short by one are offered
    // back, so that what is read is the file as it was saved last.
    RemoveStaleTemporaries(path);
    OfferSafetyCopies(path);
    // The chooser opens next time on the file read now.
    m_templateDialog.fileName = path.Display();
    m_doc.LoadTemplate(path);
    ApplyCodec();
    if (const auto& cut = m_doc.TemplateCut())
        m_seam.ShowNotice(QString::fromLatin1(cut->haltCompiler ? strings::TemplateHaltNotice
                                                                : strings::TemplateNulNotice)
                              .arg(path.Display(), QLocale().toString(cut->line + 1),
                                   QLocale().toString(cut->bytesAfter)));
}

PhraseDatabase* TMainForm::Database()
{
    if (m_database || m_databaseFailed)
        return m_database.get();
    auto database = std::make_unique<PhraseDatabase>();
    if (!database->Open()) {
        m_databaseFailed = true;
        m_seam.ShowNotice(tr("The phrase states cannot be kept: %1\nA phrase counts as translated "
                             "while its text differs from the original, and no state is saved. "
                             "The translation memory is off.")
                              .arg(database->ErrorString()));
        return nullptr;
    }
    m_database = std::move(database);
    return m_database.get();
}

void TMainForm::ApplyStoredReviews()
{
    m_oldOriginals.clear();
    m_retiredOriginals.clear();
    const FilePath& path = m_doc.TranslationPath();
    PhraseDatabase* database =
        path.IsEmpty() || !QFileInfo::exists(path.Display()) ? nullptr : Database();
    PhraseReviews reviews;
    if (database && database->LoadStates(path.Display(), reviews)) {
        // Where the original changed, the one the translation was made for is shown beside it.
        for (const int phrase : ApplyPhraseReviews(m_doc, reviews))
            m_oldOriginals.insert(phrase, reviews.value(m_doc.PhraseKey(phrase)).original);
    }
    m_details->UpdateOldOriginal();
}

void TMainForm::StoreReviews()
{
    const FilePath& path = m_doc.TranslationPath();
    PhraseDatabase* database = path.IsEmpty() ? nullptr : Database();
    if (!database)
        return;
    PhraseReviews reviews = CollectPhraseReviews(m_doc);
    // A phrase still to be reviewed against its changed original keeps the original its
    // translation was made for, so that the next session shows the change too.
    for (auto it = m_oldOriginals.cbegin(); it != m_oldOriginals.cend(); ++it) {
        const auto review = reviews.find(m_doc.PhraseKey(it.key()));
        if (review != reviews.end() && review->state == ReviewState::rsNeedsReview)
            review->original = it.value();
    }
    if (!database->SaveStates(path.Display(), reviews)) {
        m_seam.ShowNotice(tr("The translation was saved, but its phrase states were not: %1")
                              .arg(database->ErrorString()));
        return;
    }
    // Kept now for the new original, no undo brings the old ones back.
    m_retiredOriginals.clear();
}

bool TMainForm::LoadTranslation()
{
    m_translateDialog.fileName = m_doc.TranslationFileName();
    const auto path = m_seam.ChooseFile(m_translateDialog);
    if (!path)
        return false;
    RefuseUnrepresentableName<EFOpenError>(*path);
    ReadTranslation(FilePath::FromText(*path));
    return true;
}

void TMainForm::ReadTranslation(const FilePath& path)
{
    RemoveStaleTemporaries(path);
    OfferSafetyCopies(path);
    m_doc.LoadTranslation(path); // takes the path as the file name before reading
    ApplyCodec();
    ApplyStoredReviews();
    UpdateMemoryLanguages();
    FeedMemory();
    if (const auto cut = m_doc.TranslationNulCut())
        m_seam.ShowNotice(QString::fromLatin1(strings::NulCutNotice)
                              .arg(path.Display(), QLocale().toString(cut->line + 1),
                                   QLocale().toString(cut->bytesAfter)));
}

bool TMainForm::MayOverwriteTranslation(const FilePath& target, bool chooserConfirmed)
{
    const QString name = target.Display();
    const FileStamp stamp = StampOf(target);
    const bool sameAsRead = m_doc.TranslationPath() == target;
    if (stamp.SameFile(StampOf(m_doc.TemplatePath())))
        return m_seam.Ask(QString::fromLatin1(strings::OverwriteTemplate).arg(name));
    if (stamp.exists && ReadOnlyFile(target) &&
        !m_seam.Ask(QString::fromLatin1(strings::OverwriteReadOnly).arg(name)))
        return false;
    const std::optional<FileStamp> known = sameAsRead ? m_doc.TranslationStamp() : std::nullopt;
    if (!known) {
        if (!stamp.exists)
            return true;
        // A file this document never read (its reading failed, or another name was chosen)
        // holds what the translator has not seen here: replace it only when asked. The save
        // chooser has asked already when the name came from it.
        return chooserConfirmed ||
               m_seam.Ask(QString::fromLatin1(strings::OverwriteUnread).arg(name));
    }
    if (const auto cut = m_doc.TranslationNulCut()) {
        if (stamp.SameFile(*known) && !m_seam.Ask(QString::fromLatin1(strings::NulCutSave)
                                                      .arg(name, QLocale().toString(cut->line + 1),
                                                           QLocale().toString(cut->bytesAfter))))
            return false;
    }
    if (!sameAsRead)
        return true;
    switch (m_doc.TranslationDiskState()) {
    case DiskState::Changed:
        return m_seam.Ask(QString::fromLatin1(strings::ChangedOnDisk).arg(name));
    case DiskState::Deleted:
        return m_seam.Ask(QString::fromLatin1(strings::DeletedOnDisk).arg(name));
    case DiskState::Unknown:
    case DiskState::Unchanged:
        break;
    }
    return true;
}

bool TMainForm::SaveTranslation(bool askForName)
{
    FilePath target = m_doc.TranslationPath();
    bool chooserConfirmed = false;
    if (askForName || target.IsEmpty()) {
        m_saveAsDialog.fileName = m_doc.TranslationFileName();
        const auto path = m_seam.ChooseFile(m_saveAsDialog);
        if (!path)
            return false;
        RefuseUnrepresentableName<EFCreateError>(*path);
        target = FilePath::FromText(*path);
        // The chooser asks before it hands back a file that exists.
        chooserConfirmed = true;
    }
    // The save target changes only once the save may go there: after No, it is what it was.
    if (!MayOverwriteTranslation(target, chooserConfirmed) || !MayWriteKeptCharacters())
        return false;
    m_doc.SetTranslationPath(target);
    // An edit still open is saved as far as it went: that much is a step of its own, and undoing
    // it later leaves the state on disk.
    m_history->Checkpoint();
    m_doc.SaveTranslation();
    m_history->MarkSaved();
    StoreReviews();
    UpdateMemoryLanguages();
    FeedMemory();
    // The file on disk is in the encoding the document is in now, converted or not.
    m_diskEncodingName = m_encodingName;
    return true;
}

bool TMainForm::MayWriteKeptCharacters()
{
    QList<int> phrases = m_doc.PhrasesWithKeptCharacters();
    // An obsolete phrase's text is the file's own, not typed here; the writer writes entities for
    // anything else all the same.
    phrases.removeIf(
        [this](int p) { return m_doc.PhraseState(p) == TranslationState::tsObsolete; });
    if (phrases.isEmpty())
        return true;
    QStringList characters;
    QStringList entities;
    for (const int phrase : phrases) {
        for (const char32_t c : KeptCharacters(m_doc.PhraseTranslation(phrase))) {
            const QString character = QString::fromUcs4(&c, 1);
            if (!characters.contains(character)) {
                characters << character;
                entities << QString::fromLatin1(HtmlEntity(c));
            }
        }
    }
    const QString question =
        tr("Translations hold characters that %1 cannot hold: %2\n\n"
           "Write them as HTML entities (%3)? The grid then shows the entities.\n\n"
           "No cancels the save: nothing is written and the characters stay. File > Convert to "
           "UTF-8 keeps them as they are.")
            .arg(QString::fromLatin1(m_codec.Name()), characters.join(QStringLiteral(" ")),
                 entities.join(QStringLiteral(" ")));
    if (!m_seam.Ask(question))
        return false;
    // The editors close on the texts they held; the cells then show what is written.
    EndEdits();
    QList<std::pair<int, QByteArray>> texts;
    for (const int phrase : phrases)
        texts.append({phrase, KeptAsEntities(m_doc.PhraseTranslation(phrase))});
    m_history->ReplaceTexts(texts);
    return true;
}

void TMainForm::FileNewActionExecute()
{
    if (ConfirmDiscard())
        LoadTemplate();
}

void TMainForm::FileOpenActionExecute()
{
    if (ConfirmDiscard() && LoadTemplate())
        LoadTranslation();
}

void TMainForm::FileSaveActionExecute()
{
    SaveTranslation(false);
}

void TMainForm::FileSaveAsActionExecute()
{
    SaveTranslation(true);
}

void TMainForm::FileReloadActionExecute()
{
    if (m_doc.TemplatePath().IsEmpty())
        return;
    if (m_doc.Modified() && !m_seam.Ask(QString::fromLatin1(strings::ReloadDiscards)))
        return;
    // The current cell stays on its phrase number, as far as the reloaded files allow; a
    // filter may show it at another row, or the nearest phrase instead.
    const QModelIndex current = m_grid->currentIndex();
    const int phrase = current.isValid() ? m_model->PhraseAt(current.row()) : -1;
    m_doc.Reload();
    // A conversion not saved is dropped with the rest: the files are read as they are on disk.
    m_encodingName = m_diskEncodingName;
    ApplyCodec();
    ApplyStoredReviews();
    FeedMemory();
    if (phrase >= 0 && phrase < m_doc.PhraseCount() && m_model->NearestRow(phrase) >= 0)
        m_grid->setCurrentIndex(m_model->index(m_model->NearestRow(phrase), current.column()));
}

void TMainForm::FileConvertToUtf8ActionExecute()
{
    if (!m_doc.IsDocumentLoaded() || m_codec.IsUtf8())
        return;
    EndEdits();
    m_history->ConvertToUtf8(m_codec, m_encodingName);
}

void TMainForm::FileExitActionExecute()
{
    close();
}
