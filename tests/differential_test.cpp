// SPDX-License-Identifier: MIT
// Runs the program on generated inputs and compares each run, byte for byte, with what a model of
// the dialogue expects. The model takes each answer whole, up to the white space after it, judges
// it against the grammar, and converts it with std::from_chars where the C++ library has it for
// double, or else with strtod, given the whole text; it writes the result with a string stream.
// It multiplies the two answers in whole numbers, rounding by hand, so that a build whose
// floating-point product is not the exact one rounded once fails rather than agrees.
//
// The inputs come from a seeded generator, so a failure is reproduced by its seed.
// EARNINGS_DIFF_SEED sets another seed, and EARNINGS_DIFF_CASES the number of cases in each of
// the six shards; to run many more by hand, without CTest's time limit:
//   EARNINGS_DIFF_CASES=100000 out/gcc/tests/earnings_tests --gtest_filter='Generated/*'

#include "runner/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace earnings_test {
namespace {

// ---- The model ----------------------------------------------------------------------------

struct Expected {
    std::string out, err;
    int status;
};

bool is_space(char c) { return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a whole answer is a number: an optional sign, digits with at most one period and at
// least one digit, then optionally an e or E, an optional sign and at least one digit.
bool is_number(std::string_view text) {
    std::size_t at = 0;
    const auto sign = [&] {
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
    };
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        return at - from;
    };
    sign();
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        sign();
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

// The double nearest to a number, ties to even, or nothing when that is beyond the largest.
std::optional<double> nearest(std::string_view number) {
    const bool negative = number[0] == '-';
    if (number[0] == '+' || negative) // from_chars takes no plus sign
        number.remove_prefix(1);
    double value = 0;
#ifdef __cpp_lib_to_chars
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Too large or too small, from_chars does not say which; strtod's infinity or zero does.
    if (ec == std::errc::result_out_of_range)
        value = std::isinf(std::strtod(std::string(number).c_str(), nullptr)) ? HUGE_VAL : 0;
    else if (ec != std::errc() || end != number.data() + number.size())
        ADD_FAILURE() << "the model cannot read " << number.substr(0, 100);
#else
    value = std::strtod(std::string(number).c_str(), nullptr);
#endif
    if (std::isinf(value))
        return std::nullopt;
    return negative ? -value : value;
}

struct Answer {
    double value = 0;
    const char *problem = nullptr; // why there is no value
};

Answer read_answer(std::string_view input, std::size_t &pos) {
    while (pos < input.size() && is_space(input[pos]))
        ++pos;
    if (pos == input.size())
        return {0, "no answer"};
    const std::size_t start = pos;
    while (pos < input.size() && !is_space(input[pos]))
        ++pos;
    const std::string_view text = input.substr(start, pos - start);
    if (!is_number(text))
        return {0, "not a number"};
    const std::optional<double> value = nearest(text);
    if (!value)
        return {0, "out of range"};
    return {*value, nullptr};
}

// A whole number below 2^128, as two halves: the product of two significands.
struct Wide {
    std::uint64_t high, low;

    static Wide product(std::uint64_t a, std::uint64_t b) {
        constexpr std::uint64_t half = 0xffff'ffff;
        const std::uint64_t a0 = a & half, a1 = a >> 32, b0 = b & half, b1 = b >> 32;
        const std::uint64_t low = a0 * b0, middle1 = a0 * b1, middle2 = a1 * b0;
        const std::uint64_t middle = (low >> 32) + (middle1 & half) + (middle2 & half);
        return {a1 * b1 + (middle1 >> 32) + (middle2 >> 32) + (middle >> 32),
                (middle << 32) | (low & half)};
    }

    [[nodiscard]] int bits() const {
        int n = 0;
        for (Wide w = *this; w.high != 0 || w.low != 0; w = w.shifted(1))
            ++n;
        return n;
    }
    // This divided by 2^n, rounded down, for n from 0 to 127.
    [[nodiscard]] Wide shifted(int n) const {
        if (n == 0)
            return *this;
        if (n >= 64)
            return {0, high >> (n - 64)};
        return {high >> n, (low >> n) | (high << (64 - n))};
    }
    [[nodiscard]] bool bit(int n) const {
        return ((n >= 64 ? high >> (n - 64) : low >> n) & 1) != 0;
    }
    // Whether any of the bits below bit n is set.
    [[nodiscard]] bool any_below(int n) const {
        const auto mask = [](int k) {
            return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
        };
        return (low & mask(n)) != 0 || (n > 64 && (high & mask(n - 64)) != 0);
    }
};

// The product of two finite doubles, rounded once to a double, ties to even, subnormals and all,
// or nothing where it rounds past the largest double. It is worked out in whole numbers, so that
// it shares nothing with the floating-point arithmetic of the program or of the target, such as
// one that flushes subnormal products to zero: each double is m * 2^e with m a whole number below
// 2^53, and the product is m1 * m2 * 2^(e1 + e2), cut to 53 bits, or to a multiple of the least
// double, by hand.
std::optional<double> product(double a, double b) {
    const auto split = [](double x, std::uint64_t &m, int &e) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        const int biased = static_cast<int>((bits >> 52) & 0x7ff);
        m = (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
        e = std::max(biased, 1) - 1075;
        return bits >> 63;
    };
    std::uint64_t ma = 0, mb = 0;
    int ea = 0, eb = 0;
    const std::uint64_t sign = (split(a, ma, ea) ^ split(b, mb, eb)) << 63;
    const Wide exact = Wide::product(ma, mb);
    const int e = ea + eb;

    // The result is m * 2^f: 53 bits of the exact product where it is normal, and its bits from
    // 2^-1074 up where it is not.
    std::uint64_t m = 0;
    int f = 0;
    const int n = exact.bits();
    if (n != 0) {
        f = std::max(e + n - 53, -1074);
        const int cut = f - e; // the bits dropped, or, if negative, the zeros added
        if (cut <= 0) {
            m = exact.low << -cut; // below 2^53, so exact.high is 0
        } else if (cut < 128) {
            m = exact.shifted(cut).low;
            if (exact.bit(cut - 1) && (exact.any_below(cut - 1) || (m & 1) != 0))
                ++m;                       // above halfway, or halfway and odd
        }                                  // else below a quarter of the least double: 0
        if (m == std::uint64_t{1} << 53) { // rounded up to the next power of two
            m >>= 1;
            ++f;
        }
    }
    std::uint64_t bits = sign;
    if (m >= std::uint64_t{1} << 52) { // normal
        const auto biased = static_cast<std::uint64_t>(f + 1075);
        if (biased > 2046)
            return std::nullopt;
        bits |= biased << 52 | (m & ((std::uint64_t{1} << 52) - 1));
    } else { // subnormal, or zero: f is -1074
        bits |= m;
    }
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The result as the standard streams write a double by default, which is %g: a formatter that
// shares no code with the program's std::to_chars.
std::string general(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

Expected model(std::string_view input) {
    std::size_t pos = 0;
    Expected e{first_prompt, "", 1};
    const Answer hours = read_answer(input, pos);
    if (hours.problem) {
        e.err = diagnostic("hours worked", hours.problem);
        return e;
    }
    e.out += second_prompt;
    const Answer rate = read_answer(input, pos);
    if (rate.problem) {
        e.err = diagnostic("pay per hour", rate.problem);
        return e;
    }
    const std::optional<double> earnings = product(hours.value, rate.value);
    if (!earnings) {
        e.err = diagnostic("amount earned", "out of range");
        return e;
    }
    e.out += result_text + general(*earnings) + line_end;
    e.status = 0;
    return e;
}

// ---- The model, pinned -----------------------------------------------------------------------

// The seeded cases check the model only through the six digits that the program prints, where a
// product one unit off in its last place shows only near a six-digit boundary, at a subnormal tie
// or at the edge of the range, which they do not reach. Here the model's product is compared bit
// for bit with the double that the exact product rounds to, written out, in each of those places
// and where the bits dropped are a hair above halfway, and the program's run with the model's on
// the same answers.
TEST(Model, RoundsTheExactProductOnceWhereOneUnitShows) {
    const struct {
        const char *name, *hours, *rate;
        std::optional<double> product;
    } pins[] = {
        {"an exact product", "40", "12.5", 500.0},
        // 19.13915 lies between these two doubles, so their neighbours print 19.1392 and 19.1391.
        {"rounded down, just below a six-digit boundary", "48.893025764320186", "0.39144949",
         0x1.3239f559b3d07p+4},
        {"rounded up, just above it", "48.89302576432019", "0.39144949", 0x1.3239f559b3d08p+4},
        // Its two bits past the 53 kept are 11: three quarters of a unit above the even double
        // below, rounded up, where a tie would stay.
        {"the last bit dropped counted", "1.794269062", "3", 0x1.587fe9b622cd7p+2},
        // Three and five halves of the least double: ties, which go to the even two.
        {"a subnormal tie rounded up to even", "1.5e-323", "0.5", 0x0.0000000000002p-1022},
        {"a subnormal tie rounded down to even", "2.5e-323", "0.5", 0x0.0000000000002p-1022},
        {"a fraction of a unit above the largest", "1.2644816653244333", "1.42168382837016e308",
         0x1.fffffffffffffp+1023},
        {"rounded past the largest", "1.7170712869520115", "1.0469531163458082e308", std::nullopt},
        // All 128 bits of the exact product dropped: far below half the least double, 0.
        {"every bit cut", "1e-310", "1.985e-23", 0.0},
    };
    const auto bits = [](double value) {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    for (const auto &pin : pins) {
        SCOPED_TRACE(pin.name);
        const std::optional<double> product =
            earnings_test::product(*nearest(pin.hours), *nearest(pin.rate));
        ASSERT_EQ(product.has_value(), pin.product.has_value());
        if (product) {
            EXPECT_EQ(bits(*product), bits(*pin.product))
                << std::hexfloat << *product << " is not " << *pin.product;
        }
        const std::string input = std::string(pin.hours) + " " + pin.rate + "\n";
        const Expected e = model(input);
        const Result r = run(input);
        EXPECT_EQ(r.out, e.out);
        EXPECT_EQ(r.err, e.err);
        EXPECT_EQ(r.status, e.status);
    }
}

// ---- The generator --------------------------------------------------------------------------

class Generator {
  public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    // Two well-formed answers, with white space of every kind around and between them.
    std::string good_pair() {
        std::string input = space(0);
        input += number();
        input += space(1);
        input += number();
        if (below(3) != 0) // else no final line end
            input += space(1);
        return input;
    }

    // Anything at all: malformed answers, a missing one, numbers out of range, stray bytes.
    std::string bad_pair() {
        std::string input = space(0);
        const std::size_t answers = below(4);
        for (std::size_t i = 0; i < answers; ++i) {
            input += below(3) == 0 ? number() : malformed();
            input += below(4) == 0 ? std::string() : space(1);
        }
        return input;
    }

  private:
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    template <std::size_t N> std::string pick(const std::string_view (&choices)[N]) {
        return std::string(choices[below(N)]);
    }

    static constexpr std::string_view signs[] = {"", "+", "-"};

    std::string digits(std::size_t most, std::size_t least = 0) {
        std::string text;
        for (std::size_t n = least + below(most - least + 1); n > 0; --n)
            text += static_cast<char>('0' + below(10));
        return text;
    }

    std::string space(std::size_t least) {
        static constexpr std::string_view kinds = "  \t\n\n\r\v\f";
        std::string text;
        for (std::size_t n = least + below(4); n > 0; --n)
            text += kinds[below(kinds.size())];
        return text;
    }

    std::string number() {
        switch (below(8)) {
        case 0: return long_number();
        case 1: return subnormal();
        default: return short_number();
        }
    }

    std::string exponent() {
        std::string text = below(2) == 0 ? "e" : "E";
        text += pick(signs);
        switch (below(8)) {
        case 0: return text + std::string(1 + below(30), '0') + digits(3, 1); // leading zeros
        case 1: return text + digits(30, 19); // past any count a program may keep
        case 2: // enough that the product, or the number itself, leaves the range of a double
            return text + std::to_string(130 + below(200));
        default: return text + digits(2, 1);
        }
    }

    std::string short_number() {
        std::string text = pick(signs);
        if (below(4) == 0)
            text += std::string(1 + below(3), '0'); // leading zeros
        std::string whole = digits(below(5) == 0 ? 20 : 6);
        std::string fraction = below(2) == 0 ? digits(below(5) == 0 ? 30 : 6) : "";
        if (whole.empty() && fraction.empty() && text.find('0') == std::string::npos)
            whole = digits(3, 1);
        text += whole;
        if (!fraction.empty() || below(4) == 0)
            text += "." + fraction; // "5." and ".5" both
        if (below(2) == 0)
            text += exponent();
        return text;
    }

    // Hundreds of digits, most of them zeros, with a nonzero digit far out: past the 768 digits
    // that decide the rounding, or just inside them. Some start with hundreds of zeros too.
    std::string long_number() {
        std::string text = pick(signs);
        if (below(3) == 0)
            text += "0." + std::string(below(400), '0') + digits(3, 1);
        else
            text += digits(3, 1) + ".";
        text += std::string(700 + below(200), below(4) == 0 ? '9' : '0');
        text += digits(2, 1);
        if (below(2) == 0)
            text += exponent();
        return text;
    }

    // Near and below the least normal double, down to where numbers read as zero.
    std::string subnormal() {
        return pick(signs) + digits(1, 1) + "." + digits(20) + "e-" +
               std::to_string(300 + below(30));
    }

    std::string malformed() {
        static constexpr std::string_view words[] = {
            "forty",  "inf",    "nan",     "-inf",     "infinity", "NaN",     "0x10",
            "0X1P3",  "0x1p3",  "1,5",     "1,000",    "$40",      "40$",     "e5",
            ".",      "-.",     "+-5",     "--5",      "+",        "-",       "4e",
            "4e+",    "1E-",    "..5",     "1.2.3",    "1e5e5",    "12abc",   "1e400",
            "-1e400", "1e-400", "9e99999", "1e-99999", "40-2",     "1.5e3.2", "\xef\xbc\x95",
        };
        // What a number may be glued to: punctuation, a letter, a sign, a period, a NUL byte.
        static constexpr std::string_view glue = ",.$-+eExa%";
        switch (below(5)) {
        case 0: return pick(words);
        case 1: { // a number cut short
            const std::string n = number();
            return n.substr(0, below(n.size() + 1));
        }
        case 2: { // stray bytes, any of the 256
            std::string text;
            for (std::size_t n = 1 + below(6); n > 0; --n)
                text += static_cast<char>(below(256));
            return text;
        }
        case 3: { // a number with one byte glued to it, and maybe more number after that
            std::string text = number();
            text += below(8) == 0 ? '\0' : glue[below(glue.size())];
            return below(2) == 0 ? text : text + short_number();
        }
        default: // a number with a word after it
            return number() + pick(words);
        }
    }

    std::mt19937_64 random_;
};

// ---- The runs -------------------------------------------------------------------------------

// A whole number from the environment, or `otherwise` where it is not set; nothing where it is set
// to anything but a whole number from `least` up.
std::optional<std::uint64_t> setting(const char *name, std::uint64_t otherwise,
                                     std::uint64_t least) {
    const char *text = std::getenv(name);
    if (text == nullptr)
        return otherwise;
    const std::string_view value(text);
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || number < least)
        return std::nullopt;
    return number;
}

std::string escaped(std::string_view text) { return testing::PrintToString(std::string(text)); }

enum class Kind { good, bad };

struct Shard {
    Kind kind;
    int index;
};

void PrintTo(const Shard &shard, std::ostream *os) {
    *os << (shard.kind == Kind::good ? "good" : "bad") << " answers, shard " << shard.index;
}

class Differential : public testing::TestWithParam<Shard> {};

TEST_P(Differential, EachRunIsWhatTheModelExpects) {
    const Shard shard = GetParam();
    const std::optional<std::uint64_t> base = setting("EARNINGS_DIFF_SEED", 20261221, 0);
    ASSERT_TRUE(base) << "EARNINGS_DIFF_SEED is not a whole number: "
                      << std::getenv("EARNINGS_DIFF_SEED");
    const std::optional<std::uint64_t> cases = setting("EARNINGS_DIFF_CASES", 600, 1);
    ASSERT_TRUE(cases) << "EARNINGS_DIFF_CASES is not a whole number from 1 up: "
                       << std::getenv("EARNINGS_DIFF_CASES");
    const std::uint64_t seed =
        *base * 8 + static_cast<std::uint64_t>(shard.index) * 2 + (shard.kind == Kind::bad ? 1 : 0);
    Generator generate(seed);

    int failures = 0;
    for (std::uint64_t i = 0; i < *cases && failures < 5; ++i) {
        const std::string input =
            shard.kind == Kind::good ? generate.good_pair() : generate.bad_pair();
        const Expected e = model(input);
        const Result r = run(input);
        if (r.out != e.out || r.err != e.err || r.status != e.status) {
            ++failures;
            ADD_FAILURE() << "EARNINGS_DIFF_SEED=" << *base << ", case " << i << ": input "
                          << escaped(input) << "\n  expected " << escaped(e.out) << " "
                          << escaped(e.err) << " status " << e.status << "\n  got      "
                          << escaped(r.out) << " " << escaped(r.err) << " status " << r.status;
        }
    }
}

// A few shards of each kind, so that CTest can run them side by side.
INSTANTIATE_TEST_SUITE_P(Generated, Differential,
                         testing::Values(Shard{Kind::good, 0}, Shard{Kind::good, 1},
                                         Shard{Kind::good, 2}, Shard{Kind::bad, 0},
                                         Shard{Kind::bad, 1}, Shard{Kind::bad, 2}),
                         [](const testing::TestParamInfo<Shard> &shard) {
                             return std::string(shard.param.kind == Kind::good ? "Good" : "Bad") +
                                    std::to_string(shard.param.index);
                         });

} // namespace
} // namespace earnings_test
