// The translation memory in the window: the open pair's translations written to it, the
// languages they are kept under, the suggestions of the details pane and the keys that put them
// in, and the originals translations were made for where the template's have changed since.
#include "mainform.h"

#include "detailspane.h"
#include "edithistory.h"
#include "edittext.h"
#include "languagecode.h"
#include "phrasedatabase.h"
#include "phrasegrid.h"
#include "textcodec.h"
#include "translationmemory.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <memory>
#include <optional>

namespace {

// A file as the phrase database names it: every name of one file is the same file.
QString CanonicalFile(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void TMainForm::ConnectMemory()
{
    m_details->SetOldOriginals(&m_oldOriginals);
    connect(m_details, &DetailsPane::SuggestionsWanted, this,
            [this](int phrase, const QString& original) {
                if (m_targetLanguage.isEmpty() || !Memory())
                    return;
                // The translation's language, then the language without its region or script,
                // then the one the translator named as related: the first with suggestions.
                SuggestionRequest request;
                request.text = original;
                request.sourceLanguage = m_sourceLanguage;
                for (const QString& target :
                     {m_targetLanguage, BaseLanguage(m_targetLanguage), m_relatedLanguage})
                    if (!target.isEmpty() && !request.targetLanguages.contains(target))
                        request.targetLanguages.append(target);
                m_suggestionRequest = m_memory->Suggest(request);
                m_suggestionPhrase = phrase;
                m_suggestionOriginal = original;
            });
    connect(m_details, &DetailsPane::SuggestionsChanged, this, &TMainForm::UpdateActions);
    connect(&m_doc, &PhraseDocument::AboutToReset, this, [this] { m_memoryFeed.Reset(); });
    connect(&m_doc, &PhraseDocument::Cleared, this, [this] {
        m_sourceLanguage.clear();
        m_targetLanguage.clear();
        m_memoryFile.clear();
        m_oldOriginals.clear();
        m_retiredOriginals.clear();
        m_details->SetMemoryLanguage(QString());
        m_details->UpdateOldOriginal();
    });
    // Marked translated again, a phrase's translation is for the new original; an undo of that
    // brings the old one back.
    connect(&m_doc, &PhraseDocument::TranslationChanged, this, [this](int phrase) {
        if (m_doc.PhraseState(phrase) != TranslationState::tsTranslated ||
            !m_oldOriginals.contains(phrase))
            return;
        m_retiredOriginals.insert(phrase, m_oldOriginals.take(phrase));
        if (phrase == m_details->Phrase())
            m_details->UpdateOldOriginal();
    });
    // A conversion to UTF-8 converts the old originals with the texts; an undo of it back.
    auto converted = std::make_shared<std::optional<TextCodec>>();
    connect(m_history, &EditHistory::AboutToReplaceStore, this,
            [this, converted] { *converted = m_codec; });
    connect(m_history, &EditHistory::StoreReplaced, this, [this, converted] {
        if (!*converted)
            return;
        for (QHash<int, QByteArray>* originals : {&m_oldOriginals, &m_retiredOriginals})
            for (QByteArray& original : *originals)
                original = m_codec.Encode((*converted)->ToUnicode(original));
        converted->reset();
        m_details->UpdateOldOriginal();
    });
    connect(m_history, &EditHistory::Restored, this, [this](int phrase) {
        if (m_doc.PhraseState(phrase) != TranslationState::tsNeedsReview ||
            !m_retiredOriginals.contains(phrase))
            return;
        m_oldOriginals.insert(phrase, m_retiredOriginals.take(phrase));
        if (phrase == m_details->Phrase())
            m_details->UpdateOldOriginal();
    });
}

TranslationMemory* TMainForm::Memory()
{
    if (m_memory)
        return m_memory.get();
    PhraseDatabase* database = Database();
    if (!database)
        return nullptr;
    // Its threads open connections of their own to the database the window opened.
    m_memory = std::make_unique<TranslationMemory>(database->Path());
    connect(m_memory.get(), &TranslationMemory::Failed, this, &TMainForm::ReportMemoryFailure);
    connect(m_memory.get(), &TranslationMemory::SuggestionsFound, this,
            [this](quint64 request, const QList<Suggestion>& suggestions) {
                if (request == m_suggestionRequest)
                    m_details->ShowSuggestions(m_suggestionPhrase, m_suggestionOriginal,
                                               suggestions);
            });
    return m_memory.get();
}

void TMainForm::ReportMemoryFailure(const QString& message)
{
    if (std::exchange(m_memoryFailed, true))
        return;
    m_seam.ShowNotice(tr("The translation memory failed: %1\nThe translations are saved all the "
                         "same; the memory may lack some of them.")
                          .arg(message));
}

QString TMainForm::TranslationLanguage()
{
    const QString path = m_doc.TranslationPath().Display();
    if (path.isEmpty())
        return {};
    if (const QString named = LanguageFromPath(path); !named.isEmpty())
        return named;
    const QString file = CanonicalFile(path);
    if (const auto known = m_fileLanguages.constFind(file); known != m_fileLanguages.constEnd())
        return *known;
    PhraseDatabase* database = Database();
    if (!database)
        return {};
    QString stored;
    if (!database->FileLanguage(path, stored))
        ReportMemoryFailure(database->ErrorString());
    if (!stored.isEmpty())
        return m_fileLanguages[file] = stored;
    LanguageQuestion question;
    question.title = tr("Language of the translation");
    question.text = tr("The name of %1 does not tell its language. The translation memory keeps "
                       "translations by language: which one is this file in?\n\nCancel leaves the "
                       "memory off for this file.")
                        .arg(QFileInfo(path).fileName());
    question.label = tr("&Language:");
    question.preset = NormalizeLanguageCode(QLocale().name());
    for (;;) {
        const std::optional<QString> answer = m_seam.ChooseLanguage(question);
        if (!answer)
            return m_fileLanguages[file] = QString();
        const QString code = NormalizeLanguageCode(*answer);
        if (!code.isEmpty()) {
            if (!database->SetFileLanguage(path, code))
                ReportMemoryFailure(database->ErrorString());
            return m_fileLanguages[file] = code;
        }
        m_seam.ShowError(tr("\"%1\" is no language code, nor a language's name.").arg(*answer));
        question.preset = *answer;
    }
}

void TMainForm::UpdateMemoryLanguages()
{
    m_sourceLanguage.clear();
    m_targetLanguage.clear();
    if (m_doc.IsDocumentLoaded() && !m_doc.TranslationPath().IsEmpty() && Memory()) {
        // The template is English but where its name says otherwise.
        m_sourceLanguage = LanguageFromPath(m_doc.TemplatePath().Display());
        if (m_sourceLanguage.isEmpty())
            m_sourceLanguage = QStringLiteral("en");
        m_targetLanguage = TranslationLanguage();
        // A translation in the template's own language teaches the memory nothing.
        if (m_targetLanguage == m_sourceLanguage)
            m_targetLanguage.clear();
    }
    m_details->SetMemoryLanguage(m_targetLanguage);
}

void TMainForm::FeedMemory()
{
    if (m_targetLanguage.isEmpty() || !Memory())
        return;
    const QString file = CanonicalFile(m_doc.TranslationPath().Display());
    // Saved under another name, every translation is given again as that file's.
    if (file != std::exchange(m_memoryFile, file))
        m_memoryFeed.Reset();
    // A translation made for an original the template has changed since belongs to that old
    // original, which the memory was given when it was current.
    DocumentPairs pairs =
        m_memoryFeed.Take(m_doc, [this](int phrase) { return m_oldOriginals.contains(phrase); });
    MemorySegment common;
    common.sourceLanguage = m_sourceLanguage;
    common.targetLanguage = m_targetLanguage;
    common.file = file;
    common.time = QDateTime::currentDateTimeUtc();
    m_memory->Add(std::move(pairs), m_codec, common);
}

void TMainForm::SetRelatedLanguage(const QString& code)
{
    const QString normal = NormalizeLanguageCode(code);
    if (normal == m_relatedLanguage)
        return;
    m_relatedLanguage = normal;
    m_details->RefreshSuggestions();
}

void TMainForm::RelatedLanguageActionExecute()
{
    LanguageQuestion question;
    question.title = tr("Related language");
    question.text = tr("When the translation memory has no suggestion in the translation's own "
                       "language, it offers those of this one: say Spanish for a Catalan "
                       "translation.");
    question.label = tr("&Related language:");
    question.preset = m_relatedLanguage;
    question.allowNone = true;
    for (;;) {
        const std::optional<QString> answer = m_seam.ChooseLanguage(question);
        if (!answer)
            return;
        if (answer->trimmed().isEmpty() || !NormalizeLanguageCode(*answer).isEmpty()) {
            SetRelatedLanguage(*answer);
            return;
        }
        m_seam.ShowError(tr("\"%1\" is no language code, nor a language's name.").arg(*answer));
        question.preset = *answer;
    }
}

void TMainForm::InsertSuggestion(int index)
{
    EndEdits();
    const int phrase = CurrentPhrase();
    const QList<Suggestion>& suggestions = m_details->Suggestions();
    if (phrase < 0 || phrase != m_details->Phrase() || index < 0 || index >= suggestions.size() ||
        !m_doc.PhraseEditable(phrase))
        return;
    const Suggestion suggestion = suggestions[index];
    QString text = suggestion.segment.target;
    // Into a translation of one line the suggestion goes as a pasted text does.
    const QByteArray original = m_doc.PhraseOriginal(phrase);
    if (!original.contains('\n') && !original.contains('\r'))
        text = JoinLines(text).text;
    m_history->BeginEdit(phrase);
    m_doc.CommitTranslation(phrase, m_codec.Encode(text));
    // The translation of another original, or in another language, is a guess to look at again.
    if (suggestion.similarity < 100 || suggestion.segment.targetLanguage != m_targetLanguage)
        m_doc.SetPhraseState(phrase, TranslationState::tsNeedsReview);
    m_history->EndEdit();
}
