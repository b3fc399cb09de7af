#!/usr/bin/env bash
# Installs what is needed, builds the suite twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test, then
# builds the fuzz targets with clang and runs each for a short time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh fuzz

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON -DTESSALINE_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900

# Every fuzz target for FUZZ_SECONDS (25) each, one per core at a time; a
# finding fails the suite. Longer runs: scripts/fuzz.sh 600 [TARGET...].
bash scripts/fuzz.sh "${FUZZ_SECONDS:-25}"
