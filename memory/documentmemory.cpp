/*
 * Turns a document's translated phrases into pairs of byte views and decodes them later as memory
 * segments. MemoryFeed::Take walks the phrases and hands each chosen one's key, original and
 * translation to DocumentPairs::Append. Place stores each text as a Piece: an offset into a shared
 * buffer when it lies there, otherwise a copy. Segments later reads three pieces per pair back
 * through Text.
 */
#include "documentmemory.h"

#include "phrasedocument.h"
#include "textcodec.h"

#include <limits>

// Buffer 0 exists from the start to hold copies, so shared buffers begin at index 1.
DocumentPairs::DocumentPairs() : m_buffers(1) {}

void DocumentPairs::Share(const QByteArray& buffer)
{
    if (!buffer.isEmpty())
        m_buffers.append(buffer);
}

DocumentPairs::Piece DocumentPairs::Place(QByteArrayView text)
{
    const auto at = quintptr(text.data());
    // Matching is by address: a 5-byte text at begin+100 of shared buffer b becomes {100, 5, b};
    // buffer 0 is never searched.
    for (qsizetype b = 1; b < m_buffers.size(); ++b) {
        const auto begin = quintptr(m_buffers.at(b).constData());
        if (at >= begin && at + quintptr(text.size()) <= begin + quintptr(m_buffers.at(b).size()))
            return {quint64(at - begin), quint32(text.size()), quint32(b)};
    }
    // An offset rather than a pointer is kept, so a later append that moves buffer 0 leaves
    // earlier pieces readable.
    const Piece copy{quint64(m_buffers[0].size()), quint32(text.size()), 0};
    m_buffers[0].append(text);
    return copy;
}

QByteArrayView DocumentPairs::Text(const Piece& piece) const
{
    return QByteArrayView(m_buffers[piece.buffer]).sliced(qsizetype(piece.begin), piece.size);
}

void DocumentPairs::Append(QByteArrayView key, QByteArrayView original, QByteArrayView translation)
{
    // A text of 4 GB or more is no phrase anyone translates.
    constexpr qsizetype Most = std::numeric_limits<quint32>::max();
    // The whole pair is dropped, not only the long text, so that pieces stay three per pair for
    // Segments' 3*i indexing.
    if (key.size() > Most || original.size() > Most || translation.size() > Most)
        return;
    for (const QByteArrayView text : {key, original, translation})
        m_pieces.push_back(Place(text));
}

QList<MemorySegment> DocumentPairs::Segments(qsizetype from, qsizetype count,
                                             const TextCodec& codec,
                                             const MemorySegment& common) const
{
    QList<MemorySegment> segments;
    // The range is clamped to Count, and a from past it gives an empty list with a reserve of
    // zero.
    const qsizetype to = std::min(Count(), from + count);
    segments.reserve(std::max<qsizetype>(0, to - from));
    for (qsizetype i = from; i < to; ++i) {
        MemorySegment s = common;
        s.key = Text(m_pieces[size_t(3 * i)]).toByteArray();
        s.source = codec.ToUnicode(Text(m_pieces[size_t(3 * i + 1)]));
        s.target = codec.ToUnicode(Text(m_pieces[size_t(3 * i + 2)]));
        segments.append(std::move(s));
    }
    return segments;
}

DocumentPairs MemoryFeed::Take(const PhraseDocument& doc, const std::function<bool(int)>& skip)
{
    DocumentPairs pairs;
    pairs.Share(doc.Store().TemplateData());
    if (const QByteArray* merged = doc.Store().LastMergedData())
        pairs.Share(*merged);
    // Resizing keeps the hashes of phrases already seen and gives new phrases 0, so index i in
    // m_given is phrase i.
    m_given.resize(size_t(doc.PhraseCount()), 0);
    BorrowedPhraseTexts texts;
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        const TranslationState state = doc.PhraseState(i);
        if ((state != TranslationState::tsTranslated && state != TranslationState::tsNeedsReview) ||
            skip(i))
            continue;
        // A phrase never given is read whole at once; another only once its translation changed.
        const bool given = m_given[size_t(i)] != 0;
        doc.BorrowPhraseTexts(i, texts, !given, true);
        if (texts.translation.isEmpty())
            continue;
        // 0 stands for nothing given: a text hashing to it is taken as 1.
        const size_t hash = std::max<size_t>(qHash(texts.translation), 1);
        // An unchanged hash means this translation was already given; a phrase that is not
        // editable is skipped without recording its hash.
        if (m_given[size_t(i)] == hash || !doc.PhraseEditable(i))
            continue;
        m_given[size_t(i)] = hash;
        if (given)
            doc.BorrowPhraseTexts(i, texts, true, true);
        pairs.Append(texts.key, texts.original, texts.translation);
    }
    return pairs;
}
