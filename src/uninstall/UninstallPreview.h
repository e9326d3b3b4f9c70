#pragma once

#include "leftovers/AppIdentity.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// What removing one application would take with it: one row per file or
// folder, with its size, category, tick and lock. The Uninstall store builds
// it from the leftover finder's items and the engine's dry run; the detail
// pane shows it grouped by category.
struct UninstallPreview {
    struct Leftover {
        QString path; // as found, not normalised
        double bytes = 0;
        QString category;
        AppLeftovers::LeftoverConfidence confidence = AppLeftovers::LeftoverConfidence::high;
        bool isPersonal = false;
        bool isSelected = false;
        bool isLocked = false;
        std::optional<QString> lockReason;
        bool isApplication = false;
        QString bundleID;

        bool operator==(const Leftover&) const = default;

        // The path with the home folder written "~" (the fixture home in
        // fixture mode); only the home itself or a path below it is shortened.
        QString displayPath() const;
        QString displayPath(const QString& home) const;
    };

    struct Group {
        QString name;     // the category
        double bytes = 0; // every leftover of the category, ticked or not
        QList<Leftover> items;
        bool operator==(const Group&) const = default;
    };

    QString appPath;
    QList<Leftover> leftovers;

    bool operator==(const UninstallPreview&) const = default;

    // By category in code-point order of the composed text (capitals before
    // small letters); within a category, largest first.
    QList<Group> groups() const;
    // Distinct categories.
    int locationCount() const;

    // Largest first, ties in their previous order.
    static void sortBySize(QList<Leftover>& leftovers);
};

size_t qHash(const UninstallPreview::Leftover& leftover, size_t seed = 0);
