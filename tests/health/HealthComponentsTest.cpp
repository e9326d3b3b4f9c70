/*
 * Checks the health palette's colours and the QML wells and cards built from plain records.
 * ScopedAppearance forces light or dark for one block, and the palette or the loaded QML is then
 * read while that force holds. The component test runs one way: wellRow makes a VolumeRow,
 * DriveHealthViewCopy turns it into a variant map, the harness passes the maps to QML as root
 * properties, and the items are looked up by objectName. The records are built once and shared by
 * the light and dark passes, so nothing in them may depend on the appearance.
 */
#include "design/AppearanceSource.h"
#include "health/DriveHealthViewCopy.h"
#include "health/HealthPalette.h"

#include "HealthTestSupport.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>

// Statically linked QML modules have to be imported by name like this. Without these two lines the
// imports of Larkspan.Design and Larkspan.Health in the QML text below could not be resolved.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)

namespace {

// Holds an appearance for the length of a block. The destructor clears the force instead of
// restoring an earlier one, so these must not be nested: the end of an inner one would drop the
// outer one's appearance too.
struct ScopedAppearance {
    explicit ScopedAppearance(Appearance appearance) { AppearanceSource::instance().force(appearance); }
    ~ScopedAppearance() { AppearanceSource::instance().force(std::nullopt); }
};

TEST(HealthPalette, HealthWordsFollowTheAppearance)
{
    // Built once, before either appearance is forced, so the getters have to follow the appearance
    // at the time of the call and not the one at construction.
    HealthPalette palette;
    {
        ScopedAppearance light(Appearance::light);
        EXPECT_EQ(palette.healthy(), QColor(0x14, 0x66, 0x3F));
        EXPECT_EQ(palette.attention(), QColor(0xC6, 0x28, 0x28));
        EXPECT_EQ(palette.wellBackground(), QColor(0x2A, 0x12, 0x38));
    }
    {
        ScopedAppearance dark(Appearance::dark);
        EXPECT_EQ(palette.healthy(), QColor(0x30, 0xD1, 0x58));
        EXPECT_EQ(palette.attention(), QColor(0xFF, 0x4D, 0x3A));
        // The well's colours are the same in both appearances.
        EXPECT_EQ(palette.wellBackground(), QColor(0x2A, 0x12, 0x38));
        EXPECT_EQ(palette.wellText(), QColor(0xFF, 0xF6, 0xEC));
        EXPECT_EQ(palette.wellTrack(), QColor(0x44, 0x2F, 0x50));
        EXPECT_EQ(palette.wellCritical(), QColor(0xFF, 0x3D, 0x81));
        EXPECT_EQ(palette.lowZoneFill(), QColor(0x4A, 0x2E, 0x39));
        // QColor keeps 16 bits a channel and compares them exactly. An alpha of 0.55 is stored as
        // 36044, while the nearest 8-bit alpha, 140, would be stored as 35980 and fail, so the
        // expected colour is built from fractions.
        EXPECT_EQ(palette.lowZoneArc(), QColor::fromRgbF(1.0, 0xC9 / 255.0, 0x3C / 255.0, 0.55));
    }
    // Token names: this folder's, then the design's, else the track colour.
    EXPECT_EQ(palette.named("attention", true), QColor(0xFF, 0x4D, 0x3A));
    EXPECT_EQ(palette.named("sunshineMoment", false), QColor(0xFF, 0xC9, 0x3C));
    // The flag picks the dark colour when true and the light one when false; no appearance is
    // forced at this point.
    EXPECT_EQ(palette.named("no such colour", false), PaletteTokens::resolve(ColorToken::track, Appearance::light));
}

// Makes a row of a 500 GB volume. The level is taken from the caller and not worked out from the
// free space, so the two must be kept in step with the 50 GB and 15 GB thresholds: 250 is ok, 40
// is low, 4 is critical. No level means an unwatched volume, whose thresholds stay unset.
VolumeRow wellRow(const QString& name, qint64 free, std::optional<StorageLevel> level, int days)
{
    VolumeRow r;
    r.id = VolumeID{name};
    r.name = name;
    r.capacity = 500 * GB;
    r.importantFree = free;
    if (level) {
        r.thresholds = ResolvedThresholds{50 * GB, 15 * GB};
        r.level = *level;
        r.chipText = *level == StorageLevel::ok ? "OK" : *level == StorageLevel::low ? "Low" : "Critical";
    } else {
        r.chipText = "Not watched";
    }
    // Gives one point a day that wobbles and slowly falls, so the line is not flat. For 40 GB free
    // and six days the values are 40, 43, 46, 37, 40 and 43. The cast to double keeps fractions of
    // a gigabyte.
    for (int i = 0; i < days; ++i)
        r.sparkline.append({moment(i * 86400), double(free) / GB + (i % 3) * 4.0 - i});
    r.accessibilityLabel = name + " spoken";
    return r;
}

// The wells and cards over plain records: they load without a warning and
// show what the records say.
TEST(HealthComponents, WellsAndCardsOverRecords)
{
    // The position in this list becomes the objectName in the QML, well0 to well3, and the last
    // argument repeats it. Reordering the rows means changing the lookups further down.
    const QVariantList wells{
        DriveHealthViewCopy::volumeWell(wellRow("Larkspan QA Volume", 250 * GB, StorageLevel::ok, 8), 0),
        DriveHealthViewCopy::volumeWell(wellRow("Scratch", 40 * GB, StorageLevel::low, 6), 1),
        DriveHealthViewCopy::volumeWell(wellRow("Almost Full", 4 * GB, StorageLevel::critical, 1), 2),
        DriveHealthViewCopy::volumeWell(wellRow("Backup Disk", 300 * GB, std::nullopt, 3), 3),
    };
    const QVariantMap drives = DriveHealthViewCopy::drivesCard(
        {DrivesState::Ready{{{DriveID{"a"}, "Larkspan QA Drive", "Internal · PCI-Express · 1.0 TB",
                              SmartStatus::verified, "spoken"},
                             {DriveID{"b"}, "Old Disk", "External · USB · 2.0 TB", SmartStatus::failing, "spoken"}},
                            moment()}},
        moment(120));
    const QVariantMap battery =
        DriveHealthViewCopy::batteryCard({{BatteryCondition::normal, 42, 90, false}, {}, "spoken"});
    const QVariantMap failing = DriveHealthViewCopy::failingCard({DriveID{"b"}, "Old Disk", moment()}, 0);

    // The appearance is forced before the harness is made and released after the harness is gone,
    // since locals are destroyed in reverse order. The QML therefore lives its whole life under
    // one appearance.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ScopedAppearance scoped(appearance);
        QmlHarness harness;
        // The root's empty defaults let the text load by itself; the map after the text supplies
        // the real records under the same names. A failed load ends the test here, because the
        // lookups below need a root item.
        ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health
Rectangle {
    property var wells: []
    property var drives: ({})
    property var battery: ({})
    property var failing: ({})
    anchors.fill: parent
    color: D.Palette.windowBG
    ColumnLayout {
        x: 24; y: 22; width: parent.width - 48
        spacing: 14
        SmartFailingCard { objectName: "failingCard"; card: failing }
        D.Card {
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: wells
                    delegate: VolumeWell { required property var modelData; required property int index; objectName: "well" + index; record: modelData }
                }
            }
        }
        DrivesCard { objectName: "drivesCard"; card: drives }
        BatteryCard { objectName: "batteryCard"; card: battery }
    }
}
)",
                                     {{"wells", wells}, {"drives", drives}, {"battery", battery}, {"failing", failing}},
                                     {760, 1280}))
            << harness.warnings().join('\n').toStdString();
        harness.settle();
        // Looked at again after settling, so that a warning raised later than the load fails the
        // test as well.
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();

        auto* root = qobject_cast<QQuickItem*>(harness.root());
        QQuickItem* unwatched = QmlHarness::findItem(root, "well3");
        ASSERT_TRUE(unwatched);
        EXPECT_TRUE(QmlHarness::findItem(unwatched, "watchThisDisk")->isVisible());
        // The eyebrow is hidden here, not left out: isVisible is called on the item found, so the
        // well has to keep the item and switch its visibility. The same goes for the other parts
        // expected to be invisible.
        EXPECT_FALSE(QmlHarness::findItem(unwatched, "freeSpaceEyebrow")->isVisible());
        QQuickItem* low = QmlHarness::findItem(root, "well1");
        EXPECT_TRUE(QmlHarness::findItem(low, "lowZoneLabel")->isVisible());
        EXPECT_FALSE(QmlHarness::findItem(low, "watchThisDisk")->isVisible());
        EXPECT_FALSE(QmlHarness::findItem(QmlHarness::findItem(root, "well0"), "lowZoneLabel")->isVisible());
        EXPECT_FALSE(QmlHarness::findItem(QmlHarness::findItem(root, "well2"), "wellSparkline")->isVisible()); // one day: no line
        // Eight values because well0's row was made with eight days of sparkline.
        EXPECT_EQ(QmlHarness::findItem(QmlHarness::findItem(root, "well0"), "freeSpaceLine")->property("values").toList().size(), 8);
        // The number and its unit are joined by a no-break space; an ordinary space would fail the
        // comparison.
        EXPECT_EQ(QmlHarness::findItem(QmlHarness::findItem(root, "well0"), "volumeAvailable")->property("text").toString(),
                  "250.0\u00a0GB available");

        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The file name carries the appearance, so the dark picture does not overwrite the light
        // one. The check is that saving works; the pixels are not compared.
        EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/health-components-") + name + u".png"));
    }
}

} // namespace
