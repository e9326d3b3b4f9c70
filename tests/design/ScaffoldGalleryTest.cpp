#include "design/AppearanceSource.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

namespace {

// Renders the scaffold, busy panel, charts and check boxes in both
// appearances for review; a single warning while loading fails it.
TEST(ScaffoldGalleryTest, RendersWithoutWarningsInBothAppearances)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Design/ScaffoldGallery.qml")), {}, {1180, 1640}))
            << harness.warnings().join('\n').toStdString();
        harness.settle(300); // the busy layers have faded in
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/design-scaffold-gallery-") + name + u".png"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace
