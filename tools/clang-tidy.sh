#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every file that build/test compiles
# (its compile_commands.json: src/, tests/, tools/pictures, bench/reference), in
# parallel; prints the findings only, and fails on any. tools/test.sh runs it after the
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The flags GCC takes and clang does not are passed over; sign conversions are left out
# as the clang build of the door leaves them out (CMakeLists.txt, ZAQ_STRICT_WARNINGS).
if run-clang-tidy -j"$(nproc)" -quiet -p "$build" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-sign-conversion >"$log" 2>&1; then
  echo "clang-tidy: no finding in $(grep -c '"file"' "$build/compile_commands.json") files"
else
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE '^(clang-tidy-[0-9]+ |[0-9]+ warnings?( and [0-9]+ errors?)? generated\.|Suppressed [0-9]+ warnings|Use -header-filter=|Enabled checks:|$)' >&2 || true
  echo "clang-tidy: findings above (.clang-tidy names the checks)" >&2
  exit 1
fi
