// SPDX-License-Identifier: MIT
// earnings: ask for the hours worked and the pay per hour, and print what was earned.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <system_error>
// WASI has no signals: its C library's <csignal> is an error unless emulated, and the emulation's
// raise() ends the program in a trap. Without it, SIGPIPE is not defined, as on Windows.
#ifndef __wasi__
#include <csignal>
#endif
#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// The product is rounded once, to a double, only where double arithmetic is done in doubles;
// cmake/double_arithmetic.cmake says what that takes.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "double arithmetic has excess precision here, which rounds the product twice"
#endif
// These flags give up the answers' and the product's exact value: fast math flushes subnormal
// products to zero, and finite math takes every value to be finite, which drops the range checks.
#ifdef __FAST_MATH__
#error "built with -ffast-math, -Ofast or -ffp-model=fast, which flush subnormal products to zero"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "built with -ffinite-math-only, which takes answers and products out of range for finite"
#endif

namespace {

// The system's side of the standard streams, the one place where Windows differs. There the C
// runtime that MSVC and MinGW-w64 share has the POSIX calls under names of its own, with int
// counts, a 64-bit seek of its own, and standard input opened in text mode, which would drop each
// CR before a line end, end the input at a byte 0x1A, and count a file's offset in bytes that are
// not the file's. Read in binary mode, the input is the same bytes as on Linux. Its strtod is
// not the one to convert with either.
namespace sys {
#ifdef _WIN32
constexpr int input = 0;
constexpr int output = 1;
constexpr int error = 2;

// A bad descriptor, as a closed standard stream is, calls the runtime's invalid parameter handler,
// whose default ends the program. Ignored, the call fails with EBADF, as it does elsewhere.
inline void ignore_invalid_parameter(const wchar_t *, const wchar_t *, const wchar_t *,
                                     unsigned int, std::uintptr_t) {}

// Called before anything is read. Standard output stays in text mode, so that its lines end in
// CR LF as Windows programs' lines do. The floating-point mode is put back as on POSIX systems
// (sys::start() there), by the runtime's own call: MinGW-w64's fesetenv(FE_DFL_ENV) leaves the
// flush to zero that its crtfastmath.o turned on.
inline void start() {
    unsigned int mode = 0;
    static_cast<void>(_controlfp_s(&mode, _CW_DEFAULT, _MCW_DN | _MCW_EM | _MCW_RC));
    static_cast<void>(_set_invalid_parameter_handler(ignore_invalid_parameter));
    static_cast<void>(_setmode(_fileno(stdin), _O_BINARY));
}
// The sizes asked for are a block or a line, far below INT_MAX.
inline long read(int file, char *buffer, std::size_t size) {
    return _read(file, buffer, static_cast<unsigned int>(size));
}
inline long write(int file, const char *data, std::size_t size) {
    return _write(file, data, static_cast<unsigned int>(size));
}
inline void seek_back(int file, std::int64_t offset) {
    static_cast<void>(_lseeki64(file, offset, SEEK_CUR));
}
// The double nearest to a number written as digits and an exponent. MinGW-w64's strtod rounds
// some long texts wrongly; the C++ libraries of MSVC and GCC convert exactly. A result past the
// range of a double is an error there: `large` tells which way it went.
inline double nearest(const char *text, bool large) {
    double value = 0;
    const char *const end = text + std::strlen(text);
    if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range)
        return large ? std::numeric_limits<double>::infinity() : 0;
    return value;
}
#else
constexpr int input = STDIN_FILENO;
constexpr int output = STDOUT_FILENO;
constexpr int error = STDERR_FILENO;

// Puts back the floating-point mode that the C and C++ standards start a program in: rounding to
// nearest, no traps, and subnormal values kept. GCC and Clang link in crtfastmath.o, which turns
// on flush to zero before main, wherever -ffast-math, -Ofast or -funsafe-math-optimizations are
// in the link flags, and only some such builds announce it to the compile (the #errors above):
// flushed, 1e-310 hours at 1 an hour earn $0. The answers and the product are computed after
// the reads that follow, which no compiler moves before this call. 32-bit PowerPC is left as it
// starts: GCC has no crtfastmath.o for it, and glibc's fesetenv there begins with mffsl, which
// qemu-ppc, which runs the tests, takes for an illegal instruction, whatever processor it emulates.
inline void start() {
#if !defined(__powerpc__) || defined(__powerpc64__)
    static_cast<void>(std::fesetenv(FE_DFL_ENV));
#endif
}
inline long read(int file, char *buffer, std::size_t size) { return ::read(file, buffer, size); }
inline long write(int file, const char *data, std::size_t size) {
    return ::write(file, data, size);
}
inline void seek_back(int file, std::int64_t offset) {
    static_cast<void>(lseek(file, static_cast<off_t>(offset), SEEK_CUR));
}
inline double nearest(const char *text, bool /*large*/) { return std::strtod(text, nullptr); }
#endif
} // namespace sys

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
    // Takes the byte that peek() has just returned, which must not have been `end`.
    void take() { ++next_; }

    // Takes bytes while `wanted` holds for them, handing them to `receive` as runs of the block,
    // receive(first, last), and returns the first byte it does not hold for, untaken, as peek()
    // does.
    template <typename Wanted, typename Receive> int take_while(Wanted wanted, Receive receive) {
        for (;;) {
            const char *const first = next_;
            const char *next = first;
            while (next != last_ && wanted(static_cast<unsigned char>(*next)))
                ++next;
            next_ = next;
            receive(first, next);
            if (next != last_)
                return static_cast<unsigned char>(*next);
            if (refill() == end)
                return end;
        }
    }

    // Moves the offset of a regular file back to just after the last byte taken, so that
    // `{ earnings; earnings; } <file` asks the second run the next two answers. What was read
    // from a pipe or a terminal cannot be given back; the seek fails there, or moves an offset that
    // nothing reads, and either is harmless. A second call gives back nothing more.
    void give_back() {
        if (next_ != last_)
            sys::seek_back(sys::input, next_ - last_);
        last_ = next_;
    }

  private:
    int refill() {
        if (ended_)
            return end;
        long got = 0;
        while ((got = sys::read(sys::input, block_.data(), block_.size())) < 0)
            if (errno != EINTR)
                fail("read error", std::strerror(errno));
        if (got == 0) { // a terminal can go on after an end of file; the dialogue does not
            ended_ = true;
            return end;
        }
        next_ = block_.data();
        last_ = block_.data() + got;
        return static_cast<unsigned char>(*next_);
    }

    static constexpr std::size_t block_size = 65536; // one read drains a full Linux pipe
    // Apart from the object, whose pointers start at it: with them, the block would be initialized
    // data, 64 KiB of zeros held in the program file; alone, it is zeroed at load (.bss).
    static inline std::array<char, block_size> block_{};
    const char *next_ = block_.data();
    const char *last_ = block_.data();
    bool ended_ = false;
};

