#pragma once
// Between a document and the translation memory: the pairs of its translated phrases, taken on
// the thread that owns the document at the cost of a copy of their bytes, and decoded into
// segments on the thread that writes them, so that a document of a million phrases holds up its
// window no longer than that copy takes.
#include "phrasedatabase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>
#include <vector>

class PhraseDocument;
class TextCodec;

/// Phrases as the memory takes them: each one's key, original and translation as the document's
/// bytes in the text form the translator sees (PhraseDocument::BorrowPhraseTexts). A text that
/// lies in one of the buffers shared with it (the files' bytes, which a document never changes in
/// place) is kept as its place there; any other is copied. A value: it may be handed to another
/// thread.
class DocumentPairs
{
public:
    DocumentPairs();
    qsizetype Count() const { return qsizetype(m_pieces.size() / 3); }
    /// Texts that lie in buffer are read from it from now on, the buffer shared instead of the
    /// texts copied.
    void Share(const QByteArray& buffer);
    /// Appends one pair.
    void Append(QByteArrayView key, QByteArrayView original, QByteArrayView translation);
    /// The pairs from..from+count as segments: their texts decoded with codec, their languages,
    /// file and time those of common.
    QList<MemorySegment> Segments(qsizetype from, qsizetype count, const TextCodec& codec,
                                  const MemorySegment& common) const;

private:
    // A text: its buffer (0 holds the copies), where it begins there, and its size.
    struct Piece
    {
        quint64 begin = 0;
        quint32 size = 0;
        quint32 buffer = 0;
    };
    Piece Place(QByteArrayView text);
    QByteArrayView Text(const Piece& piece) const;

    QList<QByteArray> m_buffers;
    std::vector<Piece> m_pieces; // three per pair
};

/// What of one document the memory was given, so that a save gives it only the translations
/// changed since.
class MemoryFeed
{
public:
    /// Forgets what was given: the next Take takes every translated phrase (a document read anew).
    void Reset() { m_given.clear(); }
    /// The phrases of doc that are translated (Translated, or Needs review: those
    /// CollectPhraseReviews keeps) and editable, whose translation changed since the last Take
    /// or was never taken; but not those skip names (whose translation was made for another
    /// original than the one they have now, say).
    DocumentPairs Take(const PhraseDocument& doc, const std::function<bool(int)>& skip);

private:
    std::vector<size_t> m_given; // per phrase, a hash of the translation last taken; 0 for none
};
