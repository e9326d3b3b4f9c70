#pragma once

#include "startup/StartupTools.h"

#include <QString>

// The user's crontab, which Startup Items counts but never changes.
namespace StartupCron {

// "/usr/bin/crontab -l" within 5 seconds: its output when it exits with 0,
// else empty text (no crontab, a failure, a time-out, output that is not
// UTF-8). In fixture mode and under unit tests nothing runs and the answer is
// empty. Blocks: call it off the GUI thread.
QString text(const StartupTools::Runner& run = LaunchctlRunner::run);

// The commands of a crontab: lines (cut at every line break) that are not
// blank after blanks and tabs are trimmed and do not begin with "#".
// Environment assignments count like commands.
int count(const QString& crontab);

} // namespace StartupCron
