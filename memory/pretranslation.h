#pragma once
// Pre-translation: the translations the memory holds for the phrases a translation lacks, found
// in one pass over a document so that the window can put them in as one undoable step.
#include "phrasedatabase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class PhraseDocument;
class TextCodec;

/// A translation found for a phrase: the bytes to store (in the document's encoding, its code
/// parts those of the phrase's original) and how alike the memory's original was (100: the same).
struct PreTranslation
{
    int phrase = -1;
    QByteArray text;
    int similarity = 0;
};

struct PreTranslateOptions
{
    QString sourceLanguage;
    QString targetLanguage;
    /// 0 takes exact matches only; otherwise the best suggestion from this similarity (percent)
    /// is taken where no exact match is.
    int fuzzyMinimum = 0;
};

/// For every missing or untranslated phrase of doc that can be edited, the translation the
/// memory gives its original: the newest exact match, else (with options.fuzzyMinimum) the most
/// alike suggestion. Texts are read and written with codec. A memory translation is untrusted: a
/// code part it holds that the phrase's original has not is taken as text, never as code, and one
/// the encoding cannot hold is skipped. progress, when given, is told how many phrases were
/// looked at of how many, now and then, and stops the search by returning false (nothing found
/// is returned then). Returns what was found, in phrase order; fills error (and returns what was
/// found so far) when the memory cannot be read.
QList<PreTranslation> FindPreTranslations(PhraseDatabase& db, const PhraseDocument& doc,
                                          const TextCodec& codec,
                                          const PreTranslateOptions& options,
                                          const std::function<bool(int, int)>& progress = {},
                                          QString* error = nullptr);
