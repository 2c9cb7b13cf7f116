# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# What scripts/check and its steps share, sourced from the tree's root: the number of jobs, and
# quietly(), readme() and against().

# The CPUs this process may use, not all the machine has, unless EARNINGS_JOBS says otherwise.
jobs=${EARNINGS_JOBS:-$(nproc)}
# For the README's ctest too, which names neither.
CTEST_OUTPUT_ON_FAILURE=1
CTEST_PARALLEL_LEVEL=$jobs
export CTEST_OUTPUT_ON_FAILURE CTEST_PARALLEL_LEVEL

# Runs a command, "$@", keeping what it says in a log, which is shown only where it fails.
quietly() {
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log"
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# The README's commands, with the CMake in the folder $1, in a fresh out/$2 rather than build/;
# a ctest that finds no tests fails, as where GoogleTest was not found.
readme() {
    rm -rf "out/$2"
    quietly "$1/cmake" -S . -B "out/$2"
    quietly "$1/cmake" --build "out/$2" -j
    quietly "$1/ctest" --test-dir "out/$2" --no-tests=error --output-junit "$PWD/out/$2/junit.xml"
}

# The tests, built natively in a fresh out/$1 with the presets' warnings, run against the program
# $2, which this build did not make, under the command $3 where given (a list, as CMake takes it);
# a ctest that finds no tests fails.
against() {
    rm -rf "out/$1"
    quietly cmake -S . -B "out/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DEARNINGS_STRICT_WARNINGS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DEARNINGS_TEST_PROGRAM="$2" -DEARNINGS_TEST_RUNTIME="${3-}"
    quietly cmake --build "out/$1" -j "$jobs"
    quietly ctest --test-dir "out/$1" -j "$jobs" --no-tests=error \
        --output-junit "$PWD/out/$1/junit.xml"
}
