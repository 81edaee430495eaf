#pragma once
// Between a document's phrases and the units of an exchange file (PO, XLIFF): what the file gets
// of each phrase, and what a unit read back makes of its phrase. A translation read back is
// untrusted: it goes in as the translator's typing does (PhraseDocument::CommitTranslation), so
// the writer escapes it as text, and a unit that drops or adds a code part, or holds what no
// stored text may, is refused.
#include "exchangeunit.h"

class PhraseDocument;
class TextCodec;

/// The units of doc's template phrases that take a text (not those whose value is code), in
/// order: key, original and translation as the window shows them in codec (the document's
/// encoding), the template line, and the state: New for a missing or untranslated phrase (no
/// target), NeedsReview and Translated as the phrase has them.
QList<ExchangeUnit> ExportUnits(const PhraseDocument& doc, const TextCodec& codec);

/// One thing an import says about a unit.
struct ImportMessage
{
    int line = 0;         ///< the unit's line in the exchange file
    bool refused = false; ///< the unit's translation was refused; else a warning
    QString text;
};

/// What ImportUnits did.
struct ImportReport
{
    int changed = 0; ///< phrases the translation file gets anew (a new text, or written at last)
    int stateChanges = 0; ///< phrases whose state alone changed
    int refused = 0;
    QList<ImportMessage> messages; ///< in the order of the units
};

/// Takes units into doc, whose texts are in codec. A unit names its phrase by key; one the
/// template lacks, or given twice, is skipped with a warning. A unit without a target changes
/// nothing. A target equal to the translation the phrase has (line ends aside) leaves its text
/// and sets its state only. Any other target is typed into the phrase when it keeps the code
/// parts of the original (or of the translation the phrase has), each as often, and holds no
/// character a stored text refuses; else the phrase is left as it was and the unit refused.
/// A target that needs review, or whose source is no longer the template's original, makes the
/// phrase NeedsReview; any other target Translated.
ImportReport ImportUnits(PhraseDocument& doc, const TextCodec& codec,
                         const QList<ExchangeUnit>& units);
