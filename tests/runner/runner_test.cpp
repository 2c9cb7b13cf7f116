// SPDX-License-Identifier: MIT
// The runner's own promises, with a host shell in place of the program: a run past its deadline
// fails, saying what was waited for, with the program and all it started ended; standard error
// keeps each write apart, by which the Dialogue tables see a diagnostic written in pieces; and the
// program gets the environment that a test asks for, by which the locale tests set theirs.

#include "process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace earnings_test {
namespace {

// Why these tests cannot run here, or empty where they can.
std::string cannot_run() {
#ifdef EARNINGS_TESTS_EMULATED
    return "the tests are cross-compiled: the deadline is an emulator's, the shell the host's";
#else
    return "";
#endif
}

// Why the deadline's test is not worth its wait here, or empty where it is.
std::string deadline_too_long() {
#ifdef EARNINGS_SANITIZED
    return "sanitized, the deadline is a long wait, and the plain builds run the same runner";
#else
    return cannot_run();
#endif
}

// A program that would write just what the built one does, had it not taken two seconds past the
// deadline, in a subshell, which the runner must end too; then it leaves a mark. The subshell's
// standard input is the writing end of a pipe, which reads as ended once it has gone.
TEST(Runner, EndsAProgramPastItsDeadlineAndFails) {
    if (!deadline_too_long().empty())
        GTEST_SKIP() << deadline_too_long();
    std::string dir = testing::TempDir() + "earnings-runner-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string mark = dir + "/mark";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFD, FD_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFD, FD_CLOEXEC), 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run_deadline()).count();
    Invocation how;
    how.in = Stdin::descriptor;
    how.descriptor = ends[1];
    const std::string late = "(sleep \"$1\"; printf '%s\\n' \"$2\"; : >\"$3\")";
    const std::string right = prompts + result_text + "500";
    how.command = {"sh", "-c", late, "sh", std::to_string(seconds + 2), right, mark};
    try {
        run(how);
        ADD_FAILURE() << "the run ended, and did not fail";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()),
                  "the program did not end within " + std::to_string(seconds) + " s");
    }
    close(ends[1]);
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);
    EXPECT_NE(access(mark.c_str(), F_OK), 0) << "the program, or its subshell, went on to the end";
    static_cast<void>(unlink(mark.c_str()));
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// A diagnostic whose line end goes in a write of its own, and then a byte to standard output. Both
// writes are in the pipe before the runner reads it, as it reads standard error only once the
// reader of standard output has left, which it does once that byte is out: an ordinary pipe would
// give them back as one.
TEST(Runner, SeesTwoWritesToStandardErrorAsTwo) {
    if (!cannot_run().empty())
        GTEST_SKIP() << cannot_run();
#ifndef __linux__
    GTEST_SKIP() << "only Linux's pipes keep writes apart, and are made of a set size";
#endif
    const std::string line = diagnostic("hours worked", "not a number");
    const std::string text = line.substr(0, line.size() - 1);
    Invocation how;
    how.out = Stdout::reader_leaves;
    how.room = 1;
    how.command = {"sh", "-c", "printf '%s' \"$1\" >&2; printf '\\n' >&2; printf x", "sh", text};
    const Result r = run(how);
    EXPECT_EQ(r.out, "x");
    EXPECT_EQ(r.err, line);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(r.err_writes);
    EXPECT_EQ(*r.err_writes, (std::vector<std::string>{text, "\n"}));
}

// Were the environment lost, the locale tests would pass whatever the program took its locale from.
TEST(Runner, GivesTheProgramTheEnvironmentAskedFor) {
    Invocation how;
    how.environment = {{"LC_ALL", "xx_XX.UTF-8"}};
    how.command = {"sh", "-c", "printf '%s' \"$LC_ALL\""};
    const Result r = run(how);
    EXPECT_EQ(r.out, "xx_XX.UTF-8");
    EXPECT_EQ(r.status, 0);
}

} // namespace
} // namespace earnings_test
