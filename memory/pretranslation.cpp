/*
 * Walks a document once and, for every editable phrase that is missing or untranslated, looks its
 * decoded original up in the translation memory. It takes the newest exact match first and, when
 * fuzzy matching is on, falls back to the single best suggestion. Answers are cached per original
 * text, progress is reported every few hundred phrases, and any database error ends the walk.
 */
#include "pretranslation.h"

#include "phrasedocument.h"
#include "textcodec.h"

#include <QHash>

namespace {

// How many phrases are looked at between two calls of progress.
constexpr int ProgressStep = 256;

} // namespace

QList<PreTranslation> FindPreTranslations(PhraseDatabase& db, const PhraseDocument& doc,
                                          const TextCodec& codec,
                                          const PreTranslateOptions& options,
                                          const std::function<bool(int, int)>& progress,
                                          QString* error)
{
    QList<PreTranslation> found;
    const int count = doc.PhraseCount();
    // Language files repeat their originals ("Save", "Cancel"): each is looked up once.
    QHash<QString, std::pair<QString, int>> answers;
    BorrowedPhraseTexts texts;
    for (int i = 0; i < count; ++i) {
        // Progress is called at phrases 0, 256, 512 and so on. A false answer throws away
        // everything found so far.
        if (progress && i % ProgressStep == 0 && !progress(i, count))
            return {};
        const TranslationState state = doc.PhraseState(i);
        if ((state != TranslationState::tsMissing && state != TranslationState::tsUntranslated) ||
            !doc.PhraseEditable(i))
            continue;
        doc.BorrowPhraseTexts(i, texts, true, false);
        const QString original = codec.ToUnicode(texts.original);
        if (original.trimmed().isEmpty())
            continue;
        auto answer = answers.constFind(original);
        if (answer == answers.cend()) {
            std::pair<QString, int> best;
            const QList<MemorySegment> exact =
                db.ExactMatches(original, options.sourceLanguage, options.targetLanguage);
            if (!exact.isEmpty()) {
                best = {exact.first().target, 100};
            } else if (options.fuzzyMinimum > 0 && db.ErrorString().isEmpty()) {
                const QList<Suggestion> near =
                    db.Suggest(original, options.sourceLanguage, options.targetLanguage, 1,
                               options.fuzzyMinimum);
                if (!near.isEmpty())
                    best = {near.first().segment.target, near.first().similarity};
            }
            // This single check covers both lookups. Unlike a cancel, a failure keeps what was
            // found before it.
            if (!db.ErrorString().isEmpty()) {
                if (error)
                    *error = db.ErrorString();
                return found;
            }
            answer = answers.insert(original, best);
        }
        if (answer->first.isEmpty())
            continue;
        // A memory translation that the file's encoding cannot hold is left out, rather than
        // stored in a lossy form.
        const std::optional<QByteArray> bytes = codec.FromUnicode(answer->first);
        if (!bytes)
            continue;
        found.append({i, doc.AcceptedTranslation(i, *bytes), answer->second});
    }
    if (progress)
        progress(count, count);
    return found;
}
