// SPDX-License-Identifier: MIT
// An answer of any length is read in constant memory, on Windows: with an answer of 64 MiB
// streamed through a pipe, the program's peak working set is a short run's, give or take a few
// pages. A program that Windows starts is not a copy of the test, so its peak is its own; it is
// read while the program still waits for the end of its input, since wine keeps no figures for a
// process that has ended.

#include "process.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <string>

namespace earnings_test {
namespace {

struct Streamed {
    std::string out;
    int status = -1;
    long peak_kib = -1;
};

void send(HANDLE pipe, const std::string &text) {
    DWORD wrote = 0;
    ASSERT_TRUE(text.empty() ||
                (WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                 wrote == text.size()))
        << "writing to the program: Windows error " << GetLastError();
}

// Reads standard output until it holds `text`, so that the program has started and is about to
// read; or to its end.
void read_until(HANDLE pipe, std::string &out, const std::string &text) {
    char buffer[256];
    DWORD n = 0;
    while (out.find(text) == std::string::npos &&
           ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
}

// Runs the program with standard input a pipe that this process fills with `head`, then `count`
// copies of `fill`, then `tail`, and standard output another pipe. The peak is taken just before
// the tail goes, and so before the answers can end.
void run_streamed(const std::string &head, char fill, std::size_t count, const std::string &tail,
                  Streamed &result) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in_reader = nullptr, in_writer = nullptr, out_reader = nullptr, out_writer = nullptr;
    ASSERT_TRUE(CreatePipe(&in_reader, &in_writer, &inherited, 0));
    ASSERT_TRUE(CreatePipe(&out_reader, &out_writer, &inherited, 0));
    SetHandleInformation(in_writer, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_reader, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_reader;
    startup.hStdOutput = out_writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command = std::string("\"") + EARNINGS_PROGRAM + "\"";
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(in_reader);
    CloseHandle(out_writer);
    if (started) {
        read_until(out_reader, result.out, first_prompt);
        send(in_writer, head);
        const std::string block(65536, fill);
        for (std::size_t left = count; left > 0 && !testing::Test::HasFatalFailure();) {
            const std::size_t n = std::min(left, block.size());
            send(in_writer, block.substr(0, n));
            left -= n;
        }
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
            result.peak_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
        if (!testing::Test::HasFatalFailure())
            send(in_writer, tail);
    }
    CloseHandle(in_writer);
    if (started) {
        read_until(out_reader, result.out, "\n");
        DWORD code = 0;
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out_reader);
    ASSERT_TRUE(started) << "CreateProcess " << EARNINGS_PROGRAM << ": Windows error "
                         << GetLastError();
}

// What a 64 MiB answer may cost over a short one: the pages of the input block it fills, and
// some noise; a copy of the answer would be 64 MiB.
constexpr long allowance_kib = 512;
constexpr std::size_t answer_size = std::size_t{64} << 20;

TEST(Memory, AnAnswerOf64MiBTakesNoMoreThanAShortOne) {
    Streamed shortest;
    ASSERT_NO_FATAL_FAILURE(run_streamed("40 ", ' ', 0, "12.5\n", shortest));
    ASSERT_EQ(shortest.out, prompts + result_text + "500" + line_end);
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
        EXPECT_EQ(r.out, prompts + result_text + c.amount + line_end);
        EXPECT_EQ(r.status, 0);
        EXPECT_LE(r.peak_kib, shortest.peak_kib + allowance_kib)
            << "a short run peaks at " << shortest.peak_kib << " KiB";
    }
}

} // namespace
} // namespace earnings_test
