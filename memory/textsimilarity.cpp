/*
 * Compares texts word by word for the translation memory. SimilarityWords splits a text into
 * words, placeholders, markup tags and single symbols. TextSimilarity scores two texts by the edit
 * distance over those words, DiffWords marks the changed words of two texts as character runs, and
 * TextTrigrams lists distinct lowercase trigrams. The helpers in the anonymous namespace recognise
 * printf, brace, colon and tag forms. SpecialEnd picks one by the first character, and each
 * returns i when nothing starts there, so callers test whether the end lies past i.
 */
#include "textsimilarity.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace {

bool IsWordChar(QChar c)
{
    // Combining marks count as word characters, so an accented letter written with a separate mark
    // stays inside its word.
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Past the end this returns a null QChar, which fails every test below. That lets the scanners
// look ahead without checking bounds first.
QChar At(QStringView text, qsizetype i)
{
    return i < text.size() ? text[i] : QChar();
}

// The end of a printf placeholder at text[i] == '%', or i when the % is prose. As PHP's sprintf
// reads them, without the space flag: "100% sure" is not a padded %s. "%%" is a percent sign.
qsizetype PrintfEnd(QStringView text, qsizetype i)
{
    // An argument number counts only when a $ follows its digits. In "%1$d", j becomes 3 and the
    // result is i + 4. Without a $, j stays at i + 1, and the digits are read again as a width.
    qsizetype j = i + 1;
    qsizetype k = j;
    while (IsAsciiDigit(At(text, k)))
        ++k;
    if (k > j && At(text, k) == u'$')
        j = k + 1;
    // A quote flag names the padding character that follows it, so it advances by two.
    while (At(text, j) == u'-' || At(text, j) == u'+' || At(text, j) == u'0' ||
           (At(text, j) == u'\'' && j + 1 < text.size()))
        j += At(text, j) == u'\'' ? 2 : 1;
    while (IsAsciiDigit(At(text, j)))
        ++j;
    if (At(text, j) == u'.') {
        ++j;
        while (IsAsciiDigit(At(text, j)))
            ++j;
    }
    const QChar c = At(text, j);
    // For "%%" the character after the first % is %, which is not a conversion, so both percent
    // signs are left as prose.
    if (c.isNull() || !QStringView(u"bcdeEfFgGosuxX").contains(c))
        return i;
    return j + 1;
}

// {name}: a letter, digit or underscore first, then also . and -.
qsizetype BraceEnd(QStringView text, qsizetype i)
{
    qsizetype j = i + 1;
    const QChar first = At(text, j);
    // "{}" and "{ name}" are prose; "{user.name}" and "{0}" are placeholders.
    if (!(IsAsciiLetter(first) || IsAsciiDigit(first) || first == u'_'))
        return i;
    while (IsAsciiLetter(At(text, j)) || IsAsciiDigit(At(text, j)) || At(text, j) == u'_' ||
           At(text, j) == u'.' || At(text, j) == u'-')
        ++j;
    return At(text, j) == u'}' ? j + 1 : i;
}

// :name, as frameworks write named placeholders: a letter right after a colon that does not
// follow a word character ("10:30", "Note: x" and "http://" are prose).
qsizetype ColonEnd(QStringView text, qsizetype i)
{
    if (i > 0 && IsWordChar(text[i - 1]))
        return i;
    // The name ends at the first character that is not a letter, digit or underscore, and it needs
    // no closing mark: ":count," yields ":count".
    if (!IsAsciiLetter(At(text, i + 1)))
        return i;
    qsizetype j = i + 1;
    while (IsAsciiLetter(At(text, j)) || IsAsciiDigit(At(text, j)) || At(text, j) == u'_')
        ++j;
    return j;
}

// A markup tag: <name ...>, </name>, <name/>; a < followed by anything else is prose.
qsizetype TagEnd(QStringView text, qsizetype i)
{
    qsizetype j = i + 1;
    if (At(text, j) == u'/')
        ++j;
    if (!IsAsciiLetter(At(text, j)))
        return i;
    // The scan stops at a newline or a second <, so "a <b and c" and an unclosed tag stay prose.
    while (j < text.size() && text[j] != u'>' && text[j] != u'<' && text[j] != u'\n')
        ++j;
    return At(text, j) == u'>' ? j + 1 : i;
}

// Where the placeholder or tag at text[i] ends, or i when none begins there.
qsizetype SpecialEnd(QStringView text, qsizetype i)
{
    switch (text[i].unicode()) {
    case u'%':
        return PrintfEnd(text, i);
    case u'{':
        return BraceEnd(text, i);
    case u':':
        return ColonEnd(text, i);
    case u'<':
        return TagEnd(text, i);
    default:
        return i;
    }
}

// A tag as it is compared: its name with its slashes, without attributes or blanks.
QString TagName(QStringView tag)
{
    // Attributes are dropped and the name is lowercased. '<A href="x">' gives "<a>", "</B>" gives
    // "</b>", and both "<br/>" and "<br />" give "<br/>".
    QString name;
    name += u'<';
    qsizetype j = 1;
    if (tag[j] == u'/') {
        name += u'/';
        ++j;
    }
    while (j < tag.size() && (IsAsciiLetter(tag[j]) || IsAsciiDigit(tag[j])))
        name += tag[j++].toLower();
    if (tag.size() >= 2 && tag[tag.size() - 2] == u'/')
        name += u'/';
    name += u'>';
    return name;
}

bool SameLetters(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Blanks separate words and are dropped. A run of word characters is one word, and a placeholder
// or tag is one word even when it holds punctuation. Any other character stands alone, with a
// surrogate pair kept together. "Save %s files!" gives "Save", "%s", "files" and "!". The views
// point into text, so text must outlive the list.
QList<QStringView> SimilarityWords(QStringView text)
{
    QList<QStringView> words;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype special = SpecialEnd(text, i);
        if (special > i) {
            words.append(text.sliced(i, special - i));
            i = special;
        } else if (IsWordChar(c)) {
            qsizetype j = i + 1;
            while (j < text.size() && IsWordChar(text[j]))
                ++j;
            words.append(text.sliced(i, j - i));
            i = j;
        } else {
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            words.append(text.sliced(i, n));
            i += n;
        }
    }
    return words;
}

QList<QString> PlaceholdersAndTags(QStringView text)
{
    QList<QString> found;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = SpecialEnd(text, i);
        if (end == i) {
            // %% is a percent sign, not a placeholder, and must not start one.
            i += text[i] == u'%' && At(text, i + 1) == u'%' ? 2 : 1;
            continue;
        }
        const QStringView piece = text.sliced(i, end - i);
        found.append(piece.startsWith(u'<') ? TagName(piece) : piece.toString());
        i = end;
    }
    // Sorting makes the comparison ignore order, so "%1$s %2$s" and "%2$s %1$s" match.
    std::sort(found.begin(), found.end());
    return found;
}

