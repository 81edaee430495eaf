/*
 * Converts between a document's phrase states and the reviews the phrase database keeps for its
 * translation file. CollectPhraseReviews runs when a file is saved: it records each translated or
 * needs-review phrase under its key, together with the original bytes the state was set for.
 * ApplyPhraseReviews runs when the file is opened again: it looks up each phrase's review,
 * compares the kept original with the current one, and either restores the kept state or marks the
 * phrase for review.
 */
#include "phrasereviews.h"

#include "phrasedocument.h"

PhraseReviews CollectPhraseReviews(const PhraseDocument& doc)
{
    PhraseReviews reviews;
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        const TranslationState state = doc.PhraseState(i);
        // Any other state produces no entry, so a later load leaves such phrases as the document
        // shows them.
        if (state != TranslationState::tsTranslated && state != TranslationState::tsNeedsReview)
            continue;
        reviews.insert(doc.PhraseKey(i),
                       {state == TranslationState::tsTranslated ? ReviewState::rsTranslated
                                                                : ReviewState::rsNeedsReview,
                        doc.PhraseOriginal(i)});
    }
    return reviews;
}

QList<int> ApplyPhraseReviews(PhraseDocument& doc, const PhraseReviews& reviews)
{
    QList<int> changed;
    // No reviews means nothing to restore, so the loop over the phrases is skipped.
    if (reviews.isEmpty())
        return changed;
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        const TranslationState now = doc.PhraseState(i);
        // Missing and obsolete phrases are never touched here, whatever their review says.
        if (now == TranslationState::tsMissing || now == TranslationState::tsObsolete)
            continue;
        const auto review = reviews.constFind(doc.PhraseKey(i));
        if (review == reviews.constEnd())
            continue;
        // This is a byte comparison, so any difference in the original counts as a change, even in
        // whitespace alone.
        if (review->original != doc.PhraseOriginal(i)) {
            // The English changed under the translation: whatever was decided, look again.
            if (review->state != ReviewState::rsUntranslated &&
                doc.SetPhraseState(i, TranslationState::tsNeedsReview))
                changed.append(i);
            continue;
        }
        switch (review->state) {
        case ReviewState::rsTranslated:
            doc.SetPhraseState(i, TranslationState::tsTranslated);
            break;
        case ReviewState::rsNeedsReview:
            doc.SetPhraseState(i, TranslationState::tsNeedsReview);
            break;
        case ReviewState::rsUntranslated:
            break; // the texts tell it as well as the review
        }
    }
    return changed;
}
