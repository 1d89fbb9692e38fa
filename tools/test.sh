#!/usr/bin/env bash
# Checks the formatting, builds ZAQ Reader with AddressSanitizer and
# UndefinedBehaviorSanitizer, every warning an error, and runs every test (in-process
# and end-to-end), installing missing Debian packages first; then builds and tries the
# Debian package, the arm64 build under qemu, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
# A sanitizer finding, leaks included, ends the program with a failing status, and
# every test checks the status of the doors it runs.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash tools/check-format.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZAQ_SANITIZE=ON -DZAQ_WERROR=ON >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 120
bash tools/make-package.sh
bash tools/test-arm64.sh
bash tools/fuzz.sh
