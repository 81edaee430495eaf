#pragma once
// Between a document's phrase states and the reviews the phrase database keeps for its
// translation file: what to keep when the file is saved, and what a kept review makes of a
// phrase when the file is opened again.
#include "phrasedatabase.h"

#include <QList>

class PhraseDocument;

/// The reviews to keep for doc's translation: every phrase of the template that is translated or
/// marked for review, with the original it was translated from.
PhraseReviews CollectPhraseReviews(const PhraseDocument& doc);

/// Gives doc's phrases the states their reviews keep. A phrase whose original is no longer the
/// one its translation was made for needs review again; a phrase the translation file no longer
/// holds (missing) keeps its state. Returns the phrases whose original changed, in order.
QList<int> ApplyPhraseReviews(PhraseDocument& doc, const PhraseReviews& reviews);