int TextSimilarity(QStringView a, QStringView b)
{
    // Identical texts are the only way to reach 100, since the result is capped at 99 below.
    if (a == b)
        return 100;
    const QList<QStringView> x = SimilarityWords(a);
    const QList<QStringView> y = SimilarityWords(b);
    const qsizetype longer = std::max(x.size(), y.size());
    int similarity = 0;
    if (longer > 0) {
        // Costs doubled, so that a case difference is a whole unit: 2 a word, 1 its case.
        std::vector<qsizetype> previous(y.size() + 1);
        std::vector<qsizetype> current(y.size() + 1);
        for (qsizetype j = 0; j <= y.size(); ++j)
            previous[j] = 2 * j;
        // This is a word-level edit distance computed with two rolling rows, where previous holds
        // the row for the last word of x.
        for (qsizetype i = 1; i <= x.size(); ++i) {
            current[0] = 2 * i;
            for (qsizetype j = 1; j <= y.size(); ++j) {
                const QStringView p = x[i - 1];
                const QStringView q = y[j - 1];
                const qsizetype change = p == q ? 0 : SameLetters(p, q) ? 1 : 2;
                current[j] =
                    std::min({previous[j - 1] + change, previous[j] + 2, current[j - 1] + 2});
            }
            std::swap(previous, current);
        }
        const qsizetype distance = previous[y.size()];
        // The distance is taken as a percentage of the longer word count, rounded up. "Open the
        // file" against "open the file" has distance 1 over 3 words, so 100 − ⌈100/6⌉ = 83. "Save
        // file" against "Save files" gives 100 − ⌈200/4⌉ = 50.
        similarity = int(100 - (100 * distance + 2 * longer - 1) / (2 * longer));
    } else {
        // Here a and b differ only in whitespace, as " " against "  " does.
        similarity = 100; // blanks only, on both sides
    }
    // The cap applies only above 90, so a score already lower is not raised or changed.
    if (similarity > 90 && PlaceholdersAndTags(a) != PlaceholdersAndTags(b))
        similarity = 90;
    // Texts that differ only in blanks get 99 rather than 100.
    return std::min(similarity, 99);
}

