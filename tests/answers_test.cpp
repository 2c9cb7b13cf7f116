// SPDX-License-Identifier: MIT
// Answers and the result, as the manual's DESCRIPTION has them: what an answer may be and where
// it may stand, what is not a number, an answer missing or out of range, and the format of the
// amount.

#include "dialogue.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace earnings_test {
namespace {

TEST_P(Dialogue, WritesExactlyThisAndExits) {
    const Case &c = GetParam();
    const Result r = run(c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // A diagnostic goes out whole, so that runs sharing standard error never cut into each
    // other's lines.
    if (r.err_writes && !c.err.empty()) {
        EXPECT_EQ(r.err_writes->size(), 1U) << "standard error written in pieces";
    }
}

// What two answers earn: their product, of either sign, up to the largest double.
const Case results[] = {
    earned("Whole", "40\n12.5\n", "500"),
    earned("Fraction", "37.5\n15.25\n", "571.875"),
    earned("Negative", "-5\n10\n", "-50"),
    earned("BothNegative", "-5\n-10\n", "50"),
    earned("Zero", "0\n12.5\n", "0"),
    earned("ZeroTimesNegativeIsNegativeZero", "0\n-12.5\n", "-0"),
    earned("SignsAndBarePoints", "+.5\n8.\n", "4"),
    earned("CapitalExponentAndSigns", "1E+2\n2.5E-1\n", "25"),
    earned("LeadingZeros", "0040\n012.50\n", "500"),
    earned("LargestFinite", "1e154\n1e154\n", "1e+308"),
};
INSTANTIATE_TEST_SUITE_P(Results, Dialogue, testing::ValuesIn(results), case_name<Case>);

// The amount, as %g writes it: six significant digits, in fixed notation from 1e-4 to below 1e6.
const Case formats[] = {
    earned("RoundedToSixDigits", "12.375\n10.125\n", "125.297"),
    earned("TieToEvenDown", "246913 0.5\n", "123456"),
    earned("TieToEvenUp", "246915 0.5\n", "123458"),
    earned("JustBelowAMillion", "999999\n1\n", "999999"),
    earned("BelowAMillionLessHalf", "999999.4999999999 1\n", "999999"),
    earned("AboveAMillionLessHalf", "999999.5000000001 1\n", "1e+06"),
    earned("RoundsUpToAMillion", "999999.5\n1\n", "1e+06"),
    earned("ExponentsInAndOut", "2e3\n1.5e3\n", "3e+06"),
    earned("ScientificFromAMillion", "1.5e3\n823.3\n", "1.23495e+06"),
    earned("ScientificTieToEvenDown", "1234565 1\n", "1.23456e+06"),
    earned("ScientificTieToEvenUp", "1234575 1\n", "1.23458e+06"),
    earned("BelowATenThousandth", "9.999999999999999e-05 1\n", "0.0001"),
    earned("ATenThousandth", "0.5\n0.0002\n", "0.0001"),
    earned("AboveATenThousandth", "0.00010000000000000002 1\n", "0.0001"),
    earned("BelowWhatRoundsUpToATenThousandth", "9.999994999999999e-05 1\n", "9.99999e-05"),
    earned("WhatRoundsUpToATenThousandth", "9.999995e-05 1\n", "0.0001"),
    earned("BelowAHundredThousandth", "9.999999999999999e-06 1\n", "1e-05"),
    earned("AHundredThousandth", "0.5\n0.00002\n", "1e-05"),
    earned("AboveAHundredThousandth", "1.0000000000000003e-05 1\n", "1e-05"),
    earned("BelowWhatRoundsUpToAHundredThousandth", "9.999994999999999e-06 1\n", "9.99999e-06"),
    earned("WhatRoundsUpToAHundredThousandth", "9.999995e-06 1\n", "1e-05"),
    earned("LeastSubnormal", "4.9406564584124654e-324 1\n", "4.94066e-324"),
    earned("Largest", "1.7976931348623157e308 1\n", "1.79769e+308"),
    earned("LongestAmount", "-2.2250738585072014e-308 1\n", "-2.22507e-308"),
};
INSTANTIATE_TEST_SUITE_P(Formats, Dialogue, testing::ValuesIn(formats), case_name<Case>);

// Where the answers stand in the input does not matter, only their order.
const Case input_shapes[] = {
    earned("BothOnOneLine", "40 12.5\n", "500"),
    earned("BlankLinesAndTabs", "\n\n  40\n\t\n\t12.5\n", "500"),
    earned("EveryKindOfWhiteSpace", " \t\n\v\f\r40 \t\n\v\f\r12.5", "500"),
    earned("NoFinalNewline", "40\n12.5", "500"),
    earned("CarriageReturns", "40\r\n12.5\r\n", "500"),
    earned("TextAfterSecondAnswerIgnored", "40\n12.5 per hour\nmore\n", "500"),
};
INSTANTIATE_TEST_SUITE_P(InputShapes, Dialogue, testing::ValuesIn(input_shapes), case_name<Case>);

// What is not a number, in the order of the grammar, [+|-] digits [. digits] [(e|E) [+|-] digits]
// and then white space or the end of the input, each row where the answer leaves it: at its sign,
// its digits, its point, its exponent, or its end, where a number glued to anything else is not a
// number. Each row is the first answer unless the second is named; it is the answer where the
// fault stands that is blamed, and a failure ends the dialogue at once: no further prompt, no
// result, one line on standard error.
const Case malformed[] = {
    // The sign: alone, or one too many.
    stops_at_hours("LoneSign", "-\n12.5\n", "not a number"),
    stops_at_hours("TwoSigns", "+-5 2\n", "not a number"),
    // The digits: none where they must start, whatever a C library's conversion may take, and
    // bytes that are no digit here, though they may be elsewhere.
    stops_at_hours("Word", "forty\n12.5\n", "not a number"),
    stops_at_rate("RateWordOnSameLine", "40 hours\n12.5\n", "not a number"),
    stops_at_hours("DollarBefore", "$40 12.5\n", "not a number"),
    stops_at_hours("ExponentWithoutNumber", "e5 2\n", "not a number"),
    stops_at_hours("Inf", "inf 5\n", "not a number"),
    stops_at_hours("NegativeInf", "-inf 5\n", "not a number"),
    stops_at_hours("Infinity", "infinity 5\n", "not a number"),
    stops_at_hours("NaN", "nan 5\n", "not a number"),
    stops_at_rate("RateNaN", "5 NAN\n", "not a number"),
    stops_at_hours("FullWidthDigit", "\xef\xbc\x95 2\n", "not a number"),
    // A byte of 255 is no end of input, though a signed char of it is -1.
    stops_at_hours("ByteFFFirst", "\xff 12.5\n", "not a number"),
    // No-break space, 0xA0 in Latin-1, is no white space.
    stops_at_hours("ByteA0BeforeANumber",
                   "\xa0"
                   "40 12.5\n",
                   "not a number"),
    // Ctrl-Z, the end of a text file to Windows' C runtime, and nothing of the kind here.
    stops_at_rate("CtrlZAlone", "40\r\n\x1a\r\n12.5\r\n", "not a number"),
    // The point: alone, or a second one.
    stops_at_hours("LonePoint", ".\n12.5\n", "not a number"),
    stops_at_hours("SecondPeriod", "1.2.3\n2\n", "not a number"),
    // The exponent: with no digits, ended by the input or by a blank, after a sign or not; a
    // second sign; a point; a second exponent.
    stops_at_hours("DanglingExponent", "4e", "not a number"),
    stops_at_hours("ExponentWithoutDigits", "4e 2\n", "not a number"),
    stops_at_hours("InputEndsAfterExponentSign", "4e+", "not a number"),
    stops_at_hours("ExponentSignWithoutDigits", "1e+ 2\n", "not a number"),
    stops_at_hours("TwoSignsInTheExponent", "1e+-5 2\n", "not a number"),
    stops_at_hours("PointInTheExponent", "1.5e3.2 2\n", "not a number"),
    stops_at_hours("SecondExponent", "1e5e5 2\n", "not a number"),
    // The end: a number glued to punctuation, a letter, a sign, or a control byte on either side
    // of the white space from \t to \r; glued, a number too large is not a number either.
    stops_at_rate("ThousandsComma", "40\n1,000\n", "not a number"),
    stops_at_hours("Letters", "12abc\n5\n", "not a number"),
    stops_at_hours("Minus", "40-2 1\n", "not a number"),
    stops_at_hours("Hexadecimal", "0x10 5\n", "not a number"),
    stops_at_hours("HexadecimalFloat", "0X1p3 5\n", "not a number"),
    stops_at_hours("NulByte", std::string("40\0 12.5\n", 9), "not a number"),
    stops_at_hours("Backspace", "40\b 12.5\n", "not a number"),
    stops_at_hours("ShiftOut", "40\x0e 12.5\n", "not a number"),
    stops_at_hours("CtrlZ", "40\x1a 12.5\n", "not a number"),
    stops_at_hours("ByteFFAfterANumber", "40\xff 12.5\n", "not a number"),
    stops_at_hours("ByteA0AfterANumber", "40\xa0 12.5\n", "not a number"),
    stops_at_hours("TooLargeButGlued", "1e400x 2\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(Malformed, Dialogue, testing::ValuesIn(malformed), case_name<Case>);

// An answer that is not there: the input ends, with nothing but white space left.
const Case no_answer[] = {
    stops_at_hours("EmptyInput", "", "no answer"),
    stops_at_hours("OnlyWhiteSpace", " \n\t\n", "no answer"),
    stops_at_rate("RateMissing", "40\n", "no answer"),
};
INSTANTIATE_TEST_SUITE_P(NoAnswer, Dialogue, testing::ValuesIn(no_answer), case_name<Case>);

// An answer, or the product, beyond the largest double.
const Case out_of_range[] = {
    stops_at_hours("HoursTooLarge", "1e400\n12.5\n", "out of range"),
    stops_at_hours("HoursTooLargeNegative", "-1e400\n12.5\n", "out of range"),
    stops_at_rate("RateTooLarge", "40\n1e400\n", "out of range"),
    product_too_large("ProductTooLarge", "1e200\n1e200\n"),
    product_too_large("ProductTooLargeNegative", "-1e200\n1e200\n"),
};
INSTANTIATE_TEST_SUITE_P(OutOfRange, Dialogue, testing::ValuesIn(out_of_range), case_name<Case>);

TEST(Arguments, AreIgnored) {
    Invocation how{"40\n12.5\n"};
    how.args = {"--help", "-x", "7"};
    const Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Answers and result keep the classic locale's period whatever the environment asks for. In the
// German locale, built here for the test, 1,5 is one and a half: a program that took its locale
// from the environment, with setlocale, would read and write the comma.
TEST(Locale, IsTheClassicOneWhateverTheEnvironmentSays) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' C runtime takes no locale from the environment";
#else
    std::string locales = testing::TempDir() + "earnings-locales-XXXXXX";
    ASSERT_NE(mkdtemp(locales.data()), nullptr);
    const struct Removed {
        std::string path;
        ~Removed() {
            if (std::system(("rm -rf '" + path + "'").c_str()) != 0)
                ADD_FAILURE() << "cannot remove " << path;
        }
    } removed{locales};
    const std::string build =
        "timeout 30 localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "cannot build the de_DE.UTF-8 locale: " << build;

    Invocation how;
    how.environment = {{"LOCPATH", locales}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}};
    how.input = "1.5\n2.25\n";
    Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "3.375" + line_end);
    EXPECT_EQ(r.status, 0);

    how.input = "1,5\n2\n";
    r = run(how);
    EXPECT_EQ(r.out, first_prompt);
    EXPECT_EQ(r.err, diagnostic("hours worked", "not a number"));
    EXPECT_EQ(r.status, 1);
#endif
}

// Nor does a locale that the environment names and the system does not have change anything. A
// program that took its locale from the environment would fail or abort here, linked statically
// as much as dynamically, where the test above passes a static one.
TEST(Locale, ThatIsNotInstalledChangesNothing) {
    Invocation how{"1.5\n2.25\n"};
    how.environment = {{"LANG", "xx_XX.UTF-8"}, {"LC_ALL", "xx_XX.UTF-8"}};
    const Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "3.375" + line_end);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

} // namespace
} // namespace earnings_test
