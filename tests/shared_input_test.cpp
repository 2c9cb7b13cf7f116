// SPDX-License-Identifier: MIT
// Shared input, as the manual's DESCRIPTION has it: what a run leaves of a regular file is the
// next reader's, from just after the last byte it took, whether the run earned or failed, also
// when the reader of its output or of its errors has gone; a pipe gives nothing back, and is read
// byte for byte as a file is.

#include "dialogue.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace earnings_test {
namespace {

using SharedFile = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

// A file whose offset two or more runs share, as `{ earnings; earnings; } <file` does.
class InputFile {
  public:
    explicit InputFile(const std::string &input) {
        if (file_ == nullptr || !put(fileno(file_.get()), input) ||
            seek(fileno(file_.get()), 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot write a shared input file");
    }
    Invocation how() const {
        Invocation how;
        how.in = Stdin::descriptor;
        how.descriptor = fileno(file_.get());
        return how;
    }
    std::int64_t offset() const { return seek(fileno(file_.get()), 0, SEEK_CUR); }

  private:
    SharedFile file_{std::tmpfile(), std::fclose};
};

// What a run leaves of a regular file is the next reader's: two runs on one file take two answers
// each, as `{ earnings; earnings; } <file` does, a run that fails leaves what it did not take, and
// the byte that ends an answer is left too. The offset counts the file's bytes, CRs among them.
TEST(SharedInput, TheNextRunOnTheFileTakesTheNextAnswers) {
    for (const std::string lf : {"\n", "\r\n"}) {
        SCOPED_TRACE(lf == "\n" ? "LF line ends" : "CR LF line ends");
        const InputFile file("40" + lf + "12.5 30" + lf + "10" + lf + "1e400 2 3" + lf);
        const Invocation how = file.how();
        EXPECT_EQ(run(how).out, prompts + result_text + "500" + line_end);
        EXPECT_EQ(file.offset(), 6 + lf.size()) << "not just after \"12.5\"";
        EXPECT_EQ(run(how).out, prompts + result_text + "300" + line_end);
        EXPECT_EQ(run(how).err, diagnostic("hours worked", "out of range"));
        EXPECT_EQ(run(how).out, prompts + result_text + "6" + line_end);
        const Result last = run(how);
        EXPECT_EQ(last.err, diagnostic("hours worked", "no answer"));
        EXPECT_EQ(last.status, 1);
    }
}

// An offset past 4 GiB is given back as exactly as any other. The file is sparse where the system
// makes it so: the 4 GiB before the answers are never read.
TEST(SharedInput, IsGivenBackPastFourGiB) {
    const SharedFile file(std::tmpfile(), std::fclose);
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file.get());
    constexpr std::int64_t start = (std::int64_t{1} << 32) + 3;
    if (seek(fd, start, SEEK_SET) != start)
        GTEST_SKIP() << "no 64-bit file offsets here";
    ASSERT_TRUE(put(fd, "40 12.5\r\n30 10\r\n"));
    ASSERT_EQ(seek(fd, start, SEEK_SET), start);

    Invocation how;
    how.in = Stdin::descriptor;
    how.descriptor = fd;
    EXPECT_EQ(run(how).out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(seek(fd, 0, SEEK_CUR), start + 7);
    EXPECT_EQ(run(how).out, prompts + result_text + "300" + line_end);
}

// Megabytes of blanks before the answers, and a hundred kilobytes between them and the next
// ones, so that a run reads many blocks, stops inside one, and leaves the file well before its end.
const std::string far_in = blanks(3 * 1024 * 1024 + 5);
const std::string far_input = far_in + "40 12.5" + blanks(100'000) + "3 4\n";
const auto after_40 = static_cast<std::int64_t>(far_in.size() + 2);
const auto after_12_5 = static_cast<std::int64_t>(far_in.size() + 7);

TEST(SharedInput, IsLeftJustAfterTheLastAnswerWhenItTookManyBlocks) {
    const InputFile file(far_input);
    EXPECT_EQ(run(file.how()).out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(file.offset(), after_12_5);
    EXPECT_EQ(run(file.how()).out, prompts + result_text + "12" + line_end);
}

// A failed run leaves the rest of the file from the answer it could not take: the offending bytes
// of one that is not a number, even the one byte that ends the file, or the rest of the line of
// one out of range. The same holds after a write error.
TEST(SharedInput, IsLeftWhereAFailedRunStopped) {
    const struct {
        const char *name;
        std::string input;
        Stdout out;
        std::size_t room;
        std::int64_t offset;
    } cases[] = {
        {"NotANumber", far_in + "40 12.5x 3 4\n", Stdout::captured, 0, after_12_5},
        {"NotANumberByTheLastByte", "40 12.5x", Stdout::captured, 0, 7},
        {"OutOfRange", far_in + "40 1e400 3 4\n", Stdout::captured, 0, after_40 + 6},
        {"WriteErrorAtTheResult", far_input, Stdout::limited, prompts.size(), after_12_5},
        {"WriteErrorAtTheSecondPrompt", far_input, Stdout::limited, first_prompt.size(), after_40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.out == Stdout::limited) // Windows has no file size limits
            continue;
#endif
        const InputFile file(c.input);
        Invocation how = file.how();
        how.out = c.out;
        how.room = c.room;
        EXPECT_EQ(run(how).status, 1);
        EXPECT_EQ(file.offset(), c.offset);
    }
}

// A run whose reader leaves, at the second prompt or at the result, gives back what it read
// ahead before it ends: by SIGPIPE, or with a write error where SIGPIPE was ignored or blocked,
// and gives it back once, though its way out passes two places that do. The pipe is
// full once the program has written what comes before, and its reader leaves then, so the next
// write fails whether it had started or not.
TEST(SharedInput, IsGivenBackWhenTheReaderOfTheOutputLeaves) {
#ifndef __linux__
    GTEST_SKIP() << "a pipe of a set size needs Linux's F_SETPIPE_SZ";
#else
    const struct {
        const char *name;
        std::size_t room; // what the program writes before the write that fails
        std::int64_t offset;
        const char *next; // what the next run on the file earns
    } places[] = {
        {"AtTheSecondPrompt", first_prompt.size(), after_40, "37.5"},
        {"AtTheResult", prompts.size(), after_12_5, "12"},
    };
    for (const auto &place : places)
        for (const Sigpipe sigpipe :
             {Sigpipe::default_action, Sigpipe::ignored, Sigpipe::blocked}) {
            SCOPED_TRACE(std::string(place.name) + ", SIGPIPE " +
                         (sigpipe == Sigpipe::default_action ? "as from a shell"
                          : sigpipe == Sigpipe::ignored      ? "ignored"
                                                             : "blocked"));
            const bool ends_run = sigpipe == Sigpipe::default_action;
            const InputFile file(far_input);
            Invocation how = file.how();
            how.out = Stdout::reader_leaves;
            how.room = place.room;
            how.sigpipe = sigpipe;
            const Result r = run(how);
            EXPECT_EQ(r.out, prompts.substr(0, place.room)) << "the pipe was not filled";
            EXPECT_EQ(r.err, ends_run ? "" : diagnostic("write error", std::strerror(EPIPE)));
            EXPECT_EQ(r.status, ends_run ? 128 + SIGPIPE : 1);
            EXPECT_EQ(file.offset(), place.offset);
            EXPECT_EQ(run(file.how()).out, prompts + result_text + place.next + line_end);
        }
#endif
}

// The same holds when it is the diagnostic that meets a pipe whose reader has gone, whichever
// answer fails: the program ignores SIGPIPE from its start, and raises it only once the input is
// given back.
TEST(SharedInput, IsGivenBackOnceWhenTheReaderOfStandardErrorHasGone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGPIPE";
#else
    const struct {
        const char *name;
        std::string input;
        std::string out;
        std::int64_t offset;
    } failures[] = {
        {"the first answer", far_in + "40x 12.5" + blanks(100'000) + "3 4\n", first_prompt,
         after_40},
        {"the second answer", far_in + "40 12.5x" + blanks(100'000) + "3 4\n", prompts, after_12_5},
    };
    for (const auto &failure : failures)
        for (const Sigpipe sigpipe : {Sigpipe::default_action, Sigpipe::ignored}) {
            SCOPED_TRACE(std::string(failure.name) + " fails, SIGPIPE " +
                         (sigpipe == Sigpipe::default_action ? "as from a shell" : "ignored"));
            const InputFile file(failure.input);
            Invocation how = file.how();
            how.err_reader_closed = true;
            how.sigpipe = sigpipe;
            const Result r = run(how);
            EXPECT_EQ(r.out, failure.out);
            EXPECT_EQ(r.status, sigpipe == Sigpipe::default_action ? 128 + SIGPIPE : 1);
            EXPECT_EQ(file.offset(), failure.offset);
        }
#endif
}

// Through a pipe as from a file: a CR is white space, and a byte 0x1A, Ctrl-Z, is a byte like any
// other, which no number is glued to.
TEST(PipedInput, IsReadByteForByte) {
    const struct {
        std::string input, out, err;
    } cases[] = {
        {"40\r\n12.5\r\n", prompts + result_text + "500" + line_end, ""},
        {"40\x1a\r\n12.5\r\n", first_prompt, diagnostic("hours worked", "not a number")},
        {"40\n\x1a\n12.5\n", prompts, diagnostic("pay per hour", "not a number")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        const int fd = filled_pipe(c.input);
        ASSERT_GE(fd, 0);
        Invocation how;
        how.in = Stdin::descriptor;
        how.descriptor = fd;
        const Result r = run(how);
        close_descriptor(fd);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    }
}

// A pipe cannot give back what was read from it: a run reads a block of all that has arrived, and
// the next run on the pipe gets only what came after that block. Here the first block ends in two
// answers that the first run reads ahead and loses, and the next two answers start the second.
TEST(PipedInput, LosesTheBlockThatARunReadAhead) {
    const std::string first_block = "40 12.5" + blanks(read_size - 10) + "3 4";
    const int fd = filled_pipe(first_block + "\n5 6\n");
    if (fd < 0)
        GTEST_SKIP() << "this system's pipes cannot be made to hold more than a block";
    Invocation how;
    how.in = Stdin::descriptor;
    how.descriptor = fd;
    const Result first = run(how), second = run(how);
    close_descriptor(fd);
    EXPECT_EQ(first.out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(second.out, prompts + result_text + "30" + line_end)
        << "the first run did not take exactly a block of " << read_size << " bytes";
    EXPECT_EQ(second.status, 0);
}

} // namespace
} // namespace earnings_test
