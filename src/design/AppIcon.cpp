/*
 * Turns a file path into a small picture and paints it in a Qt Quick item. AppIcon::image asks the
 * icon theme for the file's MIME type first and draws a tile with a symbol when the theme has
 * none. AppIconView loads the picture when its path changes and keeps it, so painting does no file
 * access.
 */
#include "design/AppIcon.h"

#include "design/ColorToken.h"
#include "design/FontTokens.h"
#include "design/SymbolTable.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 64;

// The application test comes before the folder test because an ".app" is a directory. isFile
// guards the executable check, as folders commonly carry that permission too.
QString glyphFor(const QFileInfo& info)
{
    const QString suffix = info.suffix().toLower();
    if (suffix == u"app" || suffix == u"desktop" || suffix == u"appimage" || (info.isFile() && info.isExecutable()))
        return QStringLiteral("app");
    if (info.isDir())
        return QStringLiteral("folder");
    return QStringLiteral("doc");
}

QImage drawnTile(const QFileInfo& info)
{
    FontTokens::loadBundled();
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tile leaves a 4-pixel margin and rounded
    // corners uncovered.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(4, 4, kSide - 8, kSide - 8), 12, 12);
    painter.fillPath(tile, PaletteTokens::resolve(ColorToken::blue, Appearance::light));
    QFont font(SymbolTable::fontFamily());
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, SymbolTable::glyph(glyphFor(info)));
    return image;
}

} // namespace

namespace AppIcon {

std::optional<QImage> image(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // The generic icon is the fallback when the theme lacks the exact type.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull()) {
        // The pixmap may come in another size than asked. Scaling keeps its proportions, so one
        // side can stay under 64.
        const QImage themed = icon.pixmap(kSide, kSide).toImage();
        if (!themed.isNull())
            return themed.size() == QSize(kSide, kSide)
                ? themed
                : themed.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return drawnTile(info);
}

int tintIndex(const QString& key)
{
    quint32 hash = 7;
    // Unsigned arithmetic wraps on long keys, which keeps the result defined and repeatable. "a"
    // gives 7 * 31 + 97 = 314, and 314 % 8 = 2; an empty key gives 7.
    for (const char32_t scalar : key.toUcs4())
        hash = hash * 31u + quint32(scalar);
    return int(hash % 8u);
}

} // namespace AppIcon

AppIconView::AppIconView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(32, 32);
}

void AppIconView::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Loaded before the signal, so handlers see path and picture in step. A path without a file
    // clears the picture, and paint then draws nothing.
    m_image = AppIcon::image(path);
    Q_EMIT pathChanged();
    update();
}

void AppIconView::paint(QPainter* painter)
{
    if (!m_image)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), *m_image);
}
