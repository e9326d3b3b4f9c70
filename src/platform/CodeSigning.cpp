/*
 * Answers signing queries with fixed results for unsigned code; only canOpen looks at the disk,
 * where a dangling link counts as missing.
 */
#include "platform/CodeSigning.h"

#include <QFileInfo>

namespace CodeSigning {

bool canOpen(const QString& path) { return QFileInfo::exists(path); }

int checkValidity(const QString&) { return statusUnsigned; }

std::optional<int> checkRequirement(const QString&, const QString&) { return statusUnsigned; }

std::optional<SigningInformation> signingInformation(const QString&) { return std::nullopt; }

} // namespace CodeSigning
