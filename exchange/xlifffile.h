#pragma once
// Units to and from XLIFF 1.2, with Qt's XML stream writer and reader.
//
// One <file> (original: the translation, datatype php) holds a <trans-unit> per unit: its id and
// resname the key, <source> the original, <target> the translation with its state (new,
// translated, needs-review-translation), the template's file and line as a location context.
// Each code part is a <ph> holding the code as the window shows it; a character XML cannot hold
// is an <x ctype="x-char-NUMBER"/>, and a carriage return &#13;, so that every text reads back
// as it was. http://docs.oasis-open.org/xliff/v1.2/os/xliff-core.html
#include "exchangeunit.h"

#include <QByteArray>
#include <QByteArrayView>

/// The XLIFF document of units.
QByteArray WriteXliff(const ExchangeHeader& header, const QList<ExchangeUnit>& units);

/// The units of an XLIFF document (of any <file> and <group>); units marked translate="no" are
/// passed over. The key is a unit's resname, else its id. A <ph> in a target is the code it
/// holds, or when empty the code of the source's <ph> of the same id; <g> and <mrk> are read as
/// the text they hold; any other inline element gives the unit a problem. Throws
/// EExchangeReadError for malformed XML or a document that is not XLIFF.
QList<ExchangeUnit> ReadXliff(QByteArrayView data);
