#pragma once
// The translation memory to and from TMX 1.4b, the exchange format of translation tools.
//
// A segment is a <tu> holding two <tuv xml:lang="..."><seg>...</seg></tuv>, the original first;
// its key and file are <prop type="x-key"> (x-key-base64 for a key that is not UTF-8 text) and
// <prop type="x-file">, its time the unit's creationdate. Characters XML cannot carry (control
// characters other than tab and line ends, such as the code marks of a value's text form) are
// written as <ph type="x-char" x="NUMBER"/>, and carriage returns as &#13;, so that every text
// reads back as it was. Inline elements of other tools (<bpt>, <ept>, <ph>, <hi>, ...) are read
// as the text they hold.
#include "phrasedatabase.h"

class QIODevice;

/// What an import or export did.
struct TmxReport
{
    qint64 segments = 0; ///< segments read and added, or written
    qint64 skipped = 0;  ///< units read without both an original and a translation
    QString error;       ///< why it stopped, with the line and column of malformed input
};

/// Reads TMX from in and adds its segments to db, a transaction per batchSize units as it reads,
/// so a file of any size is read in constant memory. On malformed input it stops with the
/// line and column in report.error; the batches before it stay added (adding a segment twice
/// keeps it once, so the corrected file can be imported again). A unit whose language is the
/// header's srclang (or its own srclang) is the original; with srclang "*all*" or none, the
/// first <tuv> is. Each other <tuv> becomes a segment.
bool ImportTmx(QIODevice& in, PhraseDatabase& db, TmxReport& report, int batchSize = 10000);

/// Writes the segments the filter takes to out as TMX 1.4b; the header's srclang is the filter's
/// source language, or "*all*" when it takes every language.
bool ExportTmx(PhraseDatabase& db, const SegmentFilter& filter, QIODevice& out, TmxReport& report);
