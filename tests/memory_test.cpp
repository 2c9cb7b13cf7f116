// SPDX-License-Identifier: MIT
// An answer of any length is read in constant memory: with an answer of 64 MiB streamed through a
// pipe, the program's peak memory is a short run's, give or take a few pages.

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

struct Streamed {
    std::string out;
    int status = -1;
    long peak_kib = -1;
};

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

// Runs the program under earnings_peak, with standard input a pipe that this process fills, as
// the program reads, with `head`, then `count` copies of `fill`, then `tail`. The input is made as
// it is sent, so that this process stays as small as the short runs it is compared with.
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

// What a 64 MiB answer may cost over a short one: the pages of the input block it fills, and
// some noise; a copy of the answer would be 64 MiB.
constexpr long allowance_kib = 512;
constexpr std::size_t answer_size = std::size_t{64} << 20;

TEST(Memory, AnAnswerOf64MiBTakesNoMoreThanAShortOne) {
    Streamed shortest;
    ASSERT_NO_FATAL_FAILURE(run_streamed("40 12.5\n", ' ', 0, "", shortest));
    ASSERT_EQ(shortest.out, prompts + result_text + "500\n");
    ASSERT_EQ(shortest.status, 0);
    ASSERT_GT(shortest.peak_kib, 0);

    const struct {
        const char *name;
        std::string head;
        char fill;
        std::string tail;
        std::string amount;
    } cases[] = {
        {"blanks before the answer", "", ' ', "40 12.5\n", "500"},
        {"digits", "1", '0', "e-67108864 12.5\n", "12.5"},
        {"digits after the point", "40.", '0', "1 12.5\n", "500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Streamed r;
        ASSERT_NO_FATAL_FAILURE(run_streamed(c.head, c.fill, answer_size, c.tail, r));
        EXPECT_EQ(r.out, prompts + result_text + c.amount + "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_LE(r.peak_kib, shortest.peak_kib + allowance_kib)
            << "a short run peaks at " << shortest.peak_kib << " KiB";
    }
}

} // namespace
} // namespace earnings_test
