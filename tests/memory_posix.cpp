// SPDX-License-Identifier: MIT
// The memory test's runs on POSIX systems: the program runs under earnings_peak, which reports its
// peak resident memory.

#include "memory.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace earnings_test {
namespace {

// Writes all of `text`, or fails the test.
void send(int fd, const char *text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0) << "writing to the program: " << std::strerror(errno);
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

void run_streamed(const std::string &head, char fill, std::size_t count, const std::string &tail,
                  Streamed &result) {
    int in[2], report[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(report), 0);
    for (const int fd : {in[0], in[1], report[0], report[1]})
        ASSERT_EQ(fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // earnings_peak, and the program that it runs, each through the emulator if there is one.
    std::vector<std::string> command = target_command({EARNINGS_PROGRAM});
    command.insert(command.begin(), EARNINGS_PEAK);
    command = target_command(command);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (dup2(in[0], 0) < 0 || dup2(fileno(out), 1) < 0 || dup2(report[1], 3) < 0)
            _exit(127);
        exec_command(command);
        _exit(127);
    }
    close(in[0]);
    close(report[1]);

    // A program that stops reading early must fail the test, not end the test runner.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    send(in[1], head.data(), head.size());
    const std::string block(65536, fill);
    for (std::size_t left = count; left > 0 && !testing::Test::HasFatalFailure();) {
        const std::size_t n = std::min(left, block.size());
        send(in[1], block.data(), n);
        left -= n;
    }
    if (!testing::Test::HasFatalFailure())
        send(in[1], tail.data(), tail.size());
    close(in[1]);
    std::signal(SIGPIPE, previous);

    char text[64] = {};
    const ssize_t n = read(report[0], text, sizeof text - 1);
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = exit_status(status);
    if (n > 0)
        result.peak_kib = std::strtol(text, nullptr, 10);
    result.out = contents(out);
    std::fclose(out);
}

} // namespace earnings_test
