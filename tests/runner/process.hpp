// SPDX-License-Identifier: MIT
// Runs the built program as a process, the way a shell script would, and captures what it did.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace earnings_test {

enum class Stdin {
    file,       // the input, from a regular file
    descriptor, // an open descriptor of the test's, as it stands
    closed,     // no descriptor 0 at all
    directory,  // a descriptor that cannot be read from
    stalled,    // a non-blocking pipe holding the input, whose writer stays: EAGAIN after it
    // A pipe that the runner fills as the program reads it: `input`, then `fill_count` copies of
    // `fill`, then `tail`. The input is made as it is sent, so that the test runner stays as small
    // as a short run's.
    streamed,
};

enum class Stdout {
    captured, // a regular file, read back after the run
    // A pipe that keeps each write apart (Linux's packet pipes, Windows' message pipes), so that
    // Result::out_writes tells how the program cut up its output.
    packets,
    full,          // /dev/full: every write fails with ENOSPC
    closed,        // no descriptor 1 at all
    reader_closed, // a pipe whose reading end is closed: a write raises SIGPIPE
    limited,       // a regular file that takes `room` bytes and no more: EFBIG after them
    // A pipe whose reader leaves once the program has written `room` bytes to it, so that the
    // write after them fails with EPIPE, whether it had started or not (Linux only).
    reader_leaves,
};

// How the program starts with SIGPIPE.
enum class Sigpipe {
    default_action, // as from a shell
    ignored,
    blocked, // its default action, but blocked
};

struct Invocation {
    std::string input;
    Stdin in = Stdin::file;
    Stdout out = Stdout::captured;
    std::vector<std::string> args{};
    std::vector<std::pair<std::string, std::string>> environment{}; // set on top of the test's own
    int descriptor = -1;                                            // for Stdin::descriptor
    std::size_t room = 0; // for Stdout::limited and Stdout::reader_leaves
    Sigpipe sigpipe = Sigpipe::default_action;
    bool err_reader_closed = false; // standard error a pipe whose reading end is closed
    char fill = ' ';                // for Stdin::streamed
    std::size_t fill_count = 0;
    std::string tail{};
    // Measure the program's memory, for Result::peak_kib. Natively on POSIX systems the program
    // runs under earnings_peak, whose peak it is. On Windows the peak, and under an emulator the
    // emulator's anonymous memory, the program's own among it, are read once the fill has gone
    // and before the tail, while the program holds all it will of the answer.
    bool peak = false;
    // A command to run in place of the built program, as it stands: no emulator goes before it.
    // For the tests of the runner itself, on POSIX systems.
    std::vector<std::string> command{};
};

struct Result {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 plus the signal that ended the process
    // What each write(2) to standard error wrote, where the system can tell writes apart (Linux's
    // packet pipes, Windows' message pipes).
    std::optional<std::vector<std::string>> err_writes;
    std::optional<std::vector<std::string>> out_writes; // the same, for Stdout::packets
    long peak_kib = -1;                                 // for Invocation::peak
};

// Runs the program and waits for it to end, for at most run_deadline(). A run that takes longer
// ends with the program killed and an exception that says what the runner waited for, which fails
// the test. Any other failure to run it throws too.
Result run(const Invocation &how);
inline Result run(const std::string &input) { return run(Invocation{input}); }

// How long a run of the program may take: a native run takes milliseconds, and the deadline leaves
// room for many times that, more under an emulator or a sanitizer, on a busy machine. It is short
// of CTest's limit on a test, so that the test, not CTest, says what it waited for.
std::chrono::milliseconds run_deadline();

// Descriptors as the system has them, for the tests that give the program one of their own:
// POSIX calls in process.cpp, the C runtime's own names for them in process_windows.cpp. Offsets
// are 64-bit everywhere; seek() fails where the system's are not.
std::int64_t seek(int fd, std::int64_t offset, int whence);
bool put(int fd, const std::string &text); // all of it, in one write
void close_descriptor(int fd);
// The reading end of a pipe that holds all of `text` before anyone reads it, its writing end
// closed; or -1 where this system's pipes cannot be made to hold that much.
int filled_pipe(const std::string &text);

#ifndef _WIN32
// For the tests that start the program themselves, on POSIX systems.
//
// The command that runs `command`, whose first word is the path of a program built for the
// target: where the build cross-compiles, the emulator that runs such programs comes first
// (CMAKE_CROSSCOMPILING_EMULATOR), since the system may not run them itself.
std::vector<std::string> target_command(std::vector<std::string> command);
// Replaces this process with `command`, its first word a path or, as the emulator's may be, a
// name to look up on the PATH; returns only if that fails.
void exec_command(std::vector<std::string> command);
// All of a file, read from its start.
std::string contents(std::FILE *file);
// A status from waitpid as Result::status gives it.
int exit_status(int wait_status);
#else
// Whether the tests run under wine, which differs from Windows where a test says so.
bool under_wine();
#endif

// How a line that the program writes ends: standard output and standard error are in text mode
// on Windows, where the C runtime writes each line end as CR LF.
#ifdef _WIN32
inline const std::string line_end = "\r\n";
#else
inline const std::string line_end = "\n";
#endif

inline const std::string first_prompt = "How many hours did you work? ";
inline const std::string second_prompt = "How much do you get per hour? ";
// What a run that reads both answers writes before its result.
inline const std::string prompts = first_prompt + second_prompt;
// What the result line says before the amount.
inline const std::string result_text = "You earned $";
// The line that the program writes to standard error when `what` fails for `problem`. A terminal
// shows its end otherwise.
inline std::string diagnostic(const std::string &what, const std::string &problem,
                              const std::string &end = line_end) {
    return "earnings: " + what + ": " + problem + end;
}

} // namespace earnings_test
