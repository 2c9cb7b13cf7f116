// SPDX-License-Identifier: MIT
// The memory test's runs on Windows, where the peak is the program's peak working set. A program
// that Windows starts is not a copy of the test, so its peak is its own; it is read while the
// program still waits for the end of its input, since wine keeps no figures for a process that has
// ended.

#include "memory.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <string>

namespace earnings_test {
namespace {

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

} // namespace

// Standard output is another pipe. The peak is taken just before the tail goes, and so before the
// answers can end.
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

} // namespace earnings_test
