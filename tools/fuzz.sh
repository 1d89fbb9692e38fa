#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (library and targets under
# AddressSanitizer and UndefinedBehaviorSanitizer) in build/fuzz and runs them all in
# parallel: each replays its seeds and regressions, then fuzzes for ZAQ_FUZZ_SECONDS
# seconds (30 by default; 0 only replays). Called by tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
seconds=${ZAQ_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAQ_FUZZ=ON -DZAQ_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzzers
# The fuzz targets are the one part of the tree build/test does not compile.
bash tools/clang-tidy.sh build/fuzz /fuzz/
ZAQ_FUZZ_SECONDS=$seconds ctest --test-dir build/fuzz -L fuzz --output-on-failure -j"$(nproc)" \
  --timeout $((seconds + 300))
