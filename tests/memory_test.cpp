// SPDX-License-Identifier: MIT
// An answer of any length is read in constant memory: with an answer of 64 MiB streamed through a
// pipe, the program's peak memory is a short run's, give or take a few pages, and a short run's is
// far below the answer's size. Invocation::peak says how each system measures it, under an
// emulator without the emulator's own files' pages.

#include "runner/process.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace earnings_test {
namespace {

// What a 64 MiB answer may cost over a short one: the pages of the input block it fills, and
// some noise; a copy of the answer would be 64 MiB.
constexpr long allowance_kib = 512;
constexpr std::size_t answer_size = std::size_t{64} << 20;
static_assert(std::size_t{allowance_kib} * 1024 * 64 <= answer_size,
              "an allowance that a copy of the answer could hide in proves nothing");
// The long runs are measured against a short one, so room for a copy of the input that the
// program made as it started would be in both: it shows in the short run's own peak, which must
// stay below a quarter of the answer. A short run peaks at about 1 MiB natively, and at 6 to 8 MiB
// with the sanitizers, under qemu-user and under wine.
constexpr long short_peak_limit_kib = static_cast<long>(answer_size / 1024 / 4);

// The program, with `count` copies of `fill` between `head` and `tail` streamed to it, and its
// memory measured.
Result streamed(const std::string &head, char fill, std::size_t count, const std::string &tail) {
    Invocation how{head};
    how.in = Stdin::streamed;
    how.fill = fill;
    how.fill_count = count;
    how.tail = tail;
    how.peak = true;
    return run(how);
}

TEST(Memory, AnAnswerOf64MiBTakesNoMoreThanAShortOne) {
    const Result shortest = streamed("40 ", ' ', 0, "12.5\n");
    ASSERT_EQ(shortest.out, prompts + result_text + "500" + line_end);
    ASSERT_EQ(shortest.status, 0);
    ASSERT_GT(shortest.peak_kib, 0);
    ASSERT_LT(shortest.peak_kib, short_peak_limit_kib)
        << "a short run has room for a quarter of a long answer";

    const struct {
        const char *name;
        std::string head;
        char fill;
        std::string tail;
        std::string amount;
    } cases[] = {
        {"blanks before the answer", "", ' ', "40 12.5\n", "500"},
        {"digits", "1", '0', "e-67108864 12.5\n", "12.5"},
        {"digits after the point", "40.", '0', "1 12.5\n", "500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = streamed(c.head, c.fill, answer_size, c.tail);
        EXPECT_EQ(r.out, prompts + result_text + c.amount + line_end);
        EXPECT_EQ(r.status, 0);
        EXPECT_GT(r.peak_kib, 0) << "no peak was measured";
        EXPECT_LE(r.peak_kib, shortest.peak_kib + allowance_kib)
            << "a short run peaks at " << shortest.peak_kib << " KiB";
    }
}

} // namespace
} // namespace earnings_test
