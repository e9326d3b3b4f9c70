/*
 * Gives the benchmarks their build-time paths, each a macro that must expand to a string literal.
 */
#include "rounds/Rounds.h"

namespace BenchRounds {

QString sourceDir() { return QStringLiteral(LARKSPAN_SOURCE_DIR); }

QString binaryDir() { return QStringLiteral(LARKSPAN_BINARY_DIR); }

QString program() { return QStringLiteral(LARKSPAN_PROGRAM); }

QString peakLauncher() { return QStringLiteral(LARKSPAN_BENCH_PEAK_LAUNCHER); }

} // namespace BenchRounds
