#pragma once

#include <QString>

// The comparable form of a path: two written forms of one location compare
// equal (the data-volume firmlink and the /var, /etc, /tmp links mapped; on
// a host whose names fold, also NFC and case-folded). Protection rules
// compare only this form.
namespace SystemJunkPaths {

// On the running host (HostLayout::current().foldsNames).
QString comparable(const QString& normalizedPath);
// On a host that folds names or one that does not.
QString comparable(const QString& normalizedPath, bool hostFoldsNames);

// Whether the running host takes names differing only in case or Unicode
// normalisation for one name.
bool hostFoldsNames();

// NFC and case-folded: the form the rules' fixed folder names are written in.
QString folded(const QString& text);

// True when `path` equals `folder` or lies below it (plain text comparison).
bool isInside(const QString& path, const QString& folder);

// True when `path` lies below `folder`, not equal to it.
bool isStrictlyInside(const QString& path, const QString& folder);

} // namespace SystemJunkPaths
