// SPDX-License-Identifier: MIT
// Runs the program on generated inputs and compares each run, byte for byte, with what a model of
// the dialogue expects. The model reads numbers with std::from_chars and writes them with
// std::to_chars, which share no code with the streams the program uses.
//
// The inputs come from a seeded generator, so a failure is reproduced by its seed.
// EARNINGS_DIFF_SEED sets another seed, and EARNINGS_DIFF_CASES the number of cases in each of
// the six shards; to run many more by hand, without CTest's time limit:
//   EARNINGS_DIFF_CASES=100000 out/default/tests/earnings_tests --gtest_filter='Generated/*'

#include "process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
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

// The text that one extraction of a double takes, from `pos` on: an optional sign, digits with at
// most one period, then, once a digit has been seen, an `e` or `E` with an optional sign and
// digits. The extraction takes characters while they can still continue a number of that shape
// and stops at the first that cannot, so "4e" and "1e+" are taken whole, and are not numbers.
std::string_view field(std::string_view input, std::size_t &pos) {
    const std::size_t start = pos;
    auto sign = [&] {
        if (pos < input.size() && (input[pos] == '+' || input[pos] == '-'))
            ++pos;
    };
    sign();
    bool digits = false, point = false;
    for (; pos < input.size(); ++pos) {
        if (is_digit(input[pos]))
            digits = true;
        else if (input[pos] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits && pos < input.size() && (input[pos] == 'e' || input[pos] == 'E')) {
        ++pos;
        sign();
        while (pos < input.size() && is_digit(input[pos]))
            ++pos;
    }
    return input.substr(start, pos - start);
}

// The power of ten of the first significant digit of a decimal number, or nothing for zero. An
// exponent too long for a long stands for one of its sign beyond the range of any double.
std::optional<long> magnitude(std::string_view number) {
    long exponent = 0;
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = digits[0] == '-';
        if (digits[0] == '+' || negative)
            digits.remove_prefix(1);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec !=
            std::errc())
            exponent = 100000;
        if (negative)
            exponent = -exponent;
        number = number.substr(0, e);
    }
    const std::size_t point = std::min(number.find('.'), number.size());
    const std::size_t first = number.find_first_of("123456789");
    if (first == std::string_view::npos)
        return std::nullopt;
    const long digit = static_cast<long>(point) - static_cast<long>(first);
    return exponent + (first < point ? digit - 1 : digit);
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

    std::string_view text = field(input, pos);
    if (!text.empty() && text[0] == '+') // from_chars takes a minus sign only
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument || end != text.data() + text.size())
        return {0, "not a number"};
    if (ec == std::errc::result_out_of_range) {
        // Too large is an error; too small is zero.
        if (magnitude(text).value_or(0) > 0)
            return {0, "out of range"};
        value = text[0] == '-' ? -0.0 : 0.0;
    }
    return {value, nullptr};
}

std::string general(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

Expected model(std::string_view input) {
    std::size_t pos = 0;
    Expected e{first_prompt, "", 1};
    const Answer hours = read_answer(input, pos);
    if (hours.problem) {
        e.err = std::string("earnings: hours worked: ") + hours.problem + "\n";
        return e;
    }
    e.out += second_prompt;
    const Answer rate = read_answer(input, pos);
    if (rate.problem) {
        e.err = std::string("earnings: pay per hour: ") + rate.problem + "\n";
        return e;
    }
    const double earnings = hours.value * rate.value;
    if (!std::isfinite(earnings)) {
        e.err = "earnings: amount earned: out of range\n";
        return e;
    }
    e.out += "You earned $" + general(earnings) + "\n";
    e.status = 0;
    return e;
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
        if (below(2) == 0) {
            text += below(2) == 0 ? "e" : "E";
            text += pick(signs);
            // Mostly small exponents; some large enough that the product, or now and then the
            // number itself, leaves the range of a double at either end.
            text += below(5) == 0 ? std::to_string(130 + below(200)) : digits(2, 1);
        }
        return text;
    }

    std::string malformed() {
        static constexpr std::string_view words[] = {
            "forty",   "inf",      "nan",          "-inf",  "0x1p3", "1,5",   "$40",    "e5",
            ".",       "-.",       "+-5",          "--5",   "+",     "-",     "4e",     "4e+",
            "1E-",     "..5",      "1.2.3",        "1e5e5", "12abc", "1e400", "-1e400", "1e-400",
            "9e99999", "1e-99999", "\xef\xbc\x95",
        };
        switch (below(4)) {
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
        default: // a number with something after it
            return number() + pick(words);
        }
    }

    std::mt19937_64 random_;
};

// ---- The runs -------------------------------------------------------------------------------

std::uint64_t setting(const char *name, std::uint64_t otherwise) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : otherwise;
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
    const std::uint64_t base = setting("EARNINGS_DIFF_SEED", 20261221);
    const std::uint64_t cases = setting("EARNINGS_DIFF_CASES", 600);
    const std::uint64_t seed =
        base * 8 + static_cast<std::uint64_t>(shard.index) * 2 + (shard.kind == Kind::bad ? 1 : 0);
    Generator generate(seed);

    int failures = 0;
    for (std::uint64_t i = 0; i < cases && failures < 5; ++i) {
        const std::string input =
            shard.kind == Kind::good ? generate.good_pair() : generate.bad_pair();
        const Expected e = model(input);
        const Result r = run(input);
        if (r.out != e.out || r.err != e.err || r.status != e.status) {
            ++failures;
            ADD_FAILURE() << "EARNINGS_DIFF_SEED=" << base << ", case " << i << ": input "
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