Input input;

// A write to a pipe that nobody reads any more raises SIGPIPE, whose default action ends the
// process there and then, before it can give back what it read ahead of a shared file. So the
// program ignores the signal, which makes such a write fail with EPIPE instead, and raises it
// again once the input is given back: the run still ends by SIGPIPE, as any filter's does when its
// reader leaves. Where whoever started the program ignored SIGPIPE, or blocked it, the failed
// write is a write error like any other.
#ifdef SIGPIPE
bool sigpipe_ends_run = false;

void ignore_sigpipe() { sigpipe_ends_run = std::signal(SIGPIPE, SIG_IGN) == SIG_DFL; }

void end_if_pipe_broken(int error) {
    if (error != EPIPE || !sigpipe_ends_run)
        return;
    input.give_back();
    // If either call fails, or the signal is blocked, the run goes on and the caller reports it.
    if (std::signal(SIGPIPE, SIG_DFL) != SIG_ERR)
        static_cast<void>(std::raise(SIGPIPE));
}
#else
void ignore_sigpipe() {}
void end_if_pipe_broken(int) {}
#endif

// Returns 0 once all the bytes are out, else the error that stopped it, or -1 where a write took
// nothing and gave no reason.
int write_all(int descriptor, const char *data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const long wrote = sys::write(descriptor, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return -1;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

[[noreturn]] void fail(const char *what, const char *problem) {
    // Built whole and written in one write, so that runs sharing standard error do not cut into
    // each other's lines, as they would between the pieces of a streamed line. The longest line,
    // whose reason is a system's description of an error, fits many times over; anything longer
    // would be cut short, and still end its line.
    std::array<char, 512> line{};
    std::size_t size = 0;
    for (const char *part : {"earnings: ", what, ": ", problem})
        for (; *part != '\0' && size < line.size() - 1; ++part)
            line[size++] = *part;
    line[size++] = '\n';
    const int error = write_all(sys::error, line.data(), size);
    input.give_back();
    end_if_pipe_broken(error);
    std::exit(EXIT_FAILURE);
}

// Writes to standard output at once, each prompt and the result in one write where the system
// takes it whole, so that a failure shows here, not at exit, where it would be lost.
void say(std::string_view text) {
    const int error = write_all(sys::output, text.data(), text.size());
    if (error == 0)
        return;
    end_if_pipe_broken(error);
    fail("write error", error > 0 ? std::strerror(error) : "standard output failed");
}

// Decimal counts saturate here. Every count grows by at most one a byte, or is an exponent, whose
// value past this bound cannot matter, so any answer shorter than 10^16 bytes is read exactly, and
// sums of two counts stay far inside an int64_t.
constexpr std::int64_t count_limit = 100'000'000'000'000'000;

// A number as it is scanned, kept in bounded space however long it is written: its sign, its first
// significant digits and the power of ten that places them, value = 0.digits * 10^point.
//
// The double nearest to a decimal number is fixed by its first 768 significant digits and whether
// any digit after them is nonzero. Each double, and each point halfway between two doubles, is
// k * 2^e for an integer k below 2^54 and e no less than -1075, which takes at most 768 significant
// digits to write out. Cut to 768 digits, a number with a nonzero digit further out lies strictly
// between the cut number c and c plus one unit of its 768th digit; no such point lies there, since
// it would have more digits, so the number rounds as any other number there does: as c with a 1
// after its 768 digits.
class Decimal {
  public:
    void negate() { negative_ = true; }

    // Takes a run of digits, each by this rule: a zero before the first nonzero digit is no
    // significant digit, and after the period moves the point one place left; any other digit is
    // kept while fewer than 768 are, or else noted if it is not zero; and every digit but those
    // leading zeros moves the point one place right if it stands before the period.
    void add_digits(const char *first, const char *last, bool after_point) {
        if (kept_ == 0) {
            const char *const nonzero = std::find_if(first, last, is_nonzero);
            if (after_point)
                point_ = std::max(point_ - (nonzero - first), -count_limit);
            first = nonzero;
        }
        if (!after_point)
            point_ = std::min(point_ + (last - first), count_limit);
        const std::size_t kept =
            std::min(digits_.size() - kept_, static_cast<std::size_t>(last - first));
        std::copy_n(first, kept, digits_.data() + kept_);
        kept_ += kept;
        dropped_ = dropped_ || std::find_if(first + kept, last, is_nonzero) != last;
    }

    void scale(std::int64_t exponent) { point_ += exponent; }

    // The double nearest to the number, ties to even, or an infinity when it rounds past the
    // largest double.
    [[nodiscard]] double value() const { return negative_ ? -magnitude() : magnitude(); }

  private:
    static bool is_nonzero(char digit) { return digit != '0'; }

    [[nodiscard]] double magnitude() const {
        if (kept_ == 0 || point_ < zero_below)
            return 0;
        if (point_ > infinite_above)
            return std::numeric_limits<double>::infinity();
        // The digits as an integer with a power of ten, "ddd...de-nnn": with no period in the
        // text, strtod reads it the same in every locale, and it rounds correctly. There is room
        // for every digit, a 1 after them, and the longest exponent.
        std::array<char, max_digits + sizeof "1e-9223372036854775808"> text{};
        char *end = std::copy_n(digits_.data(), kept_, text.data());
        if (dropped_)
            *end++ = '1';
        const std::int64_t exponent = point_ - (end - text.data());
        *end++ = 'e';
        *std::to_chars(end, text.data() + text.size() - 1, exponent).ptr = '\0';
        return sys::nearest(text.data(), point_ > 0);
    }

    static constexpr std::size_t max_digits = 768;
    // Shortcuts past which strtod is not needed, which also keep the exponent it is given small:
    // a number below 10^-330 is far below half the least double, about 2.5 * 10^-324, and one of
    // 10^310 or more is above the largest, about 1.8 * 10^308.
    static constexpr std::int64_t zero_below = -330;
    static constexpr std::int64_t infinite_above = 310;

    std::array<char, max_digits> digits_{};
    std::size_t kept_ = 0;
    bool dropped_ = false; // a nonzero digit after the kept ones
    std::int64_t point_ = 0;
    bool negative_ = false;
};

// Whether a double is an infinity or not a number, told by its exponent's bits: a compiler told
// that no value is infinite (-fno-honor-infinities) folds std::isinf and std::isfinite away.
bool out_of_range(double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 52 & 0x7ff) == 0x7ff;
}

bool is_space(int byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

bool take_digits(Decimal &number, bool after_point) {
    bool any = false;
    input.take_while(is_digit, [&](const char *first, const char *last) {
        number.add_digits(first, last, after_point);
        any = any || first != last;
    });
    return any;
}

// Returns true for a minus.
bool take_sign() {
    const int byte = input.peek();
    if (byte != '+' && byte != '-')
        return false;
    input.take();
    return byte == '-';
}

// Takes an exponent after its e, and tells whether it had digits. Its value saturates, as any
// count does.
bool take_exponent(Decimal &number) {
    const bool negative = take_sign();
    if (!is_digit(input.peek()))
        return false;
    std::int64_t exponent = 0;
    input.take_while(is_digit, [&](const char *first, const char *last) {
        for (const char *digit = first; digit != last; ++digit)
            exponent = std::min(exponent * 10 + (*digit - '0'), count_limit);
    });
    number.scale(negative ? -exponent : exponent);
    return true;
}

// Reads one answer: white space, then a number ended by white space or the end of the input,
//     [+|-] digits, with at most one period among them [(e|E) [+|-] digits]
// Anything else, such as a number glued to other text, is not a number. The byte that ends the
// answer is left unread.
double read_answer(const char *what) {
    if (input.take_while(is_space, [](const char *, const char *) {}) == Input::end)
        fail(what, "no answer");

    Decimal number;
    if (take_sign())
        number.negate();
    bool digits = take_digits(number, false);
    if (input.peek() == '.') {
        input.take();
        const bool fraction = take_digits(number, true);
        digits = digits || fraction;
    }
    if (!digits)
        fail(what, "not a number");
    if (input.peek() == 'e' || input.peek() == 'E') {
        input.take();
        if (!take_exponent(number))
            fail(what, "not a number");
    }
    const int after = input.peek();
    if (after != Input::end && !is_space(after))
        fail(what, "not a number");

    const double value = number.value();
    if (out_of_range(value))
        fail(what, "out of range");
    return value;
}

double ask(const char *prompt, const char *what) {
    say(prompt);
    return read_answer(what);
}

// The amount as printf's %g writes it: six significant digits, fixed notation from 1e-4 to below
// 1e6, trailing zeros dropped. to_chars is defined so, whatever the locale or the C runtime.
void say_earned(double amount) {
    constexpr std::string_view text = "You earned $";
    // Room for the longest amount: a sign, six digits, a period and a three-digit exponent.
    constexpr std::size_t longest_amount = sizeof "-2.22507e-308" - 1;
    std::array<char, text.size() + longest_amount + 1> line{};
    char *const start = std::copy(text.begin(), text.end(), line.data());
    const auto [end, error] =
        std::to_chars(start, start + longest_amount, amount, std::chars_format::general, 6);
    if (error != std::errc()) // the room was short after all: never write a cut amount
        std::abort();
    *end = '\n';
    say(std::string_view(line.data(), static_cast<std::size_t>(end + 1 - line.data())));
}

} // namespace

int main() {
    sys::start();
    ignore_sigpipe();
    const double hours = ask("How many hours did you work? ", "hours worked");
    const double rate = ask("How much do you get per hour? ", "pay per hour");
    const double earnings = hours * rate;
    if (out_of_range(earnings))
        fail("amount earned", "out of range");
    say_earned(earnings);
    input.give_back();
    return 0;
}
