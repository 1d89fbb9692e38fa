#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every file that a build compiles
# (its compile_commands.json; build/test holds src/, tests/, tools/pictures and
# bench/reference), or over those whose path matches FILES, in parallel; prints the
# findings only, and fails on any. tools/test.sh runs it after the build, tools/fuzz.sh
# on fuzz/.
#
#     tools/clang-tidy.sh [BUILD [FILES]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
files=${2:-}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The flags GCC takes and clang does not are passed over; sign conversions are left out
# as the clang build of the door leaves them out (CMakeLists.txt, ZAQ_STRICT_WARNINGS).
if run-clang-tidy -j"$(nproc)" -quiet -p "$build" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-sign-conversion ${files:+"$files"} >"$log" 2>&1; then
  echo "clang-tidy: no finding in the $(grep -c '^clang-tidy' "$log") files of $build${files:+ under $files}"
else
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE '^(clang-tidy-[0-9]+ |[0-9]+ warnings?( and [0-9]+ errors?)? generated\.|Suppressed [0-9]+ warnings|Use -header-filter=|Enabled checks:|$)' >&2 || true
  echo "clang-tidy: findings above (.clang-tidy names the checks)" >&2
  exit 1
fi
