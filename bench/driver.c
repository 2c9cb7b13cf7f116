// SPDX-License-Identifier: MIT
/*
 * Runs a command RUNS times, each time with standard input read from the start of INPUT and
 * standard output thrown away, and prints one line a run. Stops at the first run that does not
 * exit with status 0.
 *
 *     driver [-m] RUNS INPUT COMMAND [ARGUMENT...]
 *         wall-time-ns cpu-time-ns [peak-memory-KiB]
 *
 * The wall time runs from just before the fork to the end of wait4; the CPU time, user plus
 * system, is the child's own, from wait4's rusage, so no shell's start-up has to be taken off.
 *
 * With -m the child is also stopped on its way out, to read its peak memory, VmHWM, from /proc.
 * wait4's ru_maxrss would be simpler, but it also counts the pages the child had from the parent
 * before exec, and the kernel keeps it from per-CPU counters that may lag by a hundred KiB or so.
 * The stops at exec and at exit add some tens of microseconds to the times.
 *
 * The driver is linked statically and allocates nothing, since the child's exec has to tear down
 * whatever the driver had mapped at the fork, on the child's CPU time.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void say(const char *line, int length) { (void)!write(2, line, (size_t)length); }

static _Noreturn void fail(const char *what) {
    char line[256];
    int length = snprintf(line, sizeof line, "driver: %s: %s\n", what, strerror(errno));
    say(line, length);
    exit(1);
}

static long long nanoseconds(struct timespec t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

static long long cpu_nanoseconds(const struct rusage *usage) {
    return (usage->ru_utime.tv_sec + usage->ru_stime.tv_sec) * 1000000000LL +
           (usage->ru_utime.tv_usec + usage->ru_stime.tv_usec) * 1000LL;
}

// VmHWM of a stopped child, in KiB.
static long peak_memory(pid_t child) {
    char path[64], status[4096];
    snprintf(path, sizeof path, "/proc/%d/status", (int)child);
    int file = open(path, O_RDONLY);
    if (file < 0)
        fail(path);
    ssize_t length = read(file, status, sizeof status - 1);
    if (length < 0)
        fail(path);
    close(file);
    status[length] = '\0';
    const char *field = strstr(status, "\nVmHWM:");
    if (field == NULL) {
        errno = ENOENT;
        fail("VmHWM");
    }
    return strtol(field + strlen("\nVmHWM:"), NULL, 10);
}

static void print(const char *line, int length) {
    if (write(1, line, (size_t)length) != length)
        fail("write");
}

int main(int argc, char **argv) {
    int memory = argc > 1 && strcmp(argv[1], "-m") == 0;
    char **args = argv + 1 + memory;
    int count = argc - 1 - memory;
    char *end = NULL;
    long runs = count >= 3 ? strtol(args[0], &end, 10) : 0;
    if (count < 3 || *end != '\0' || runs < 1) {
        static const char usage[] = "usage: driver [-m] RUNS INPUT COMMAND [ARGUMENT...]\n";
        say(usage, sizeof usage - 1);
        return 2;
    }
    const char *input_name = args[1];
    char **command = args + 2;
    int input = open(input_name, O_RDONLY);
    if (input < 0)
        fail(input_name);
    int output = open("/dev/null", O_WRONLY);
    if (output < 0)
        fail("/dev/null");

    for (long run = 0; run < runs; run++) {
        // The child shares this open file, and with it the offset the last run left.
        if (lseek(input, 0, SEEK_SET) < 0)
            fail(input_name);
        struct timespec start, stop;
        clock_gettime(CLOCK_MONOTONIC, &start);
        pid_t child = fork();
        if (child < 0)
            fail("fork");
        if (child == 0) {
            if (dup2(input, 0) < 0 || dup2(output, 1) < 0)
                fail("dup2");
            close(input);
            close(output);
            // The child stops with SIGTRAP once exec has succeeded.
            if (memory && ptrace(PTRACE_TRACEME, 0, NULL, NULL) < 0)
                fail("ptrace");
            execvp(command[0], command);
            fail(command[0]);
        }

        int status;
        struct rusage usage;
        long peak = 0;
        if (wait4(child, &status, 0, &usage) < 0)
            fail("wait4");
        if (memory && WIFSTOPPED(status)) {
            if (ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)PTRACE_O_TRACEEXIT) < 0 ||
                ptrace(PTRACE_CONT, child, NULL, NULL) < 0)
                fail("ptrace");
            // Signals that stop the child on the way are passed on; the exit stop comes last.
            for (;;) {
                if (wait4(child, &status, 0, &usage) < 0)
                    fail("wait4");
                if (!WIFSTOPPED(status))
                    break;
                int signal = 0;
                if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8))
                    peak = peak_memory(child);
                else
                    signal = WSTOPSIG(status);
                if (ptrace(PTRACE_CONT, child, NULL, (void *)(long)signal) < 0)
                    fail("ptrace");
            }
        }
        clock_gettime(CLOCK_MONOTONIC, &stop);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            char line[256];
            int length = snprintf(line, sizeof line, "driver: %s: exit status %d, signal %d\n",
                                  command[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                                  WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            say(line, length);
            return 1;
        }

        char line[96];
        long long wall = nanoseconds(stop) - nanoseconds(start), cpu = cpu_nanoseconds(&usage);
        int length = memory ? snprintf(line, sizeof line, "%lld %lld %ld\n", wall, cpu, peak)
                            : snprintf(line, sizeof line, "%lld %lld\n", wall, cpu);
        print(line, length);
    }
    return 0;
}
