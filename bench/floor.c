// SPDX-License-Identifier: MIT
/*
 * The floor for the benchmark: the same dialogue in static C, with raw system calls and no
 * checks, as cheap as a process that does this can be.
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
    static const char hours_prompt[] = "How many hours did you work? ";
    static const char rate_prompt[] = "How much do you get per hour? ";
    char input[256], output[64];
    char *rest;

    (void)!write(1, hours_prompt, sizeof hours_prompt - 1);
    ssize_t n = read(0, input, sizeof input - 1);
    input[n > 0 ? n : 0] = '\0';
    double hours = strtod(input, &rest);
    (void)!write(1, rate_prompt, sizeof rate_prompt - 1);
    double rate = strtod(rest, NULL);
    int length = snprintf(output, sizeof output, "You earned $%g\n", hours * rate);
    (void)!write(1, output, (size_t)length);
    return 0;
}
