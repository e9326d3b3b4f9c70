// Feeds arbitrary bytes to the Startup journal's decoder. Nothing may crash
// or trip a sanitizer; what decodes must write back to text that decodes,
// and from then on to the same text.
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupJournal.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QList<StartupItems::Change>> changes = StartupJournal::decode(bytes);
    if (!changes)
        return 0;
    (void)StartupItems::Rules::disabledPaths(*changes);
    for (const StartupItems::Change& change : *changes)
        (void)StartupItems::Rules::reversed(change);
    const QByteArray written = StartupJournal::encode(*changes);
    const std::optional<QList<StartupItems::Change>> again = StartupJournal::decode(written);
    if (!again || StartupJournal::encode(*again) != written)
        std::abort();
    return 0;
}
