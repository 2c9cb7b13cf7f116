// SPDX-License-Identifier: MIT
// earnings_peak PROGRAM [ARG...]: runs PROGRAM, a path or a name to look up on the PATH, with this
// process's standard streams, writes its peak resident memory in KiB to descriptor 3, and exits
// with its status. The runner starts it natively only: under an emulator the peak would be the
// emulator's, with the program in it.
//
// A process's peak counts the pages of the process that forked it, as they stood at the fork:
// started straight from a test runner of several megabytes, a program would report the runner's
// size rather than its own. This helper is small, so what it reports is the program's.

#include <cerrno>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2)
        return 127;
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 127;
#ifdef __APPLE__
    const long kib = usage.ru_maxrss / 1024; // bytes there, KiB elsewhere
#else
    const long kib = usage.ru_maxrss;
#endif
    if (dprintf(3, "%ld\n", kib) < 0)
        return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
