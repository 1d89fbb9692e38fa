#!/usr/bin/env bash
# Checks the formatting, builds ZAQ Reader with AddressSanitizer and
# UndefinedBehaviorSanitizer, every warning an error, and runs every test (in-process
# and end-to-end), installing missing Debian packages first; then builds and tries the
# Debian package, the arm64 build under qemu, and the fuzzers. The last line it prints
# is the verdict: "zaqreader: all checks passed", or the step that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
step="installing the packages"
trap 'status=$?; ((status == 0)) || echo "zaqreader: checks FAILED in $step (status $status)"' EXIT
source tools/install-deps.sh
# A sanitizer finding, leaks included, ends the program with a failing status, and
# every test checks the status of the doors it runs.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
step="the format check"
bash tools/check-format.sh
step="the sanitized build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZAQ_SANITIZE=ON -DZAQ_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build/test -j"$(nproc)"
step="clang-tidy"
bash tools/clang-tidy.sh build/test
step="the tests"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 120
step="the Debian package"
bash tools/make-package.sh
step="the arm64 build"
bash tools/test-arm64.sh
step="the fuzzers"
bash tools/fuzz.sh
echo "zaqreader: all checks passed"
