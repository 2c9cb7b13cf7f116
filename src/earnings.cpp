// SPDX-License-Identifier: MIT
// earnings: ask for the hours worked and the pay per hour, and print what was earned.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what, const char *problem);

// Standard input, read a block at a time into a buffer of the program's own. The C++ and C
// libraries each read and fail in their own way; this reader is the same everywhere: any answer
// takes no more memory than one block, a failed read is an error wherever it happens, and the
// input that was read ahead but not taken goes back to a file for whoever reads it next.
class Input {
  public:
    static constexpr int end = -1;

    // The next byte, without taking it, or `end` once the input has ended. Reads only when every
    // byte read so far has been taken, so an answer is complete as soon as the blank or line end
    // after it arrives, and nothing past that is waited for.
    int peek() { return next_ != last_ ? static_cast<unsigned char>(*next_) : refill(); }
    void take() { ++next_; }

    // Moves the offset of a regular file back to just after the last byte taken, so that
    // `{ earnings; earnings; } <file` asks the second run the next two answers. What was read
    // from a pipe or a terminal cannot be given back, and lseek fails harmlessly there.
    void give_back() {
        if (next_ != last_)
            static_cast<void>(lseek(STDIN_FILENO, next_ - last_, SEEK_CUR));
    }

  private:
    int refill() {
        if (ended_)
            return end;
        ssize_t n = 0;
        while ((n = read(STDIN_FILENO, block_, sizeof block_)) < 0)
            if (errno != EINTR)
                fail("read error", std::strerror(errno));
        if (n == 0) { // a terminal can go on after an end of file; the dialogue does not
            ended_ = true;
            return end;
        }
        next_ = block_;
        last_ = block_ + n;
        return static_cast<unsigned char>(*next_);
    }

    char block_[65536];
    char *next_ = block_;
    char *last_ = block_;
    bool ended_ = false;
};

Input input;

[[noreturn]] void fail(const char *what, const char *problem) {
    // Built whole and written in one write, so that runs sharing standard error do not cut into
    // each other's lines, as they would between the pieces of a streamed line.
    const std::string line = std::string("earnings: ") + what + ": " + problem + "\n";
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    input.give_back();
    std::exit(EXIT_FAILURE);
}

// Called right after each write and its flush, while errno still tells why a failed write failed.
// Every write is flushed at once so that a failure shows here, not at exit, where it would be lost.
void check_output() {
    if (!std::cout)
        fail("write error", std::strerror(errno));
}

// Decimal counts saturate here. Every count grows by at most one a byte, or is an exponent, whose
// value past this bound cannot matter, so an answer shorter than 10^17 bytes is read exactly, and
// sums of two counts stay far inside an int64_t.
constexpr std::int64_t count_limit = 100'000'000'000'000'000;

// A number as it is scanned, kept in bounded space however long it is written: its sign, its first
// significant digits and the power of ten that places them, value = 0.digits * 10^point.
//
// The double nearest to a decimal number is fixed by its first 768 significant digits and whether
// any digit after them is nonzero. Each double, and each point halfway between two doubles, is
// k * 2^e for an integer k below 2^54 and e no less than -1075, which takes at most 768 significant
// digits to write out. So no such point lies strictly between the number cut to 768 digits and the
// number cut to 768 digits with a 1 after them, and the number rounds as that second one does.
class Decimal {
  public:
    void negate() { negative_ = true; }

    void digit(int c, bool after_point) {
        if (kept_ == 0 && c == '0') { // a leading zero: only its place counts
            if (after_point)
                point_ = std::max(point_ - 1, -count_limit);
            return;
        }
        if (!after_point)
            point_ = std::min(point_ + 1, count_limit);
        if (kept_ < max_digits)
            digits_[kept_++] = static_cast<char>(c);
        else if (c != '0')
            dropped_ = true;
    }

    void scale(std::int64_t exponent) { point_ += exponent; }

    // The double nearest to the number, ties to even, or an infinity when it rounds past the
    // largest double.
    double value() const {
        double magnitude = 0;
        if (kept_ == 0 || point_ < -330) { // below 10^-331, well under half the least double
            magnitude = 0;
        } else if (point_ > 310) { // at least 10^310
            magnitude = HUGE_VAL;
        } else {
            // The digits as an integer with a power of ten: "ddd...de-nnn". With no period in the
            // text, strtod reads it the same in any locale, and it rounds correctly.
            char text[max_digits + 1 + 24];
            std::size_t length = kept_;
            std::memcpy(text, digits_, kept_);
            if (dropped_)
                text[length++] = '1';
            text[length++] = 'e';
            const auto written = std::to_chars(text + length, text + sizeof text - 1,
                                               point_ - static_cast<std::int64_t>(length - 1));
            *written.ptr = '\0';
            magnitude = std::strtod(text, nullptr);
        }
        return negative_ ? -magnitude : magnitude;
    }

  private:
    static constexpr std::size_t max_digits = 768;
    char digits_[max_digits]{};
    std::size_t kept_ = 0;
    bool dropped_ = false; // a nonzero digit after the kept ones
    std::int64_t point_ = 0;
    bool negative_ = false;
};

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Takes the run of digits that stands next in the input into `number`, and tells whether there
// was any.
bool take_digits(Decimal &number, bool after_point) {
    bool any = false;
    for (int c = input.peek(); is_digit(c); c = input.peek()) {
        number.digit(c, after_point);
        input.take();
        any = true;
    }
    return any;
}

// Reads one answer: white space, then a number ended by white space or the end of the input,
//     [+|-] digits, with at most one period among them [(e|E) [+|-] digits]
// Anything else, a number glued to other text among it, is not a number. The byte that ends the
// answer is left unread.
double read_answer(const char *what) {
    int c = input.peek();
    for (; is_space(c); c = input.peek())
        input.take();
    if (c == Input::end)
        fail(what, "no answer");

    Decimal number;
    if (c == '+' || c == '-') {
        if (c == '-')
            number.negate();
        input.take();
    }
    bool digits = take_digits(number, false);
    if (input.peek() == '.') {
        input.take();
        digits = take_digits(number, true) || digits;
    }
    if (!digits)
        fail(what, "not a number");

    c = input.peek();
    if (c == 'e' || c == 'E') {
        input.take();
        c = input.peek();
        const bool negative = c == '-';
        if (c == '+' || c == '-') {
            input.take();
            c = input.peek();
        }
        if (!is_digit(c))
            fail(what, "not a number");
        std::int64_t exponent = 0;
        for (; is_digit(c); c = input.peek()) {
            exponent = std::min(exponent * 10 + (c - '0'), count_limit);
            input.take();
        }
        number.scale(negative ? -exponent : exponent);
    }
    if (c != Input::end && !is_space(c))
        fail(what, "not a number");

    const double value = number.value();
    if (std::isinf(value))
        fail(what, "out of range");
    return value;
}

double ask(const char *prompt, const char *what) {
    std::cout << prompt << std::flush;
    check_output();
    return read_answer(what);
}

} // namespace

int main() {
    const double hours = ask("How many hours did you work? ", "hours worked");
    const double rate = ask("How much do you get per hour? ", "pay per hour");

    const double earnings = hours * rate;
    if (!std::isfinite(earnings))
        fail("amount earned", "out of range");

    std::cout << "You earned $" << earnings << std::endl;
    check_output();
    input.give_back();
    return 0;
}
