#pragma once
// Units to and from gettext's PO format, written and read by hand.
//
// Each unit is an entry: msgctxt the key, msgid the original, msgstr the translation (empty when
// there is none), "#, fuzzy" for one that needs review, "#: TEMPLATE:LINE" for where it stands.
// Code parts are ⟨code⟩ in the texts (see exchangeunit.h). The file is UTF-8, as its header
// entry says. https://www.gnu.org/software/gettext/manual/html_node/PO-Files.html
#include "exchangeunit.h"

#include <QByteArray>
#include <QByteArrayView>

/// The PO file of units: a header entry (UTF-8, the target language when known, the generator),
/// then one entry per unit.
QByteArray WritePo(const ExchangeHeader& header, const QList<ExchangeUnit>& units);

/// The units of a PO file, their code parts left as ⟨code⟩ (bracketedCode). The header entry is
/// read for its charset; obsolete entries (#~) are passed over; a plural entry comes with a
/// problem. Throws EExchangeReadError for a file that is no PO: a string that does not end, an
/// unknown escape or keyword, an entry without msgstr, text that its charset cannot read.
QList<ExchangeUnit> ReadPo(QByteArrayView data);
