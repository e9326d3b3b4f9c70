#pragma once

#include <QString>

// Texts of the cleaning screens that live beside the clean report.
namespace CleanCopy {

// "<bytes> left behind by <n> app" ("apps" unless exactly 1); a negative
// count prints as 0.
QString leftoverLine(double bytes, int apps);

} // namespace CleanCopy
