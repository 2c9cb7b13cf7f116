// SPDX-License-Identifier: MIT
// Runs the built program as a process, the way a shell script would, and captures what it did.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace earnings_test {

enum class Stdin {
    file,      // the input, from a regular file
    closed,    // no descriptor 0 at all
    directory, // a descriptor that cannot be read from
};

enum class Stdout {
    captured,     // a regular file, read back after the run
    full,         // /dev/full: every write fails with ENOSPC
    closed,       // no descriptor 1 at all
    widowed,      // a pipe whose reading end is closed: a write raises SIGPIPE
    prompts_only, // a regular file with room for the two prompts and no more: EFBIG after them
};

struct Invocation {
    std::string input;
    Stdin in = Stdin::file;
    Stdout out = Stdout::captured;
    std::vector<std::string> args{};
    std::vector<std::pair<std::string, std::string>> environment{}; // set on top of the test's own
};

struct Result {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 plus the signal that ended the process
};

Result run(const Invocation &how);
inline Result run(const std::string &input) { return run(Invocation{input}); }

inline const std::string first_prompt = "How many hours did you work? ";
inline const std::string second_prompt = "How much do you get per hour? ";
// What a run that reads both answers writes before its result.
inline const std::string prompts = first_prompt + second_prompt;

} // namespace earnings_test
