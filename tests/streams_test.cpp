// SPDX-License-Identifier: MIT
// Streams and failures, as the manual's DIAGNOSTICS has them: a read or a write that fails is an
// error with the system's reason, wherever it falls, a reader that has gone away ends the program
// by SIGPIPE, and each question, the result and each diagnostic go out in one write.

#include "dialogue.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace earnings_test {
namespace {

// A read that fails is an error wherever it falls: before an answer, inside it, or where the
// byte that would end it should be; never a short answer taken as whole. Standard input here is a
// non-blocking pipe that holds the input and stays open, so the read after it fails with EAGAIN.
// An answer already ended by a blank stands.
TEST(ReadError, EndsTheDialogueWhereverItFalls) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' C runtime has no non-blocking pipes";
#endif
    const struct {
        const char *input;
        std::string out;
        int status;
    } cases[] = {
        {"", first_prompt, 1},     {" \n", first_prompt, 1},
        {"4", first_prompt, 1},    {"-", first_prompt, 1},
        {"4.", first_prompt, 1},   {"4e", first_prompt, 1},
        {"4e-1", first_prompt, 1}, {"40 ", prompts, 1},
        {"40 12", prompts, 1},     {"40 12 ", prompts + result_text + "480" + line_end, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        Invocation how{c.input};
        how.in = Stdin::stalled;
        const Result r = run(how);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.status == 0 ? "" : diagnostic("read error", std::strerror(EAGAIN)));
        EXPECT_EQ(r.status, c.status);
    }
}

struct StreamCase {
    const char *name;
    std::string input;
    Stdin in;
    Stdout out;
    std::size_t room;  // for Stdout::limited
    std::string shown; // standard output, where it is a file
    std::string err;
    int status;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class BrokenStream : public testing::TestWithParam<StreamCase> {};

// A stream that cannot be used is an error with the system's reason, never a success; a reader
// that has gone away ends the program by SIGPIPE, as it ends any filter.
TEST_P(BrokenStream, IsAnErrorWithTheSystemsReason) {
    const StreamCase &c = GetParam();
#ifdef _WIN32
    if (c.out == Stdout::full || c.out == Stdout::limited)
        GTEST_SKIP() << "Windows has no /dev/full, nor a limit on the size of a file";
    // Started with no handle for a stream, a program is given one by wine: its own standard
    // stream, which it may wait on. On Windows these rows are the only test of the program's
    // invalid parameter handler (CONTRIBUTING.md, "Windows", says how to run them there).
    if ((c.in == Stdin::closed || c.out == Stdout::closed) && under_wine())
        GTEST_SKIP() << "a program started with no standard handle may be given one";
#else
    if (c.out == Stdout::full && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full";
#endif
    Invocation how{c.input, c.in, c.out};
    how.room = c.room;
    const Result r = run(how);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    if (c.out == Stdout::captured || c.out == Stdout::limited) {
        EXPECT_EQ(r.out, c.shown);
    }
}

const std::string no_space = diagnostic("write error", std::strerror(ENOSPC));
const std::string too_large = diagnostic("write error", std::strerror(EFBIG));

#ifdef _WIN32
// Windows has no SIGPIPE: the write fails, and is a write error like any other.
const std::string reader_gone = diagnostic("write error", std::strerror(EINVAL));
constexpr int reader_gone_status = 1;
// A directory's handle reads as a call the runtime cannot make.
const std::string unreadable = diagnostic("read error", std::strerror(EINVAL));
#else
const std::string reader_gone;
constexpr int reader_gone_status = 128 + SIGPIPE;
const std::string unreadable = diagnostic("read error", std::strerror(EISDIR));
#endif

// A prompt that cannot be written is reported before anything the answers would have caused.
const StreamCase broken_streams[] = {
    {"StdoutFull", "40\n12.5\n", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutFullAndNoAnswer", "", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutFullAndNotANumber", "forty\n", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutClosed", "40\n12.5\n", Stdin::file, Stdout::closed, 0, "",
     diagnostic("write error", std::strerror(EBADF)), 1},
    {"StdoutFullAtSecondPrompt", "40\n", Stdin::file, Stdout::limited, first_prompt.size(),
     first_prompt, too_large, 1},
    {"StdoutFullAtSecondPromptAndProductTooLarge", "1e200 1e200\n", Stdin::file, Stdout::limited,
     first_prompt.size(), first_prompt, too_large, 1},
    {"StdoutFullAtResult", "40\n12.5\n", Stdin::file, Stdout::limited, prompts.size(), prompts,
     too_large, 1},
    {"StdoutReaderGone", "40\n12.5\n", Stdin::file, Stdout::reader_closed, 0, "", reader_gone,
     reader_gone_status},
    {"StdinUnreadable", "", Stdin::directory, Stdout::captured, 0, first_prompt, unreadable, 1},
    {"StdinClosed", "", Stdin::closed, Stdout::captured, 0, first_prompt,
     diagnostic("read error", std::strerror(EBADF)), 1},
};
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStream, testing::ValuesIn(broken_streams),
                         case_name<StreamCase>);

// So it does where standard input is a pipe, which the program cannot give back what it read
// ahead: the seek that tries fails with an error of its own, after the write and before the
// signal, and it is the write's error that tells the pipe broken.
TEST(ReaderGone, EndsTheRunBySigpipeThoughStandardInputIsAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGPIPE";
#else
    const struct {
        const char *name;
        const char *input;
        bool err_reader_closed;
        Stdout out;
        std::size_t room; // for Stdout::reader_leaves
    } cases[] = {
        {"standard error's, at the diagnostic", "forty 12.5\n", true, Stdout::captured, 0},
        {"standard output's, at the second question", "40 12.5\n", false, Stdout::reader_leaves,
         first_prompt.size()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("the reader of ") + c.name);
#ifndef __linux__
        if (c.out == Stdout::reader_leaves) // a pipe of a set size needs Linux's F_SETPIPE_SZ
            continue;
#endif
        const int fd = filled_pipe(c.input);
        ASSERT_GE(fd, 0);
        Invocation how;
        how.in = Stdin::descriptor;
        how.descriptor = fd;
        how.err_reader_closed = c.err_reader_closed;
        how.out = c.out;
        how.room = c.room;
        const Result r = run(how);
        close_descriptor(fd);
        EXPECT_EQ(r.out, first_prompt);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 128 + SIGPIPE);
    }
#endif
}

// Each question and the result line go out in one write each, as each diagnostic does (the
// Dialogue tables check those), so that a failure shows where it happens and runs that share
// standard output do not cut into each other's lines.
TEST(Writes, EachQuestionAndTheResultAreOneWriteEach) {
    Invocation how{"40 12.5\n"};
    how.out = Stdout::packets;
    const Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(r.status, 0);
    if (!r.out_writes)
        GTEST_SKIP() << "this system's pipes do not keep writes apart";
    EXPECT_EQ(*r.out_writes, (std::vector<std::string>{first_prompt, second_prompt,
                                                       result_text + "500" + line_end}));
}

} // namespace
} // namespace earnings_test
