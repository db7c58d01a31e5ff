#!/usr/bin/env bash
# Runs the whole test suite: unit and host-level tests of the release build, then
# the unit tests of the sanitizer build with leak checking, then the editor tests that
# open real windows (label gui) on a virtual X display, then the unit tests of the
# Clang and scalar-lanes builds. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
status=0
ctest --test-dir build --output-on-failure -j "$jobs" -LE gui || status=1
# The sanitizer build also checks for leaks at exit, the editor tests included: those that
# open real windows run on the virtual display here as well.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir build --output-on-failure -L gui || status=1
ctest --test-dir build-clang --output-on-failure -j "$jobs" -LE gui || status=1
ctest --test-dir build-scalar --output-on-failure -j "$jobs" -LE gui || status=1
exit $status
