#include "design/AppearanceSource.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

namespace {

// Renders the gallery of every shared component in both appearances for
// review; a single warning while loading fails it.
TEST(GalleryTest, RendersWithoutWarningsInBothAppearances)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Design/Gallery.qml")), {}, {1180, 1460}))
            << harness.warnings().join('\n').toStdString();
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/design-gallery-") + name + u".png"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace
