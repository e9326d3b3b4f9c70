/*
 * Runs and times the benchmarks' work and sums it up. Contenders are called in turn by
 * `alternate`, whose samples `figuresOf` reduces to a median with its spread; `runProcess` times a
 * child from spawn to exit, and `runMeasured` puts the peak launcher in between to learn its
 * memory. `totalsOf` adds up a tree's disk use through file-level pointers, so two walks must not
 * overlap. A failed `require` ends the whole process after the clean-up registered with
 * `atFailure`, which must therefore be set beforehand.
 */
#include "rounds/Rounds.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace BenchRounds {

Figures figuresOf(std::vector<double> values)
{
    Figures figures;
    if (values.empty())
        return figures;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 3, 4 has middle 2 and gives (2 + 3) / 2
    // = 2.5.
    figures.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    figures.min = values.front();
    figures.max = values.back();
    figures.count = int(values.size());
    return figures;
}

QByteArray shown(const Figures& figures, const char* unit)
{
    char line[160];
    std::snprintf(line, sizeof line, "median %.1f %s (min %.1f, max %.1f, %d rounds)", figures.median, unit,
                  figures.min, figures.max, figures.count);
    return line;
}

void printLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("load average at the %s: %.2f %.2f %.2f on %ld cores\n", when, load[0], load[1], load[2],
                ::sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
}

ProcessRun runProcess(const QString& program, const QStringList& arguments)
{
    ProcessRun run;
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // These pointers lead into the buffers of `words`, which must neither change nor go away
    // before the spawn.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the program; only the copy made on its standard
    // output survives the exec.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed before reading, or the loop below would never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    char buffer[65536];
    // Drained before the wait: a child that fills the pipe would block, and never exit, if we
    // waited first.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    timespec end {};
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    run.milliseconds = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProcessRun runMeasured(const QString& program, const QStringList& arguments)
{
    static int counter = 0;
    const QString peakFile = QStringLiteral("/tmp/larkspan-bench-peak-%1-%2").arg(::getpid()).arg(++counter);
    // The launcher passes the program's exit status on, but its own start and fork are part of the
    // time measured.
    ProcessRun run = runProcess(peakLauncher(), QStringList{peakFile, program} + arguments);
    QFile figure(peakFile);
    if (figure.open(QIODevice::ReadOnly))
        run.peakBytes = figure.readAll().trimmed().toLongLong();
    figure.remove();
    return run;
}

QString self()
{
    return QCoreApplication::applicationFilePath();
}

qint64 ownPeakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives this figure in kB: "VmHWM: 2048 kB" yields 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

std::map<QString, Figures> alternate(const std::vector<Contender>& contenders, int rounds)
{
    // Warm-up: one uncounted run each, so that no contender's first sample pays for cold caches.
    for (const Contender& contender : contenders)
        (void)contender.run();
    std::map<QString, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const Contender& contender : contenders)
            times[contender.name].push_back(contender.run());
    }
    std::map<QString, Figures> figures;
    for (auto& [name, values] : times)
        figures[name] = figuresOf(std::move(values));
    return figures;
}

namespace {
std::function<void()>& failureCleanUp()
{
    static std::function<void()> cleanUp;
    return cleanUp;
}
} // namespace

void atFailure(std::function<void()> cleanUp)
{
    failureCleanUp() = std::move(cleanUp);
}

void require(bool holds, const QString& what)
{
    if (holds)
        return;
    std::printf("CHECK FAILED: %s\n", qPrintable(what));
    std::fflush(stdout);
    if (failureCleanUp())
        failureCleanUp()();
    // Skips destructors and exit handlers, hence the explicit flush and clean-up above.
    std::_Exit(2);
}

namespace {

// nftw passes no context to its callback, so `totalsOf` lends it the totals and inode set here for
// one walk.
TreeTotals* walking = nullptr;
std::set<std::pair<dev_t, ino_t>>* seen = nullptr;

int visit(const char*, const struct stat* st, int type, FTW* where)
{
    // st_blocks counts 512-byte units, whatever the file system's block size.
    const qint64 allocated = qint64(st->st_blocks) * 512;
    if (type == FTW_D || type == FTW_DP || type == FTW_DNR) {
        walking->folderAllocated += allocated;
        if (where->level > 0)
            ++walking->folders;
        else
            walking->rootAllocated = allocated;
        return FTW_CONTINUE;
    }
    ++walking->entries;
    walking->allocatedEach += allocated;
    // A file with several hard links adds its blocks only at the first name met; single-link files
    // skip the set.
    if (st->st_nlink < 2 || seen->insert({st->st_dev, st->st_ino}).second)
        walking->allocatedOnce += allocated;
    return FTW_CONTINUE;
}

} // namespace

TreeTotals totalsOf(const QString& root)
{
    TreeTotals totals;
    std::set<std::pair<dev_t, ino_t>> inodes;
    walking = &totals;
    seen = &inodes;
    ::nftw(QFile::encodeName(root).constData(), visit, 64, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    walking = nullptr;
    seen = nullptr;
    return totals;
}

} // namespace BenchRounds
