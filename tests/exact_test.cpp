// SPDX-License-Identifier: MIT
// Exact reading, as the manual's DESCRIPTION has it: each answer stands for the double nearest to
// what is written, ties to even, however many digits that takes and wherever the blocks of the
// input cut it, and the product is the exact product rounded once.

#include "dialogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace earnings_test {
namespace {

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

// The number, with zeros after it up to 768 significant digits, and then a 1: the first digit
// that the conversion does not keep, which alone tells that the number lies above it.
std::string one_past_the_kept(const std::string &number) {
    const auto digits = static_cast<std::size_t>(std::count_if(
        number.begin() + static_cast<std::ptrdiff_t>(number.find_first_of("123456789")),
        number.end(), [](char c) { return c != '.'; }));
    return number + std::string(768 - digits, '0') + "1";
}

// The answer is the double nearest to the decimal number written, ties to even, however many
// digits it takes. The result shows only six digits, so each case is a tie, or a hair from one,
// where rounding the answer the other way changes the result: at the bottom of the range, where a
// product becomes the least double or 0, and at the top, where a number becomes too large. The
// digits past the 768 that decide the rounding count only as whether one of them is not zero.
const std::string least_half = exactly(1, -1075);                      // half the least double
const std::string normal_half = exactly((1ULL << 53) + 1, -1075);      // 768 significant digits
const std::string largest_half = exactly((1ULL << 54) - 1, 1024 - 54); // half past the largest
// 2^-1023 + 2^-1075, halfway between two subnormals, in fewer than 768 digits; times 2^-52, the
// even one of them is the tie 2^-1075, and 0.
const std::string subnormal_half = exactly((1ULL << 52) + 1, -1075);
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
    earned("NormalTieAndTheFirstDigitNotKept",
           one_past_the_kept(normal_half) + "\n1.1102230246251565e-16\n", "4.94066e-324"),
    // Zeros after the hair, past a block's edge, do not take it back.
    earned("NormalTieAHairAndABlockOfZeros",
           one_past_the_kept(normal_half) + std::string(read_size, '0') +
               "\n1.1102230246251565e-16\n",
           "4.94066e-324"),
    earned("SubnormalTieTiesToEven", subnormal_half + "\n2.220446049250313e-16\n", "0"),
    earned("SubnormalTieAndZerosTiesToEven",
           subnormal_half + std::string(800, '0') + "\n2.220446049250313e-16\n", "0"),
    earned("SubnormalTieAndTheFirstDigitNotKept",
           one_past_the_kept(subnormal_half) + "\n2.220446049250313e-16\n", "4.94066e-324"),
    stops_at_hours("LargestHalfTiesPastTheLargest", largest_half + "\n1\n", "out of range"),
    earned("LargestHalfLessAHairIsTheLargest", below(largest_half) + "\n1\n", "1.79769e+308"),
    earned("LargestWrittenShort", "1.7976931348623158e308\n1\n", "1.79769e+308"),
    stops_at_hours("JustPastTheLargest", "1.7976931348623159e308\n1\n", "out of range"),
    earned("TooSmallReadsAsZero", "1e-400\n5\n", "0"),
    earned("TooSmallNegativeReadsAsNegativeZero", "-1e-400\n5\n", "-0"),
};
INSTANTIATE_TEST_SUITE_P(Exact, Dialogue, testing::ValuesIn(exact), case_name<Case>);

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

// The counts of digits do not saturate before an answer of any length that a pipe brings in good
// time: one of more than 2^27 digits, streamed as the program reads it, is placed exactly, its
// digits counted before the point and its zeros after it.
TEST(LongAnswers, AreCountedPast2To27Digits) {
    constexpr std::size_t zeros = (std::size_t{1} << 27) + 1;
    const struct {
        const char *name;
        std::string head;
        std::string tail;
    } cases[] = {
        {"digits", "1", "e-" + std::to_string(zeros) + " 12.5\n"},
        {"zeros after the point", "0.", "1e" + std::to_string(zeros + 1) + " 12.5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Invocation how{c.head};
        how.in = Stdin::streamed;
        how.fill = '0';
        how.fill_count = zeros;
        how.tail = c.tail;
        const Result r = run(how);
        EXPECT_EQ(r.out, prompts + result_text + "12.5" + line_end);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// A file is read a block at a time, so these blanks bring an answer, or a part of one, to either
// side of a block's edge: each part of the grammar that may be cut there, and the ends of the
// input and of an answer that fall on it.
const Case block_edges[] = {
    earned("AnswerTwoBytesBeforeTheEdge", blanks(read_size - 2) + "40 12.5\n", "500"),
    earned("AnswerAcrossTheEdge", blanks(read_size - 1) + "40 12.5\n", "500"),
    earned("AnswerAtTheEdge", blanks(read_size) + "40 12.5\n", "500"),
    earned("AnswerAByteAfterTheEdge", blanks(read_size + 1) + "40 12.5\n", "500"),
    earned("SignBeforeTheEdge", blanks(read_size - 1) + "-4 2\n", "-8"),
    earned("ExponentSignBeforeTheEdge", blanks(read_size - 3) + "4e+1 2\n", "80"),
    earned("PointBeforeTheEdge", blanks(read_size - 2) + "4.5 2\n", "9"),
    earned("SecondAnswerAtTheEdge", "40" + blanks(read_size - 2) + "12.5", "500"),
    earned("SecondAnswerEndsAtTheEdge", "40" + blanks(read_size - 6) + "12.5", "500"),
    stops_at_hours("ExponentSignEndsInputAtTheEdge", blanks(read_size - 3) + "4e+", "not a number"),
    stops_at_rate("BlanksToTheEdgeThenNothing", "40" + blanks(read_size - 2), "no answer"),
    stops_at_hours("GluedAcrossTheEdge", blanks(read_size - 1) + "4x 2\n", "not a number"),
};
INSTANTIATE_TEST_SUITE_P(BlockEdges, Dialogue, testing::ValuesIn(block_edges), case_name<Case>);

// The product is the exact product rounded once to a double, ties to even, where rounding it
// twice, first to a wider format and then to a double, as x87 arithmetic rounds, would change the
// result: a product a fraction of a unit above the largest double is the largest, and one that
// rounds past it is out of range, never inf; near the least double, and where a product lies a
// hair from halfway between two six-digit results, a second rounding moves it one unit and the six
// digits with it.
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

} // namespace
} // namespace earnings_test
