// SPDX-License-Identifier: MIT
// Runs the program with an input streamed to it as it reads, and measures its peak memory: one
// implementation on POSIX systems (memory_posix.cpp), one on Windows (memory_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace earnings_test {

struct Streamed {
    std::string out;
    int status = -1;
    long peak_kib = -1;
};

// Runs the program with standard input a pipe that this process fills, as the program reads, with
// `head`, then `count` copies of `fill`, then `tail`. The input is made as it is sent, so that
// this process stays as small as the short runs it is compared with. A failure to run it fails
// the test.
void run_streamed(const std::string &head, char fill, std::size_t count, const std::string &tail,
                  Streamed &result);

} // namespace earnings_test
