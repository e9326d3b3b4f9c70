// Runs one command and writes its peak resident set in bytes to a file:
//   bench_peak_launcher PEAK-FILE PROGRAM [ARGUMENT...]
// The kernel hands a child the high-water mark of the memory it was spawned
// from, so the figure is only the child's own when the process that spawns
// it holds next to nothing: this one allocates nothing and links nothing
// beyond the C library. The exit status is the command's (128 + the signal
// when one ended it).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: bench_peak_launcher PEAK-FILE PROGRAM [ARGUMENT...]\n", stderr);
        return 127;
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 127;
    }
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024);
        std::fclose(out);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}
