#pragma once

#include <QString>
#include <QtGlobal>

// The sentences the Dashboard builds from the engine's memory-pressure word
// and the System Junk amounts. Pure.
namespace DashboardSummary {

// The clause that opens the summary sentence: "Memory pressure is normal",
// "… at a warning level", "… critical", "… was not measured", or the word as
// the engine wrote it.
QString pressureClause(const QString& pressure);

// The one line under the health headline. The total decides first: without
// anything to reclaim the selection is not mentioned.
QString summarySentence(const QString& memoryPressure, double totalBytes, double selectedBytes);

// "of 17.2 GB · Normal".
QString memoryTileDetail(quint64 totalBytes, const QString& pressure);

} // namespace DashboardSummary
