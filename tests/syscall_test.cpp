// SPDX-License-Identifier: MIT
// System calls that fail as no ordinary run makes them fail, by strace's fault injection: an
// interrupted read or write is tried again, a short write goes on from where it stopped, and the
// longest reason the system gives for an error is written whole.

#include "runner/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace earnings_test {
namespace {

std::string file_text(const std::string &path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                                std::fclose);
    return file ? contents(file.get()) : "(no file)";
}

void write_file(const std::string &path, const std::string &text) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "wb"),
                                                                std::fclose);
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        throw std::runtime_error("cannot write " + path);
}

// The text as one word of a shell command, whatever it holds: quoted, each quote in it as '\''.
std::string shell_word(const std::string &text) {
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Why the strace tests cannot run here, or empty where they can.
std::string no_injection() {
#ifdef EARNINGS_CROSS_COMPILED
    return "the tests are cross-compiled: strace would trace an emulator, not the program";
#else
    if (std::system("timeout 60 strace -o /dev/null true >/dev/null 2>&1") != 0)
        return "strace or timeout is missing, or strace cannot trace here";
    return "";
#endif
}

struct Injection {
    const char *name;
    const char *input;
    const char *stream; // the stream whose calls are counted: in, out or err
    std::string fault;  // strace's -e inject=...
    std::string out;
    std::string err;
    int status;
};

void PrintTo(const Injection &c, std::ostream *os) { *os << c.fault; }

class Injected : public testing::TestWithParam<Injection> {
  protected:
    static void SetUpTestSuite() { why_not_ = no_injection(); }
    static inline std::string why_not_;
};

TEST_P(Injected, IsRetriedOrGoesOn) {
    if (!why_not_.empty())
        GTEST_SKIP() << why_not_;
    const Injection &c = GetParam();
    std::string dir = testing::TempDir() + "earnings-syscall-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
    write_file(in, c.input);
    // strace counts the calls on the one file that -P names; LeakSanitizer, which cannot work
    // under a tracer, is not wanted here. timeout ends a run past the runner's deadline.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run_deadline()).count();
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout -s KILL " +
                                std::to_string(seconds) + " strace -o /dev/null -P " +
                                shell_word(dir + "/" + c.stream) + " -e inject=" + c.fault + " " +
                                shell_word(EARNINGS_PROGRAM) + " <" + shell_word(in) + " >" +
                                shell_word(out) + " 2>" + shell_word(err);
    const int status = std::system(command.c_str());
    ASSERT_NE(exit_status(status), 128 + 9) << "the program did not end within " << seconds << " s";
    EXPECT_EQ(file_text(out), c.out);
    EXPECT_EQ(file_text(err), c.err);
    EXPECT_EQ(exit_status(status), c.status);
    if (std::system(("rm -rf " + shell_word(dir)).c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir;
}

const std::string earned = prompts + result_text + "500\n";
const std::string not_a_number = diagnostic("hours worked", "not a number");

// The error whose reason, as the C library gives it, is the longest, and so makes the longest
// diagnostics, longer than any other test's lines: each is still written whole.
int longest_reason() {
    int longest = EINTR;
    for (int error = 1; error < 256; ++error) {
        const std::string reason = std::strerror(error);
        if (reason.rfind("Unknown error", 0) != 0 &&
            reason.size() > std::strlen(std::strerror(longest)))
            longest = error;
    }
    return longest;
}
const int longest = longest_reason();

const Injection injections[] = {
    {"FirstReadInterrupted", "40 12.5", "in", "read:error=EINTR:when=1", earned, "", 0},
    {"ReadOfTheEndInterrupted", "40 12.5", "in", "read:error=EINTR:when=2", earned, "", 0},
    {"PromptInterrupted", "40 12.5", "out", "write:error=EINTR:when=1", earned, "", 0},
    {"ResultInterrupted", "40 12.5", "out", "write:error=EINTR:when=3", earned, "", 0},
    // An injected short write writes nothing, so the bytes it claims are missing, and the rest
    // follows.
    {"PromptShort", "40 12.5", "out", "write:retval=5:when=1", earned.substr(5), "", 0},
    {"ResultShort", "40 12.5", "out", "write:retval=4:when=3",
     prompts + (result_text + "500\n").substr(4), "", 0},
    {"PromptWritesNothing", "40 12.5", "out", "write:retval=0:when=1", "",
     diagnostic("write error", "standard output failed"), 1},
    {"DiagnosticInterrupted", "forty", "err", "write:error=EINTR:when=1", first_prompt,
     not_a_number, 1},
    {"DiagnosticShort", "forty", "err", "write:retval=9:when=1", first_prompt,
     not_a_number.substr(9), 1},
    {"DiagnosticShortTwice", "forty", "err", "write:retval=1:when=1..2", first_prompt,
     not_a_number.substr(2), 1},
    {"LongestReason", "40 12.5", "in", "read:error=" + std::to_string(longest) + ":when=1",
     first_prompt, diagnostic("read error", std::strerror(longest)), 1},
    {"LongestReasonOfAWrite", "40 12.5", "out",
     "write:error=" + std::to_string(longest) + ":when=1", "",
     diagnostic("write error", std::strerror(longest)), 1},
};
std::string row_name(const testing::TestParamInfo<Injection> &info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Syscalls, Injected, testing::ValuesIn(injections), row_name);

} // namespace
} // namespace earnings_test
