#!/usr/bin/env bash
# Builds ZAQ Reader with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test (in-process and end-to-end), installing missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZAQ_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 120
bash tools/fuzz.sh
