// SPDX-License-Identifier: MIT
// The dialogue as a script sees it: standard input from a file, standard output and standard
// error compared whole, byte for byte, and the exit status.

#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace earnings_test {
namespace {

struct Case {
    std::string name;
    std::string input;
    std::string out; // all of standard output
    std::string err; // all of standard error
    int status;
};

Case earned(const char *name, const std::string &input, const char *amount) {
    return {name, input, prompts + result_text + amount + line_end, "", 0};
}

Case stops_at_hours(const char *name, const std::string &input, const char *problem) {
    return {name, input, first_prompt, std::string("earnings: hours worked: ") + problem + line_end,
            1};
}

Case stops_at_rate(const char *name, const std::string &input, const char *problem) {
    return {name, input, prompts, std::string("earnings: pay per hour: ") + problem + line_end, 1};
}

Case product_too_large(const char *name, const std::string &input) {
    return {name, input, prompts, "earnings: amount earned: out of range" + line_end, 1};
}

// Names each case of a table after its own name field.
template <typename T> std::string case_name(const testing::TestParamInfo<T> &info) {
    return info.param.name;
}

// Inputs of a megabyte are summed up rather than printed whole.
void PrintTo(const Case &c, std::ostream *os) {
    *os << (c.input.size() <= 200 ? testing::PrintToString(c.input)
                                  : testing::PrintToString(c.input.substr(0, 100)) + "... (" +
                                        std::to_string(c.input.size()) + " bytes)");
}

class Dialogue : public testing::TestWithParam<Case> {};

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
    earned("ZeroTimesNegativeIsNegativeZero", "0\n-12.5\n", "-0"),
    earned("SignsAndBarePoints", "+.5\n8.\n", "4"),
    earned("CapitalExponentAndSigns", "1E+2\n2.5E-1\n", "25"),
    earned("LeadingZeros", "0040\n012.50\n", "500"),
    earned("LargestFinite", "1e154\n1e154\n", "1e+308"),
};
INSTANTIATE_TEST_SUITE_P(Results, Dialogue, testing::ValuesIn(results), case_name<Case>);

