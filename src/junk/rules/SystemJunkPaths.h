#pragma once

#include <QString>

// The comparable form of a path: two written forms of one location compare
// equal (NFC, case-folded, the data-volume firmlink and the /var, /etc, /tmp
// links mapped). Protection rules compare only this form.
namespace SystemJunkPaths {

QString comparable(const QString& normalizedPath);

// True when `path` equals `folder` or lies below it (plain text comparison).
bool isInside(const QString& path, const QString& folder);

// True when `path` lies below `folder`, not equal to it.
bool isStrictlyInside(const QString& path, const QString& folder);

} // namespace SystemJunkPaths
