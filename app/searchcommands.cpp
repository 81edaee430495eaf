// Find, Find again and the jumps to the next untranslated or missing phrase.
#include "mainform.h"

#include "find.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "phrasesearch.h"
#include "stringtable.h"

#include <QDialog>
#include <QStatusBar>

namespace {

constexpr int WrapNoticeTime = 10000;

} // namespace

void TMainForm::EditFindActionExecute()
{
    if (m_findForm->exec() != QDialog::Rejected)
        FindText(false);
}

void TMainForm::EditAgainActionExecute()
{
    FindText(true);
}

void TMainForm::FindText(bool again)
{
    // The first search tests the current row's own phrase; Find again starts beside it. Only the
    // rows shown are searched: positions are rows. A search that passes the last row (the first,
    // searching up) goes on from the other end, so an earlier match is found too.
    const bool up = m_findForm->SearchUp();
    const int rows =
        m_model->ShownPhrases() ? int(m_model->ShownPhrases()->size()) : m_doc.PhraseCount();
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    int from = 0;
    if (current < 0)
        from = up ? rows - 1 : 0;
    else
        from = again ? current + (up ? -1 : 1) : current;

    SearchRequest request;
    const QString typed = m_findForm->FindText();
    // A character the encoding cannot hold is looked for as a translation keeps it.
    request.pattern = m_codec.Encode(typed);
    request.inOriginal = m_findForm->FindInOriginal();
    request.inTranslated = m_findForm->FindInTranslated();
    request.caseSensitive = m_findForm->CaseSensitive();
    request.masksAsOrdinary = m_findForm->MasksAsOrdinary();
    request.up = up;

    const std::optional<FoundPhrase> found =
        FindPhraseWrapping(m_doc, from, request, m_codec, m_model->ShownPhrases());
    if (!found) {
        statusBar()->clearMessage();
        m_seam.ShowNotice(QString::fromLatin1(strings::TextNotFound));
        return;
    }
    // Said where the translator looks while searching, and gone with the next search.
    if (found->wrapped)
        statusBar()->showMessage(up ? tr("Search continued from the bottom")
                                    : tr("Search continued from the top"),
                                 WrapNoticeTime);
    else
        statusBar()->clearMessage();
    m_grid->MoveToRow(found->at);
}

void TMainForm::GotoNextState(TranslationState state)
{
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    if (const std::optional<int> next =
            FindNextState(m_doc, current, state, m_model->ShownPhrases()))
        m_grid->MoveToRow(*next);
}
