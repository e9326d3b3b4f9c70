#pragma once

#include "app/shell/Feature.h"
#include "app/shell/ZiveSetupPhase.h"
#include "design/DirectionB.h"
#include "engine/ZiveStatus.h"
#include "health/StorageHealthStore.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// The decisions of the main window's shell views, as pure functions: what
// the sidebar's badges read and say, its header and footer lines, the
// window's subtitle, what the engine setup screen may show, the onboarding's
// colours and the permission rows.
namespace ShellRules {

// ---- Sidebar badges ----

struct SidebarBadge {
    struct Apps {
        int count = 0;
        bool operator==(const Apps&) const = default;
    };
    struct Reclaimable {
        double bytes = 0;
        bool operator==(const Reclaimable&) const = default;
    };
    struct Attention {
        QString text;
        bool operator==(const Attention&) const = default;
    };
    std::variant<Apps, Reclaimable, Attention> reading;
    bool hot = false;
    std::optional<QString> speech;

    bool operator==(const SidebarBadge&) const = default;

    // None unless there is something to reclaim.
    static std::optional<SidebarBadge> reclaimable(double bytes, std::optional<QString> speech = std::nullopt);
    // None below one application.
    static std::optional<SidebarBadge> apps(int count, bool hot);
    // None for an empty text; always hot.
    static std::optional<SidebarBadge> attention(const QString& text);

    // What the badge shows.
    QString text() const;
    // What assistive technologies read.
    QString spokenValue() const;
    // Filled (brand fill, white text) when hot, unless Increase Contrast is on.
    bool filled(bool increaseContrast) const { return hot && !increaseContrast; }
};

// Uninstall's badge: the listed applications, hot for leftovers.
std::optional<SidebarBadge> uninstallBadge(int appCount, bool leftoversMode);
// Drive Health's badge from the watched volumes only.
std::optional<SidebarBadge> driveHealthBadge(const QList<VolumeRow>& volumes);

// ---- Sidebar header and footer ----

// "Cleanup engine", with the version when it is present and does not name
// the engine.
QString engineLine(const std::optional<QString>& version);
bool footerShown(bool needsPermissionsAttention, std::int64_t capacity, bool hasBootDisk);
// The sidebar's volume: its label, "Startup disk" when it has none.
QString volumeName(const QString& measured);
// "<percent>% used of <capacity>".
QString usedLine(std::int64_t capacity, std::int64_t available);
// The free-space line, negatives taken as 0.
QString availableLine(std::int64_t available, std::int64_t purgeable);

struct Pill {
    QString text;
    QString tone; // "ok" or "warn"
    bool operator==(const Pill&) const = default;
};
// The boot disk's SMART status as a pill; none for an empty status.
std::optional<Pill> smartPill(const QString& status);

// ---- Window ----

// The window subtitle: the Dashboard shows the machine from the latest Live
// Status sample when it names the hardware model; every other screen its
// own subtitle.
QString subtitle(Feature feature, const std::optional<ZiveStatus>& sample);

// ---- Engine setup screen ----

// The live line to show (withheld when it names the engine, which goes to
// standard error), or nothing.
std::optional<QString> shownLiveLine(const ZiveSetupPhase& phase);
// The failure banner's text, or nothing when the phase has not failed.
std::optional<QString> shownFailureMessage(const ZiveSetupPhase& phase);

// ---- Onboarding ----

struct StepBadgeColors {
    QColor digit;
    QColor top;    // gradient from top…
    QColor bottom; // …to bottom; equal for a solid fill
    bool operator==(const StepBadgeColors&) const = default;
};
StepBadgeColors stepBadgeColors(bool dark, bool increaseContrast);
// The brand glow: off under Reduce Transparency or Increase Contrast.
bool brandGlows(bool reduceTransparency, bool increaseContrast);
QColor welcomePanelColor(); // #2A1238
QColor welcomeTextColor();  // #FFF6EC
QColor glowColor();         // #FF7A4D

// ---- Permissions callout ----

enum class PermissionRow { fullDiskAccess, downloadsDesktop };
QList<PermissionRow> permissionRows(bool fullDiskAccessDenied, bool hasDownloadsDesktopAccess);

} // namespace ShellRules
