// SPDX-License-Identifier: MIT
// The dialogue as a script sees it: standard input from a file, standard output and standard
// error compared whole, byte for byte, and the exit status.

#include "process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace earnings_test {
namespace {

struct Case {
    std::string name;
    std::string input;
    std::string out; // all of standard output
    std::string err; // all of standard error
    int status;
};

Case earned(const char *name, const char *input, const char *amount) {
    return {name, input, prompts + "You earned $" + amount + "\n", "", 0};
}

Case stops_at_hours(const char *name, const char *input, const char *problem) {
    return {name, input, first_prompt, std::string("earnings: hours worked: ") + problem + "\n", 1};
}

Case stops_at_rate(const char *name, const char *input, const char *problem) {
    return {name, input, prompts, std::string("earnings: pay per hour: ") + problem + "\n", 1};
}

Case product_too_large(const char *name, const char *input) {
    return {name, input, prompts, "earnings: amount earned: out of range\n", 1};
}

// Names each case of a table after its own name field.
template <typename T> std::string case_name(const testing::TestParamInfo<T> &info) {
    return info.param.name;
}

void PrintTo(const Case &c, std::ostream *os) { *os << testing::PrintToString(c.input); }

class Dialogue : public testing::TestWithParam<Case> {};

TEST_P(Dialogue, WritesExactlyThisAndExits) {
    const Case &c = GetParam();
    const Result r = run(c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

// The result is the product in the stream's default format: six significant digits, fixed
// notation from 1e-4 to below 1e6, scientific outside it, trailing zeros dropped.
const Case results[] = {
    earned("Whole", "40\n12.5\n", "500"),
    earned("Fraction", "37.5\n15.25\n", "571.875"),
    earned("RoundedToSixDigits", "12.375\n10.125\n", "125.297"),
    earned("ExponentsInAndOut", "2e3\n1.5e3\n", "3e+06"),
    earned("ScientificFromAMillion", "1.5e3\n823.3\n", "1.23495e+06"),
    earned("FixedDownToTenThousandth", "0.5\n0.0002\n", "0.0001"),
    earned("ScientificBelowTenThousandth", "0.5\n0.00002\n", "1e-05"),
    earned("JustBelowAMillion", "999999\n1\n", "999999"),
    earned("RoundsUpToAMillion", "999999.5\n1\n", "1e+06"),
    earned("Negative", "-5\n10\n", "-50"),
    earned("BothNegative", "-5\n-10\n", "50"),
    earned("Zero", "0\n12.5\n", "0"),
    earned("SignsAndBarePoints", "+.5\n8.\n", "4"),
    earned("CapitalExponent", "1E2\n2.5E-1\n", "25"),
    earned("LargestFinite", "1e154\n1e154\n", "1e+308"),
    earned("TooSmallReadsAsZero", "1e-400\n5\n", "0"),
};
INSTANTIATE_TEST_SUITE_P(Results, Dialogue, testing::ValuesIn(results), case_name<Case>);

// Where the answers stand in the input does not matter, only their order.
const Case input_shapes[] = {
    earned("BothOnOneLine", "40 12.5\n", "500"),
    earned("BlankLinesAndTabs", "\n\n  40\n\t\n\t12.5\n", "500"),
    earned("NoFinalNewline", "40\n12.5", "500"),
    earned("CarriageReturns", "40\r\n12.5\r\n", "500"),
    earned("TextAfterSecondAnswerIgnored", "40\n12.5 per hour\nmore\n", "500"),
};
INSTANTIATE_TEST_SUITE_P(InputShapes, Dialogue, testing::ValuesIn(input_shapes), case_name<Case>);

// A failure ends the dialogue at once: no further prompt, no result, one line on standard error.
const Case bad_answers[] = {
    stops_at_hours("EmptyInput", "", "no answer"),
    stops_at_hours("OnlyWhiteSpace", " \n\t\n", "no answer"),
    stops_at_hours("HoursWord", "forty\n12.5\n", "not a number"),
    stops_at_hours("HoursLoneSign", "-\n12.5\n", "not a number"),
    stops_at_hours("HoursDanglingExponent", "4e", "not a number"),
    stops_at_hours("HoursTooLarge", "1e400\n12.5\n", "out of range"),
    stops_at_hours("HoursTooLargeNegative", "-1e400\n12.5\n", "out of range"),
    stops_at_rate("RateMissing", "40\n", "no answer"),
    stops_at_rate("RateWordOnSameLine", "40 hours\n12.5\n", "not a number"),
    stops_at_rate("RateDanglingExponent", "40\n1.5e+\n", "not a number"),
    stops_at_rate("RateTooLarge", "40\n1e400\n", "out of range"),
    product_too_large("ProductTooLarge", "1e200\n1e200\n"),
    product_too_large("ProductTooLargeNegative", "-1e200\n1e200\n"),
};
INSTANTIATE_TEST_SUITE_P(BadAnswers, Dialogue, testing::ValuesIn(bad_answers), case_name<Case>);

TEST(Arguments, AreIgnored) {
    const Result r =
        run(Invocation{"40\n12.5\n", Stdin::file, Stdout::captured, {"--help", "-x", "7"}});
    EXPECT_EQ(r.out, prompts + "You earned $500\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Answers and result keep the classic locale's period whatever the environment asks for. In the
// German locale, built here for the test, 1,5 is one and a half. Only a dynamically linked build
// can fail this: linked statically, the C++ library's numpunct keeps the period even in a named
// locale.
TEST(Locale, IsTheClassicOneWhateverTheEnvironmentSays) {
    const std::string locales = testing::TempDir() + "earnings-locales";
    const std::string build = "mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" +
                              locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "cannot build the de_DE.UTF-8 locale: " << build;

    Invocation how;
    how.environment = {{"LOCPATH", locales}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}};
    how.input = "1.5\n2\n";
    Result r = run(how);
    EXPECT_EQ(r.out, prompts + "You earned $3\n");
    EXPECT_EQ(r.status, 0);

    how.input = "1,5\n2\n";
    r = run(how);
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(r.err, "earnings: pay per hour: not a number\n");
    EXPECT_EQ(r.status, 1);
}

struct StreamCase {
    const char *name;
    Stdin in;
    Stdout out;
    const char *err;
    int status;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class BrokenStream : public testing::TestWithParam<StreamCase> {};

// A stream that cannot be used is an error with the system's reason, never a success; a reader
// that has gone away ends the program by SIGPIPE, as it ends any filter.
TEST_P(BrokenStream, IsAnErrorWithTheSystemsReason) {
    const StreamCase &c = GetParam();
    const Result r = run(Invocation{"40\n12.5\n", c.in, c.out});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    if (c.out == Stdout::captured) {
        EXPECT_EQ(r.out, first_prompt);
    } else if (c.out == Stdout::prompts_only) {
        EXPECT_EQ(r.out, prompts);
    }
}

const StreamCase broken_streams[] = {
    {"StdoutFull", Stdin::file, Stdout::full, "earnings: write error: No space left on device\n",
     1},
    {"StdoutClosed", Stdin::file, Stdout::closed, "earnings: write error: Bad file descriptor\n",
     1},
    {"StdoutFullAtResult", Stdin::file, Stdout::prompts_only,
     "earnings: write error: File too large\n", 1},
    {"StdoutReaderGone", Stdin::file, Stdout::widowed, "", 128 + SIGPIPE},
    {"StdinUnreadable", Stdin::directory, Stdout::captured,
     "earnings: read error: Is a directory\n", 1},
    {"StdinClosed", Stdin::closed, Stdout::captured, "earnings: read error: Bad file descriptor\n",
     1},
};
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStream, testing::ValuesIn(broken_streams),
                         case_name<StreamCase>);

} // namespace
} // namespace earnings_test
