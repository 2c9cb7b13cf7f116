# SPDX-License-Identifier: MIT
# The same dialogue in awk, for the benchmark: one answer a line, no checks.
BEGIN {
    printf "How many hours did you work? "
    fflush()
    getline hours
    printf "How much do you get per hour? "
    fflush()
    getline rate
    printf "You earned $%g\n", hours * rate
}
