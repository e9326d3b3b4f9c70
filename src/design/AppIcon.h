#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The icon of an application (or any file) for rows and details.
namespace AppIcon {

// Nothing when no file exists at the path (links followed); otherwise the
// desktop icon theme's icon for the file's type at 64 by 64, or, where the
// theme has none, a drawn tile with a glyph for folders, applications or
// documents.
std::optional<QImage> image(const QString& path);

// The index into the eight series colours of a placeholder tile for a key (a
// bundle identifier): the same key always gets the same colour, an empty
// key the eighth.
int tintIndex(const QString& key);

} // namespace AppIcon

// Draws AppIcon::image(path) scaled into the item; nothing for a missing file.
class AppIconView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool found READ found NOTIFY pathChanged)

public:
    explicit AppIconView(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool found() const { return m_image.has_value(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void pathChanged();

private:
    QString m_path;
    std::optional<QImage> m_image;
};
