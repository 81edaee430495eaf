// The PO and XLIFF readers, on any bytes: a file from another tool or from anyone is untrusted.
// The first byte chooses the format. A file either reads into units or fails with a read error
// naming a line within it; units read are written again, and what is written reads back into
// as many units with the same keys: nothing read can make a file this program cannot read.
#include "fuzzcheck.h"
#include "pofile.h"
#include "xlifffile.h"

#include <cstdint>

namespace {

QList<ExchangeUnit> Read(bool xliff, QByteArrayView data, bool& failed)
{
    failed = false;
    try {
        return xliff ? ReadXliff(data) : ReadPo(data);
    } catch (const EExchangeReadError& e) {
        FUZZ_REQUIRE(e.Line() >= 0 && e.Line() <= data.count('\n') + data.count('\r') + 1);
        FUZZ_REQUIRE(!e.Message().isEmpty());
        failed = true;
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool xliff = data[0] & 1;
    const QByteArrayView input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    bool failed = false;
    const QList<ExchangeUnit> units = Read(xliff, input, failed);
    if (failed)
        return 0;
    ExchangeHeader header;
    header.sourceLanguage = QStringLiteral("en");
    header.targetLanguage = QStringLiteral("fr");
    const QByteArray written = xliff ? WriteXliff(header, units) : WritePo(header, units);
    const QList<ExchangeUnit> again = Read(xliff, written, failed);
    FUZZ_REQUIRE(!failed);
    FUZZ_REQUIRE(again.size() == units.size());
    for (qsizetype i = 0; i < units.size(); ++i)
        FUZZ_REQUIRE(again[i].key == units[i].key);
    return 0;
}
