/*
 * Tells whether a grid filter shows a phrase by comparing the phrase's current translation state
 * with the states the filter stands for; WithProblems alone ignores the state and takes the
 * caller's hasProblems.
 */
#include "phrasefilter.h"

#include "phrasedocument.h"

bool PhraseFilterAccepts(PhraseFilter filter, const PhraseDocument& doc, int phrase,
                         bool hasProblems)
{
    const TranslationState state = doc.PhraseState(phrase);
    switch (filter) {
    case PhraseFilter::All:
        return true;
    case PhraseFilter::NeedsWork:
        // The three states a translator still has to act on, taken together.
        return state == TranslationState::tsMissing || state == TranslationState::tsUntranslated ||
               state == TranslationState::tsNeedsReview;
    case PhraseFilter::Missing:
        return state == TranslationState::tsMissing;
    case PhraseFilter::Untranslated:
        return state == TranslationState::tsUntranslated;
    case PhraseFilter::Translated:
        return state == TranslationState::tsTranslated;
    case PhraseFilter::WithProblems:
        return hasProblems;
    case PhraseFilter::Obsolete:
        return state == TranslationState::tsObsolete;
    case PhraseFilter::NeedsReview:
        return state == TranslationState::tsNeedsReview;
    }
    // Reached only for a value outside the enumerators, which then shows the phrase.
    return true;
}
