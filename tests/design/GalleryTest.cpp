#include "design/AppearanceSource.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Renders the gallery of every shared component in both appearances for
// review; a single warning while loading fails it.
TEST(GalleryTest, RendersWithoutWarningsInBothAppearances)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/Design/Gallery.qml")), {}, {1180, 1560}))
            << harness.warnings().join('\n').toStdString();
        // The pointer rests on one list row, so its hover tint shows too.
        auto* row = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("galleryRow")));
        ASSERT_TRUE(row);
        QTest::mouseMove(harness.window(), QPoint(1, 1));
        QTest::mouseMove(harness.window(), row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
        harness.settle(30);
        EXPECT_TRUE(row->property("hovering").toBool());
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/design-gallery-") + name + u".png"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace
