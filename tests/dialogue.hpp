// SPDX-License-Identifier: MIT
// The dialogue as a script sees it, the test that the tables of answers_test.cpp and
// exact_test.cpp fill with rows: standard input from a file, standard output and standard error
// compared whole, byte for byte, and the exit status.
#pragma once

#include "runner/process.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace earnings_test {

// The program reads standard input this many bytes at a time: a regular file a block at a time,
// and of a pipe as much as has arrived, up to a block.
constexpr std::size_t read_size = 65536;

inline std::string blanks(std::size_t size) { return std::string(size, ' '); }

struct Case {
    std::string name;
    std::string input;
    std::string out; // all of standard output
    std::string err; // all of standard error
    int status;
};

inline Case earned(const char *name, const std::string &input, const char *amount) {
    return {name, input, prompts + result_text + amount + line_end, "", 0};
}

inline Case stops_at_hours(const char *name, const std::string &input, const char *problem) {
    return {name, input, first_prompt, diagnostic("hours worked", problem), 1};
}

inline Case stops_at_rate(const char *name, const std::string &input, const char *problem) {
    return {name, input, prompts, diagnostic("pay per hour", problem), 1};
}

inline Case product_too_large(const char *name, const std::string &input) {
    return {name, input, prompts, diagnostic("amount earned", "out of range"), 1};
}

// Names each case of a table after its own name field.
template <typename T> std::string case_name(const testing::TestParamInfo<T> &info) {
    return info.param.name;
}

// Inputs of a megabyte are summed up rather than printed whole.
inline void PrintTo(const Case &c, std::ostream *os) {
    *os << (c.input.size() <= 200 ? testing::PrintToString(c.input)
                                  : testing::PrintToString(c.input.substr(0, 100)) + "... (" +
                                        std::to_string(c.input.size()) + " bytes)");
}

// Its one test, WritesExactlyThisAndExits, is in answers_test.cpp; each file instantiates it
// with tables of its own.
class Dialogue : public testing::TestWithParam<Case> {};

} // namespace earnings_test
