// Feeds arbitrary bytes, as the engine's uninstall dry run would print them,
// to the transcript reader. Nothing may crash or trip a sanitizer; every row
// must be a distinct path of the reader's own forms, sizes never negative
// and largest first, nothing ticked or locked.
#include "uninstall/UninstallStore.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString transcript =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const UninstallPreview preview = UninstallStore::parsePreview(transcript, QStringLiteral("/Applications/X.app"));
    if (preview.appPath != QLatin1String("/Applications/X.app"))
        std::abort();
    QSet<QString> paths;
    double previous = -1;
    for (const UninstallPreview::Leftover& leftover : preview.leftovers) {
        if (leftover.path.isEmpty() || paths.contains(leftover.path))
            std::abort();
        paths.insert(leftover.path);
        if (!(leftover.bytes >= 0) || (previous >= 0 && leftover.bytes > previous))
            std::abort();
        previous = leftover.bytes;
        if (leftover.isSelected || leftover.isLocked || leftover.lockReason || leftover.isPersonal)
            std::abort();
        if (leftover.isApplication != leftover.path.endsWith(QLatin1String(".app")))
            std::abort();
        if (leftover.category != UninstallStore::category(leftover.path))
            std::abort();
    }
    qsizetype grouped = 0;
    for (const UninstallPreview::Group& group : preview.groups())
        grouped += group.items.size();
    if (grouped != preview.leftovers.size() || preview.locationCount() > preview.leftovers.size())
        std::abort();
    return 0;
}
