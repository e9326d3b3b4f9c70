#include "diskmap/SpaceMapStore.h"

#include "design/formats/ByteFormat.h"
#include "platform/HostLayout.h"
#include "system/LarkspanRuntime.h"

SpaceMapStore::SpaceMapStore(QString scanRoot, QString home, QObject* parent)
    : QObject(parent), m_scanRoot(std::move(scanRoot)), m_home(std::move(home))
{
}

std::unique_ptr<SpaceMapStore> SpaceMapStore::forLaunch()
{
    // A fixture home is mapped on its own; otherwise the data volume.
    const QString home = LarkspanRuntime::homeURL();
    const QString root = LarkspanRuntime::fixtureHome() ? home : HostLayout::current().dataVolume;
    return std::make_unique<SpaceMapStore>(root, home);
}

QString SpaceMapStore::trashConfirmation(const QStringList& names, qint64 bytes)
{
    QStringList quoted;
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 3); ++i)
        quoted << QStringLiteral("\u201C") + names[i] + QStringLiteral("\u201D");
    QString named;
    switch (names.size()) {
    case 0:
        named = QStringLiteral("this item");
        break;
    case 1:
        named = quoted[0];
        break;
    case 2:
        named = quoted[0] + QStringLiteral(" and ") + quoted[1];
        break;
    case 3:
        named = quoted[0] + QStringLiteral(", ") + quoted[1] + QStringLiteral(" and ") + quoted[2];
        break;
    default:
        named = quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(names.size() - 3)
            + QStringLiteral(" more");
        break;
    }
    return QStringLiteral("Move ") + named + QStringLiteral(" (") + ByteFormat::string(double(bytes))
        + QStringLiteral(") to the Trash?");
}
