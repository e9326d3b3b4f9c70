#pragma once

#include <QString>
#include <QStringList>

// The move confirmation the store offers the screen.
struct DuplicatesSheet {
    QString title;
    QString subtitle;
    QStringList lines; // one sentence each
    QStringList paths; // the paths to be moved
    bool showsPaths = false; // the path list is expanded
    bool operator==(const DuplicatesSheet&) const = default;
};