WordDiff DiffWords(QStringView before, QStringView after)
{
    const QList<QStringView> x = SimilarityWords(before);
    const QList<QStringView> y = SimilarityWords(after);
    // The words both begin and end with are kept; the table of common subsequences is made for
    // what lies between.
    qsizetype head = 0;
    while (head < x.size() && head < y.size() && x[head] == y[head])
        ++head;
    qsizetype tail = 0;
    // The tail is bounded by what the head left, so the two never overlap. For "a a" against "a",
    // head is 1 and tail is 0.
    while (tail < x.size() - head && tail < y.size() - head &&
           x[x.size() - 1 - tail] == y[y.size() - 1 - tail])
        ++tail;
    const qsizetype n = x.size() - head - tail;
    const qsizetype m = y.size() - head - tail;
    // Every word starts as kept, the middle is then marked changed, and the common subsequence
    // marks some of it back as kept.
    std::vector<bool> keptX(size_t(x.size()), true);
    std::vector<bool> keptY(size_t(y.size()), true);
    for (qsizetype i = 0; i < n; ++i)
        keptX[size_t(head + i)] = false;
    for (qsizetype j = 0; j < m; ++j)
        keptY[size_t(head + j)] = false;
    // A middle longer than 1000 words on either side skips the table, which stays within about a
    // million quint16 entries. The whole middle then counts as changed, and lengths up to 1000 fit
    // in a quint16.
    constexpr qsizetype MostWords = 1000;
    if (n > 0 && m > 0 && n <= MostWords && m <= MostWords) {
        // common[i][j]: the longest common subsequence of x's middle from i and y's from j.
        const size_t width = size_t(m) + 1;
        std::vector<quint16> common((size_t(n) + 1) * width, 0);
        for (qsizetype i = n - 1; i >= 0; --i)
            for (qsizetype j = m - 1; j >= 0; --j)
                common[size_t(i) * width + size_t(j)] =
                    x[head + i] == y[head + j]
                        ? quint16(common[size_t(i + 1) * width + size_t(j + 1)] + 1)
                        : std::max(common[size_t(i + 1) * width + size_t(j)],
                                   common[size_t(i) * width + size_t(j + 1)]);
        qsizetype i = 0, j = 0;
        // Equal words are kept. Otherwise the walk advances on the side that preserves the longer
        // subsequence, moving i on a tie.
        while (i < n && j < m) {
            if (x[head + i] == y[head + j]) {
                keptX[size_t(head + i++)] = true;
                keptY[size_t(head + j++)] = true;
            } else if (common[size_t(i + 1) * width + size_t(j)] >=
                       common[size_t(i) * width + size_t(j + 1)]) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    const auto runs = [](QStringView text, const QList<QStringView>& words,
                         const std::vector<bool>& kept) {
        QList<WordRun> found;
        bool open = false;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (kept[size_t(k)]) {
                open = false;
                continue;
            }
            // Offsets come from pointer differences, which is valid because every word is a view
            // into text. Neighbouring changed words merge into one run spanning the blanks between
            // them. In "Save the file now" against "Save a document now", the run in the before
            // text is "the file", at offset 5 with length 8.
            const qsizetype start = words[k].data() - text.data();
            const qsizetype end = start + words[k].size();
            if (open)
                found.last().length = end - found.last().start;
            else
                found.append({start, end - start});
            open = true;
        }
        return found;
    };
    return {runs(before, x, keptX), runs(after, y, keptY)};
}

QList<QString> TextTrigrams(QStringView text, qsizetype limit)
{
    // Working on code points counts a surrogate pair as one character. A text of fewer than three
    // code points yields no trigrams.
    const QList<uint> chars = text.toUcs4();
    QList<QString> all;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
        QString trigram;
        for (qsizetype k = 0; k < 3; ++k) {
            const char32_t lower = QChar::toLower(chars[i + k]);
            trigram += QString::fromUcs4(&lower, 1);
        }
        // Duplicates are dropped while the order of first appearance is kept.
        if (!seen.contains(trigram)) {
            seen.insert(trigram);
            all.append(trigram);
        }
    }
    if (all.size() <= limit)
        return all;
    QList<QString> spread;
    // Picks trigrams evenly spread over the list: with 10 trigrams and a limit of 4, it takes
    // indices 0, 2, 5 and 7.
    for (qsizetype k = 0; k < limit; ++k)
        spread.append(all[k * all.size() / limit]);
    return spread;
}
