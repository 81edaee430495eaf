#pragma once
// How alike two originals are, for the translation memory's suggestions.
#include <QList>
#include <QString>
#include <QStringView>

/// The words of a text as the similarity counts them: runs of letters, digits and underscores,
/// each placeholder (%s, %1$d, {name}, :name) and each markup tag as one word, and every other
/// character that is not a blank as a word of its own.
QList<QStringView> SimilarityWords(QStringView text);

/// The placeholders and markup tags of a text, sorted; a tag as its name with its slashes
/// (<a href="x"> is "<a>", </a> is "</a>", <br /> is "<br/>"), so that attributes may differ.
QList<QString> PlaceholdersAndTags(QStringView text);

/// How alike a and b are, in percent: 100 less the word-level edit distance (a word inserted,
/// deleted or replaced costs one, a word differing only in case half) per word of the longer
/// text. Texts whose placeholders or tags differ score at most 90; texts that are not the same
/// score at most 99, so 100 means the very same text.
int TextSimilarity(QStringView a, QStringView b);

/// A run of words in a text: where its first word begins and its last one ends.
struct WordRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const WordRun&) const = default;
};

/// The words (SimilarityWords) one text has and another lacks, both ways: what a change of an
/// original removed and what it put in, for showing the change to a translator.
struct WordDiff
{
    QList<WordRun> removed;  ///< in before, in order; neighbouring words in one run
    QList<WordRun> inserted; ///< in after, likewise
};

/// The fewest words removed from before and inserted into after that turn one into the other.
/// Where the words that differ are very many (more than a thousand either side of the words
/// both texts begin and end with), all of those are counted as changed.
WordDiff DiffWords(QStringView before, QStringView after);

/// The distinct trigrams (three characters, lower-cased) of text as SQLite's trigram tokenizer
/// indexes it; at most limit, taken evenly over a longer text.
QList<QString> TextTrigrams(QStringView text, qsizetype limit = 64);
