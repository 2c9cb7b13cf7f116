// SPDX-License-Identifier: MIT
// earnings: ask for the hours worked and the pay per hour, and print what was earned.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

[[noreturn]] void fail(const char *what, const char *problem) {
    std::cerr << "earnings: " << what << ": " << problem << '\n';
    std::exit(EXIT_FAILURE);
}

// Called right after each write and its flush, while errno still tells why a failed write failed.
// Every write is flushed at once so that a failure shows here, not at exit, where it would be lost.
void check_output() {
    if (!std::cout) {
        const int error = errno;
        fail("write error", std::strerror(error));
    }
}

// Asks one question and takes one number by the stream's own extraction, so that whatever
// follows the number, the rest of its line included, is left for the next answer.
double ask(const char *prompt, const char *what) {
    std::cout << prompt << std::flush;
    check_output();

    // Skipping the white space first tells an input with no answer left from one whose answer
    // is not a number. std::cin reads through stdin's buffer (the streams are synchronised with
    // stdio), so stdin's error indicator tells a failed read from the end of the input.
    if ((std::cin >> std::ws).eof()) {
        const int error = errno;
        if (std::ferror(stdin) != 0)
            fail("read error", std::strerror(error));
        fail(what, "no answer");
    }

    // A failed extraction stores the largest double of the number's sign when the number is too
    // large, and zero for anything else.
    double answer = 0;
    if (!(std::cin >> answer))
        fail(what, std::fabs(answer) == std::numeric_limits<double>::max() ? "out of range"
                                                                           : "not a number");
    return answer;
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
    return 0;
}
