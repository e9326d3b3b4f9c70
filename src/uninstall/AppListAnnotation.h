#pragma once

#include "engine/ZiveApp.h"
#include "leftovers/AppIdentity.h"

#include <QList>

#include <optional>

// Completes application rows from their bundles: the last-used date, the
// version and name the bundle gives, the Homebrew cask that installed it and
// the App Store receipt. Reads the file system and may run the brew tool once
// per process: call it off the GUI thread, on the process-wait pool.
namespace AppListAnnotation {

struct Prepared {
    ZiveApp app;
    std::optional<AppLeftovers::AppIdentity> identity; // after reconciliation
    bool operator==(const Prepared&) const = default;
};

ZiveApp annotate(ZiveApp app, const std::optional<AppLeftovers::AppIdentity>& identity);

// Same order as the rows.
QList<Prepared> prepareAll(const QList<ZiveApp>& apps);

} // namespace AppListAnnotation
