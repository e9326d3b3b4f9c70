#pragma once

#include "app/ShellRules.h"
#include "diskmap/services/SpaceMapHeadline.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppState;

// The sidebar: one row per feature in sidebar order with its section and
// badge, the header's engine line, and the footer with the permission
// indicator and the data volume's figures. The volume is measured when the
// sidebar is first shown, whenever the selection changes and when the
// volume is announced as changed; never on a timer.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY badgesChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(QString engineLine READ engineLine NOTIFY headerChanged)
    Q_PROPERTY(bool footerShown READ footerShown NOTIFY footerChanged)
    Q_PROPERTY(bool permissionIndicatorShown READ permissionIndicatorShown NOTIFY footerChanged)
    Q_PROPERTY(bool volumeShown READ volumeShown NOTIFY footerChanged)
    Q_PROPERTY(QString volumeName READ volumeName NOTIFY footerChanged)
    Q_PROPERTY(QString availableLine READ availableLine NOTIFY footerChanged)
    Q_PROPERTY(QString usedLine READ usedLine NOTIFY footerChanged)
    Q_PROPERTY(double capacity READ capacity NOTIFY footerChanged)
    Q_PROPERTY(double available READ available NOTIFY footerChanged)
    Q_PROPERTY(double purgeable READ purgeable NOTIFY footerChanged)
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY footerChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY footerChanged)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY footerChanged)
    Q_PROPERTY(int measureCount READ measureCount NOTIFY footerChanged)
    Q_PROPERTY(QColor filledInk READ filledInk CONSTANT)
    Q_PROPERTY(QString permissionSymbol READ permissionSymbol CONSTANT)

public:
    enum Role {
        FeatureRole = Qt::UserRole + 1,
        TitleRole,
        SymbolRole,
        SectionRole,
        HasBadgeRole,
        BadgeTextRole,
        BadgeSpokenRole,
        BadgeHotRole,
        BadgeFilledRole,
        BadgeInkRole, // "filled" (white), "accent" or "plain"
    };

    explicit SidebarModel(QObject* parent = nullptr);

    // Reads the data volume (the mount table and the file system's
    // figures), on the pool; tests replace it.
    std::function<SpaceMapHeadline()> readVolume;

    AppState* app() const { return m_app; }
    void setApp(AppState* app);
    bool increaseContrast() const { return m_increaseContrast; }
    void setIncreaseContrast(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The badge of a feature, or none.
    std::optional<ShellRules::SidebarBadge> badge(Feature feature) const;

    QString selected() const;
    // The list's selection: an empty name is ignored, the current feature
    // writes nothing.
    Q_INVOKABLE void select(const QString& featureName);
    // The arrow keys: the screen `steps` rows below (above, when negative)
    // the selected one, held at the first and the last.
    Q_INVOKABLE void step(int steps);
    // The permission indicator: to the Dashboard, which lists what is missing.
    Q_INVOKABLE void showPermissions();
    // Reads the volume off the GUI thread; the newest request's answer is
    // shown and counted in measureCount.
    Q_INVOKABLE void measureVolume();

    QString engineLine() const;
    bool footerShown() const;
    bool permissionIndicatorShown() const;
    bool volumeShown() const { return m_volume.capacity >= 1; }
    QString volumeName() const { return ShellRules::volumeName(m_volume.name); }
    QString availableLine() const { return ShellRules::availableLine(m_volume.available, m_volume.purgeable); }
    QString usedLine() const { return ShellRules::usedLine(m_volume.capacity, m_volume.available); }
    double capacity() const { return double(std::max<std::int64_t>(m_volume.capacity, 0)); }
    double available() const { return double(std::max<std::int64_t>(m_volume.available, 0)); }
    double purgeable() const { return double(std::max<std::int64_t>(m_volume.purgeable, 0)); }
    bool pillShown() const { return pill().has_value(); }
    QString pillText() const { return pill() ? pill()->text : QString(); }
    QString pillTone() const { return pill() ? pill()->tone : QString(); }
    int measureCount() const { return m_measureCount; }
    QColor filledInk() const { return QColor(Qt::white); }
    QString permissionSymbol() const { return QStringLiteral("lock.shield"); }
    const SpaceMapHeadline& volume() const { return m_volume; }

Q_SIGNALS:
    void appChanged();
    void badgesChanged();
    void selectionChanged();
    void headerChanged();
    void footerChanged();

private:
    std::optional<ShellRules::Pill> pill() const;
    void refreshBadges();

    QPointer<AppState> m_app;
    QList<QMetaObject::Connection> m_connections;
    bool m_increaseContrast = false;
    SpaceMapHeadline m_volume;
    int m_measureCount = 0;
    quint64 m_measureGeneration = 0;
};
