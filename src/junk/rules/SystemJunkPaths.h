#pragma once

#include <QString>
#include <QStringList>

// The comparable form of a path: two written forms of one location compare
// equal (the data-volume firmlink and the /var, /etc, /tmp links mapped; on
// a host whose names fold, also NFC and case-folded). Protection rules
// compare only this form.
namespace SystemJunkPaths {

// On the running host (HostLayout::current()->foldsNames).
QString comparable(const QString& normalizedPath);
// On a host that folds names or one that does not.
QString comparable(const QString& normalizedPath, bool hostFoldsNames);

// Whether the running host takes names differing only in case or Unicode
// normalisation for one name.
bool hostFoldsNames();

// NFC and case-folded: the form the rules' fixed folder names are written in.
QString folded(const QString& text);

// The form the fixed lists are compared in. On a host whose names fold, the
// comparable form already is that form; elsewhere the text is folded for the
// comparison with a list alone, so "Documents" matches "documents" while the
// home and its owner are still compared exactly.
QString listForm(const QString& comparableText, bool hostFoldsNames);

// True when `path` equals `folder` or lies below it (plain text comparison).
bool isInside(const QString& path, const QString& folder);

// True when `path` lies below `folder`, not equal to it.
bool isStrictlyInside(const QString& path, const QString& folder);

// The last component of a path, trailing slashes dropped.
QString lastComponent(const QString& path);

// True when the text contains any of the needles.
bool containsAny(const QString& text, const QStringList& needles);

} // namespace SystemJunkPaths