// Where %g changes its notation or rounds: the doubles on each side of 999999.5, of 0.0001 and of
// 0.00001, and of the points below them that round up to them; exact ties at the sixth digit,
// which go to the even digit; and the ends of the range, the longest amount among them.
const Case formats[] = {
    earned("BelowAMillionLessHalf", "999999.4999999999 1\n", "999999"),
    earned("AboveAMillionLessHalf", "999999.5000000001 1\n", "1e+06"),
    earned("BelowATenThousandth", "9.999999999999999e-05 1\n", "0.0001"),
    earned("ATenThousandth", "0.0001 1\n", "0.0001"),
    earned("AboveATenThousandth", "0.00010000000000000002 1\n", "0.0001"),
    earned("BelowWhatRoundsUpToATenThousandth", "9.999994999999999e-05 1\n", "9.99999e-05"),
    earned("WhatRoundsUpToATenThousandth", "9.999995e-05 1\n", "0.0001"),
    earned("BelowAHundredThousandth", "9.999999999999999e-06 1\n", "1e-05"),
    earned("AHundredThousandth", "1e-05 1\n", "1e-05"),
    earned("AboveAHundredThousandth", "1.0000000000000003e-05 1\n", "1e-05"),
    earned("BelowWhatRoundsUpToAHundredThousandth", "9.999994999999999e-06 1\n", "9.99999e-06"),
    earned("WhatRoundsUpToAHundredThousandth", "9.999995e-06 1\n", "1e-05"),
    earned("TieToEvenDown", "246913 0.5\n", "123456"),
    earned("TieToEvenUp", "246915 0.5\n", "123458"),
    earned("ScientificTieToEvenDown", "1234565 1\n", "1.23456e+06"),
    earned("ScientificTieToEvenUp", "1234575 1\n", "1.23458e+06"),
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

// A failure ends the dialogue at once: no further prompt, no result, one line on standard error.
const Case bad_answers[] = {
    stops_at_hours("EmptyInput", "", "no answer"),
    stops_at_hours("OnlyWhiteSpace", " \n\t\n", "no answer"),
    stops_at_hours("HoursWord", "forty\n12.5\n", "not a number"),
    stops_at_hours("HoursLoneSign", "-\n12.5\n", "not a number"),
    stops_at_hours("HoursLonePoint", ".\n12.5\n", "not a number"),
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

// An answer ends at white space or at the end of the input; a number with anything else right
// after it is not a number, and it is the answer where it stands that is blamed.
const Case glued[] = {
    stops_at_rate("ThousandsComma", "40\n1,000\n", "not a number"),
    stops_at_rate("DecimalComma", "40\n15,25\n", "not a number"),
    stops_at_hours("Minus", "40-2 1\n", "not a number"),
    stops_at_hours("SecondPeriod", "1.2.3\n2\n", "not a number"),
    stops_at_rate("Letters", "2 12abc\n", "not a number"),
    stops_at_hours("LettersInTheFirst", "12abc\n5\n", "not a number"),
    stops_at_hours("PointInTheExponent", "1.5e3.2 2\n", "not a number"),
    stops_at_hours("SecondExponent", "1e5e5 2\n", "not a number"),
    stops_at_hours("DollarBefore", "$40 12.5\n", "not a number"),
    stops_at_hours("DollarAfter", "40$ 12.5\n", "not a number"),
    stops_at_hours("NulByte", std::string("40\0 12.5\n", 9), "not a number"),
    // The control bytes on either side of the white space from \t to \r.
    stops_at_hours("Backspace", "40\b 12.5\n", "not a number"),
    stops_at_hours("ShiftOut", "40\x0e 12.5\n", "not a number"),
    // Ctrl-Z, the end of a text file to Windows' C runtime, and nothing of the kind here.
    stops_at_hours("CtrlZ", "40\x1a 12.5\n", "not a number"),
    stops_at_rate("CtrlZAlone", "40\r\n\x1a\r\n12.5\r\n", "not a number"),
    // A byte of 255 is no end of input, whether a block starts with it or not.
    stops_at_hours("ByteFFFirst", "\xff 12.5\n", "not a number"),
    stops_at_hours("ByteFFAfterANumber", "40\xff 12.5\n", "not a number"),
    stops_at_hours("TooLargeButGlued", "1e400x 2\n", "not a number"),
    stops_at_hours("ExponentWithoutDigits", "4e 2\n", "not a number"),
    stops_at_hours("ExponentSignWithoutDigits", "1e+ 2\n", "not a number"),
    stops_at_hours("TwoSigns", "+-5 2\n", "not a number"),
    stops_at_hours("ExponentWithoutNumber", "e5 2\n", "not a number"),
    stops_at_hours("FullWidthDigit", "\xef\xbc\x95 2\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(Glued, Dialogue, testing::ValuesIn(glued), case_name<Case>);

// Decimal text only, whatever else a C library's conversion may take.
const Case not_decimal[] = {
    stops_at_hours("Hexadecimal", "0x10 5\n", "not a number"),
    stops_at_hours("HexadecimalFloat", "0X1p3 5\n", "not a number"),
    stops_at_hours("Inf", "inf 5\n", "not a number"),
    stops_at_hours("NegativeInf", "-inf 5\n", "not a number"),
    stops_at_hours("Infinity", "infinity 5\n", "not a number"),
    stops_at_hours("NaN", "nan 5\n", "not a number"),
    stops_at_rate("RateNaN", "5 NAN\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(NotDecimal, Dialogue, testing::ValuesIn(not_decimal), case_name<Case>);

// The exact decimal text of k * 2^e, every digit of it: of a double, or, for an odd k, of the
// point halfway between two doubles.
std::string exactly(std::uint64_t k, int e) {
    std::vector<int> digits; // the least significant first
    for (; k > 0; k /= 10)
        digits.push_back(static_cast<int>(k % 10));
    for (int i = 0; i < std::abs(e); ++i) {
        int carry = 0;
        for (int &digit : digits) {
            const int product = digit * (e < 0 ? 5 : 2) + carry;
            digit = product % 10;
            carry = product / 10;
        }
        if (carry > 0)
            digits.push_back(carry);
    }
    if (e < 0) // k * 5^-e * 10^e: the point goes -e digits from the right
        digits.resize(std::max(digits.size(), static_cast<std::size_t>(1 - e)), 0);
    std::string text;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (e < 0 && digits.rend() - digit == -e)
            text += '.';
        text += static_cast<char>('0' + *digit);
    }
    return text;
}

const std::string far_out(1'000'000, '0');

// The number, a hair above: a million zeros and then a 1.
std::string above(const std::string &number) {
    return number + (number.find('.') == std::string::npos ? "." : "") + far_out + "1";
}

// The number, a hair below: its last digit, which is not zero, one less, then a million nines.
std::string below(std::string number) {
    --number.back();
    return number + (number.find('.') == std::string::npos ? "." : "") +
           std::string(far_out.size(), '9');
}

// The answer is the double nearest to the decimal number written, ties to even, however many
// digits it takes. The result shows only six digits, so each case is a tie, or a hair from one,
// where rounding the answer the other way changes the result: at the bottom of the range, where a
// product becomes the least double or 0, and at the top, where a number becomes too large.
const std::string least_half = exactly(1, -1075);                      // half the least double
const std::string normal_half = exactly((1ULL << 53) + 1, -1075);      // 768 significant digits
const std::string largest_half = exactly((1ULL << 54) - 1, 1024 - 54); // half past the largest
const Case exact[] = {
    earned("LeastHalfTiesToZero", least_half + "\n1e300\n", "0"),
    earned("LeastHalfAndAHairRoundsUp", above(least_half) + "\n1e300\n", "4.94066e-24"),
    earned("Subnormal", "4.9406564584124654e-324\n1e300\n", "4.94066e-24"),
    earned("JustAboveLeastHalf", "2.4703282292062328e-324\n1e300\n", "4.94066e-24"),
    earned("JustBelowLeastHalf", "2.4703282292062327e-324\n1e300\n", "0"),
    // 2^-1022 + 2^-1075 reads as 2^-1022 only if all of its 768 digits are weighed; times 2^-53,
    // that is the tie 2^-1075, and 0.
    earned("LongestTieTiesToEven", normal_half + "\n1.1102230246251565e-16\n", "0"),
    earned("LongestTieAndAHairRoundsUp", above(normal_half) + "\n1.1102230246251565e-16\n",
           "4.94066e-324"),
    // Zeros past the 768 digits are no hair above: the tie stands.
    earned("LongestTieAndZerosTiesToEven", normal_half + "000\n1.1102230246251565e-16\n", "0"),
    stops_at_hours("LargestHalfTiesPastTheLargest", largest_half + "\n1\n", "out of range"),
    earned("LargestHalfLessAHairIsTheLargest", below(largest_half) + "\n1\n", "1.79769e+308"),
    earned("LargestWrittenShort", "1.7976931348623158e308\n1\n", "1.79769e+308"),
    stops_at_hours("JustPastTheLargest", "1.7976931348623159e308\n1\n", "out of range"),
    earned("TooSmallReadsAsZero", "1e-400\n5\n", "0"),
    earned("TooSmallNegativeReadsAsNegativeZero", "-1e-400\n5\n", "-0"),
};
INSTANTIATE_TEST_SUITE_P(Exact, Dialogue, testing::ValuesIn(exact), case_name<Case>);

// The product is the exact product rounded once to a double, ties to even. Each case is one where
// rounding it twice, first to a wider format and then to a double, as x87 arithmetic does, changes
// the result: a product a fraction of a unit above the largest double is the largest; one that
// rounds past it is out of range, never inf; and near the least double, and where a product lies a
// hair from halfway between two six-digit results, a second rounding moves it one unit and the
// six digits with it.
const Case rounded_once[] = {
    earned("AFractionAboveTheLargestIsTheLargest", "1.2644816653244333 1.42168382837016e308\n",
           "1.79769e+308"),
    product_too_large("RoundingPastTheLargestIsOutOfRange",
                      "1.7170712869520115 1.0469531163458082e308\n"),
    earned("SubnormalRoundedUp", "9.876047406171688e-151 3.074138133234555e-171\n", "3.0385e-321"),
    earned("SubnormalRoundedDown", "2.2322230235326324e-151 2.663748194071289e-170\n",
           "5.94361e-321"),
    earned("SixDigitsRoundedDown", "94.52603705384823 0.20247490105924026\n", "19.1391"),
    earned("SixDigitsRoundedUp", "77.97172568850677 0.000472743801352512\n", "0.0368607"),
};
INSTANTIATE_TEST_SUITE_P(RoundedOnce, Dialogue, testing::ValuesIn(rounded_once), case_name<Case>);

// Long answers are read whole and placed right, however many digits or zeros they hold and
// however long their exponent.
const Case long_answers[] = {
    earned("MillionLeadingZeros", far_out + "40\n12.5\n", "500"),
    earned("MillionZerosAfterThePoint", "0." + far_out + "1e1000002\n2\n", "20"),
    earned("MillionTrailingZeros", "1" + far_out + "e-1000000\n12.5\n", "12.5"),
    earned("MillionZerosInTheExponent", "1e" + far_out + "2\n12.5\n", "1250"),
    earned("MillionDigitsAfterThePoint", "40." + std::string(1'000'000, '4') + "\n1\n", "40.4444"),
    stops_at_hours("ExponentPastAnyCount", "1e99999999999999999999999999\n1\n", "out of range"),
    earned("NegativeExponentPastAnyCount", "1e-99999999999999999999999999\n1\n", "0"),
    earned("ZeroWithAHugeExponent", "0e99999999999999999999999999\n1\n", "0"),
    earned("ZerosWithAHugeExponent", far_out + ".0e99999999999999999999\n1\n", "0"),
};
INSTANTIATE_TEST_SUITE_P(LongAnswers, Dialogue, testing::ValuesIn(long_answers), case_name<Case>);

TEST(Arguments, AreIgnored) {
    Invocation how{"40\n12.5\n"};
    how.args = {"--help", "-x", "7"};
    const Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "500" + line_end);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Answers and result keep the classic locale's period whatever the environment asks for. In the
// German locale, built here for the test, 1,5 is one and a half. Only a dynamically linked build
// can fail this: linked statically, the C++ library's numpunct keeps the period even in a named
// locale.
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
        "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "cannot build the de_DE.UTF-8 locale: " << build;

    Invocation how;
    how.environment = {{"LOCPATH", locales}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}};
    how.input = "1.5\n2.25\n";
    Result r = run(how);
    EXPECT_EQ(r.out, prompts + result_text + "3.375\n");
    EXPECT_EQ(r.status, 0);

    how.input = "1,5\n2\n";
    r = run(how);
    EXPECT_EQ(r.out, first_prompt);
    EXPECT_EQ(r.err, "earnings: hours worked: not a number\n");
    EXPECT_EQ(r.status, 1);
#endif
}

// Descriptors as the system has them, with 64-bit offsets everywhere: Windows' C runtime has the
// calls under names of its own.
#ifdef _WIN32
std::int64_t seek(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
bool put(int fd, const std::string &text) {
    return _write(fd, text.data(), static_cast<unsigned int>(text.size())) ==
           static_cast<int>(text.size());
}
bool make_pipe(int ends[2]) { return _pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) == 0; }
void close_descriptor(int fd) { _close(fd); }
#else
std::int64_t seek(int fd, std::int64_t offset, int whence) {
    if (static_cast<off_t>(offset) != offset) // 32-bit offsets
        return -1;
    return lseek(fd, static_cast<off_t>(offset), whence);
}
bool put(int fd, const std::string &text) {
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}
bool make_pipe(int ends[2]) {
    return pipe(ends) == 0 && fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
           fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}
void close_descriptor(int fd) { close(fd); }
#endif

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
        EXPECT_EQ(run(how).err, "earnings: hours worked: out of range" + line_end);
        EXPECT_EQ(run(how).out, prompts + result_text + "6" + line_end);
        const Result last = run(how);
        EXPECT_EQ(last.err, "earnings: hours worked: no answer" + line_end);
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

// Through a pipe as from a file: a CR is white space, and a byte 0x1A, Ctrl-Z, is a byte like any
// other, which no number is glued to.
TEST(PipedInput, IsReadByteForByte) {
    const struct {
        std::string input, out, err;
    } cases[] = {
        {"40\r\n12.5\r\n", prompts + result_text + "500" + line_end, ""},
        {"40\x1a\r\n12.5\r\n", first_prompt, "earnings: hours worked: not a number" + line_end},
        {"40\n\x1a\n12.5\n", prompts, "earnings: pay per hour: not a number" + line_end},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        int ends[2];
        ASSERT_TRUE(make_pipe(ends));
        const bool sent = put(ends[1], c.input); // far less than a pipe holds
        close_descriptor(ends[1]);
        Invocation how;
        how.in = Stdin::descriptor;
        how.descriptor = ends[0];
        const Result r = sent ? run(how) : Result{};
        close_descriptor(ends[0]);
        ASSERT_TRUE(sent);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    }
}

std::string read_error(int error) {
    return std::string("earnings: read error: ") + std::strerror(error) + line_end;
}

// A read that fails is an error wherever it falls: before an answer, inside it, or where the
// byte that would end it should be; never a short answer taken as whole. Standard input here is a
// non-blocking pipe that holds the input and stays open, so the read after it fails with EAGAIN.
// An answer already ended by a blank stands.
TEST(ReadError, EndsTheDialogueWhereverItFalls) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' C runtime has no non-blocking pipes";
#endif
    const struct {
        const char *input;
        std::string out;
        int status;
    } cases[] = {
        {"", first_prompt, 1},     {" \n", first_prompt, 1},
        {"4", first_prompt, 1},    {"-", first_prompt, 1},
        {"4.", first_prompt, 1},   {"4e", first_prompt, 1},
        {"4e-1", first_prompt, 1}, {"40 ", prompts, 1},
        {"40 12", prompts, 1},     {"40 12 ", prompts + result_text + "480" + line_end, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        Invocation how{c.input};
        how.in = Stdin::stalled;
        const Result r = run(how);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.status == 0 ? "" : read_error(EAGAIN));
        EXPECT_EQ(r.status, c.status);
    }
}

struct StreamCase {
    const char *name;
    std::string input;
    Stdin in;
    Stdout out;
    std::size_t room;  // for Stdout::limited
    std::string shown; // standard output, where it is a file
    std::string err;
    int status;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class BrokenStream : public testing::TestWithParam<StreamCase> {};

// A stream that cannot be used is an error with the system's reason, never a success; a reader
// that has gone away ends the program by SIGPIPE, as it ends any filter.
TEST_P(BrokenStream, IsAnErrorWithTheSystemsReason) {
    const StreamCase &c = GetParam();
#ifdef _WIN32
    if (c.out == Stdout::full || c.out == Stdout::limited)
        GTEST_SKIP() << "Windows has no /dev/full, nor a limit on the size of a file";
    // Started with no handle for a stream, a program is given one by wine: its own standard
    // stream, which it may wait on.
    if (c.in == Stdin::closed || c.out == Stdout::closed)
        GTEST_SKIP() << "a program started with no standard handle may be given one";
#else
    if (c.out == Stdout::full && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full";
#endif
    Invocation how{c.input, c.in, c.out};
    how.room = c.room;
    const Result r = run(how);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    if (c.out == Stdout::captured || c.out == Stdout::limited) {
        EXPECT_EQ(r.out, c.shown);
    }
}

const std::string no_space = "earnings: write error: No space left on device\n";
const std::string too_large = "earnings: write error: File too large\n";

std::string error_line(const char *what, int error) {
    return std::string("earnings: ") + what + ": " + std::strerror(error) + line_end;
}

#ifdef _WIN32
// Windows has no SIGPIPE: the write fails, and is a write error like any other.
const std::string reader_gone = error_line("write error", EINVAL);
constexpr int reader_gone_status = 1;
// A directory's handle reads as a call the runtime cannot make.
const std::string unreadable = error_line("read error", EINVAL);
#else
const std::string reader_gone;
constexpr int reader_gone_status = 128 + SIGPIPE;
const std::string unreadable = error_line("read error", EISDIR);
#endif

// A prompt that cannot be written is reported before anything the answers would have caused.
const StreamCase broken_streams[] = {
    {"StdoutFull", "40\n12.5\n", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutFullAndNoAnswer", "", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutFullAndNotANumber", "forty\n", Stdin::file, Stdout::full, 0, "", no_space, 1},
    {"StdoutClosed", "40\n12.5\n", Stdin::file, Stdout::closed, 0, "",
     error_line("write error", EBADF), 1},
    {"StdoutFullAtSecondPrompt", "40\n", Stdin::file, Stdout::limited, first_prompt.size(),
     first_prompt, too_large, 1},
    {"StdoutFullAtSecondPromptAndProductTooLarge", "1e200 1e200\n", Stdin::file, Stdout::limited,
     first_prompt.size(), first_prompt, too_large, 1},
    {"StdoutFullAtResult", "40\n12.5\n", Stdin::file, Stdout::limited, prompts.size(), prompts,
     too_large, 1},
    {"StdoutReaderGone", "40\n12.5\n", Stdin::file, Stdout::widowed, 0, "", reader_gone,
     reader_gone_status},
    {"StdinUnreadable", "", Stdin::directory, Stdout::captured, 0, first_prompt, unreadable, 1},
    {"StdinClosed", "", Stdin::closed, Stdout::captured, 0, first_prompt,
     error_line("read error", EBADF), 1},
};
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStream, testing::ValuesIn(broken_streams),
                         case_name<StreamCase>);

// An answer cut off by the end of the input is not a number, wherever in its exponent it ends;
// two signs in an exponent, or a no-break space (0xA0 in Latin-1) by a number, are not one either.
const Case cut_short[] = {
    stops_at_hours("InputEndsAfterExponentSign", "4e+", "not a number"),
    stops_at_hours("InputEndsAfterExponentMinus", "4e-", "not a number"),
    stops_at_rate("RateInputEndsAfterExponentSign", "40\n4e+", "not a number"),
    stops_at_hours("TwoSignsInTheExponent", "1e+-5 2\n", "not a number"),
    stops_at_hours("ByteA0AfterANumber", "40\xa0 12.5\n", "not a number"),
    stops_at_hours("ByteA0BeforeANumber",
                   "\xa0"
                   "40 12.5\n",
                   "not a number"),
    stops_at_rate("RateByteA0AfterANumber", "40 12.5\xa0\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(CutShort, Dialogue, testing::ValuesIn(cut_short), case_name<Case>);

// The number, with zeros after it up to 768 significant digits, and then a 1: the first digit
// that the conversion does not keep, which alone tells that the number lies above it.
std::string one_past_the_kept(const std::string &number) {
    const auto digits = static_cast<std::size_t>(std::count_if(
        number.begin() + static_cast<std::ptrdiff_t>(number.find_first_of("123456789")),
        number.end(), [](char c) { return c != '.'; }));
    return number + std::string(768 - digits, '0') + "1";
}

// 2^-1023 + 2^-1075, halfway between two subnormals, in fewer than 768 digits; times 2^-52, the
// even one of them is the tie 2^-1075, and 0.
const std::string subnormal_half = exactly((1ULL << 52) + 1, -1075);
const Case hair_past_the_kept[] = {
    earned("NormalTieAndTheFirstDigitNotKept",
           one_past_the_kept(normal_half) + "\n1.1102230246251565e-16\n", "4.94066e-324"),
    // Zeros after the hair, past a block's edge, do not take it back.
    earned("NormalTieAHairAndABlockOfZeros",
           one_past_the_kept(normal_half) + std::string(70'000, '0') + "\n1.1102230246251565e-16\n",
           "4.94066e-324"),
    earned("SubnormalTieTiesToEven", subnormal_half + "\n2.220446049250313e-16\n", "0"),
    earned("SubnormalTieAndZerosTiesToEven",
           subnormal_half + std::string(800, '0') + "\n2.220446049250313e-16\n", "0"),
    earned("SubnormalTieAndTheFirstDigitNotKept",
           one_past_the_kept(subnormal_half) + "\n2.220446049250313e-16\n", "4.94066e-324"),
};
INSTANTIATE_TEST_SUITE_P(HairPastTheKept, Dialogue, testing::ValuesIn(hair_past_the_kept),
                         case_name<Case>);

// A regular file is read a block of 65536 bytes at a time, so these blanks bring an answer, or a
// part of one, to either side of a block's edge.
std::string blanks(std::size_t size) { return std::string(size, ' '); }
const Case block_edges[] = {
    earned("AnswerTwoBytesBeforeTheEdge", blanks(65534) + "40 12.5\n", "500"),
    earned("AnswerAcrossTheEdge", blanks(65535) + "40 12.5\n", "500"),
    earned("AnswerAtTheEdge", blanks(65536) + "40 12.5\n", "500"),
    earned("AnswerAByteAfterTheEdge", blanks(65537) + "40 12.5\n", "500"),
    earned("SignBeforeTheEdge", blanks(65535) + "-4 2\n", "-8"),
    earned("ExponentSignBeforeTheEdge", blanks(65533) + "4e+1 2\n", "80"),
    earned("PointBeforeTheEdge", blanks(65534) + "4.5 2\n", "9"),
    earned("SecondAnswerAtTheEdge", "40" + blanks(65534) + "12.5", "500"),
    earned("SecondAnswerEndsAtTheEdge", "40" + blanks(65530) + "12.5", "500"),
    stops_at_hours("ExponentSignEndsInputAtTheEdge", blanks(65533) + "4e+", "not a number"),
    stops_at_rate("BlanksToTheEdgeThenNothing", "40" + blanks(65534), "no answer"),
    stops_at_hours("GluedAcrossTheEdge", blanks(65535) + "4x 2\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(BlockEdges, Dialogue, testing::ValuesIn(block_edges), case_name<Case>);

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
// of one that is not a number, or the rest of the line of one out of range. The same holds after
// a write error.
TEST(SharedInput, IsLeftWhereAFailedRunStopped) {
    const struct {
        const char *name;
        std::string input;
        Stdout out;
        std::size_t room;
        std::int64_t offset;
    } cases[] = {
        {"NotANumber", far_in + "40 12.5x 3 4\n", Stdout::captured, 0, after_12_5},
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
        for (const Sigpipe sigpipe : {Sigpipe::standard, Sigpipe::ignored, Sigpipe::blocked}) {
            SCOPED_TRACE(std::string(place.name) + ", SIGPIPE " +
                         (sigpipe == Sigpipe::standard ? "as from a shell"
                          : sigpipe == Sigpipe::ignored ? "ignored"
                                                        : "blocked"));
            const bool ends_run = sigpipe == Sigpipe::standard;
            const InputFile file(far_input);
            Invocation how = file.how();
            how.out = Stdout::deserted;
            how.room = place.room;
            how.sigpipe = sigpipe;
            const Result r = run(how);
            EXPECT_EQ(r.out, prompts.substr(0, place.room)) << "the pipe was not filled";
            EXPECT_EQ(r.err, ends_run ? "" : "earnings: write error: Broken pipe\n");
            EXPECT_EQ(r.status, ends_run ? 128 + SIGPIPE : 1);
            EXPECT_EQ(file.offset(), place.offset);
            EXPECT_EQ(run(file.how()).out, prompts + result_text + place.next + line_end);
        }
#endif
}

// The same holds when it is the diagnostic that meets a pipe whose reader has gone.
TEST(SharedInput, IsGivenBackOnceWhenTheReaderOfStandardErrorHasGone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no SIGPIPE";
#else
    for (const Sigpipe sigpipe : {Sigpipe::standard, Sigpipe::ignored}) {
        SCOPED_TRACE(sigpipe == Sigpipe::standard ? "SIGPIPE as from a shell" : "SIGPIPE ignored");
        const InputFile file(far_in + "40 12.5x" + blanks(100'000) + "3 4\n");
        Invocation how = file.how();
        how.err_widowed = true;
        how.sigpipe = sigpipe;
        const Result r = run(how);
        EXPECT_EQ(r.out, prompts);
        EXPECT_EQ(r.status, sigpipe == Sigpipe::standard ? 128 + SIGPIPE : 1);
        EXPECT_EQ(file.offset(), after_12_5);
    }
#endif
}

} // namespace
} // namespace earnings_test
