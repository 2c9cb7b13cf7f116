// SPDX-License-Identifier: MIT
/*
 * The yardstick for reading answers: the same dialogue in C, reading standard input with read(2)
 * into a fixed 64 KiB buffer and scanning it a byte at a time as any number reader must: skip the
 * white space, take the characters of the number, stop at the white space after it. It converts
 * only roughly (the first 17 digits, no rounding, no checks), which is exact for the answers the
 * benchmark gives it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static char buffer[64 * 1024];

// Kept apart from next(), so that next() stays small where it goes inline.
static ssize_t fill(void) { return read(0, buffer, sizeof buffer); }

// The next byte of the input, or -1 at its end. The cursor and the end of the buffered bytes are
// the caller's locals, so that the compiler keeps them in registers through the loops.
__attribute__((always_inline)) static inline int next(const char **cursor, const char **end) {
    if (*cursor == *end) {
        ssize_t n = fill();
        if (n <= 0)
            return -1;
        *cursor = buffer;
        *end = buffer + n;
    }
    return (unsigned char)*(*cursor)++;
}

static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static int is_digit(int c) { return c >= '0' && c <= '9'; }

static double read_number(const char **cursor_in, const char **end_in) {
    const char *cursor = *cursor_in, *end = *end_in;
    int c = next(&cursor, &end);
    while (is_space(c))
        c = next(&cursor, &end);
    int negative = c == '-';
    if (c == '-' || c == '+')
        c = next(&cursor, &end);
    unsigned long long digits = 0;
    int scale = 0;
    for (; is_digit(c); c = next(&cursor, &end)) {
        if (digits < 100000000000000000ULL)
            digits = digits * 10 + (unsigned)(c - '0');
        else
            scale++;
    }
    if (c == '.') {
        for (c = next(&cursor, &end); is_digit(c); c = next(&cursor, &end)) {
            if (digits < 100000000000000000ULL) {
                digits = digits * 10 + (unsigned)(c - '0');
                scale--;
            }
        }
    }
    if (c == 'e' || c == 'E') {
        c = next(&cursor, &end);
        int exponent_negative = c == '-';
        if (c == '-' || c == '+')
            c = next(&cursor, &end);
        int exponent = 0;
        for (; is_digit(c); c = next(&cursor, &end))
            if (exponent < 100000)
                exponent = exponent * 10 + (c - '0');
        scale += exponent_negative ? -exponent : exponent;
    }
    if (c != -1 && !is_space(c))
        exit(1);
    *cursor_in = cursor;
    *end_in = end;

    double power = 1;
    for (int i = scale < 0 ? -scale : scale; i > 0; i--)
        power *= 10;
    double value = scale < 0 ? (double)digits / power : (double)digits * power;
    return negative ? -value : value;
}

int main(void) {
    static const char hours_prompt[] = "How many hours did you work? ";
    static const char rate_prompt[] = "How much do you get per hour? ";
    const char *cursor = buffer, *end = buffer;
    char output[64];

    (void)!write(1, hours_prompt, sizeof hours_prompt - 1);
    double hours = read_number(&cursor, &end);
    (void)!write(1, rate_prompt, sizeof rate_prompt - 1);
    double rate = read_number(&cursor, &end);
    int length = snprintf(output, sizeof output, "You earned $%g\n", hours * rate);
    (void)!write(1, output, (size_t)length);
    return 0;
}
