#!/usr/bin/env bash
# Runs one fuzz target: every input of its seed corpus and of its regressions first,
# then new inputs for ZAQ_FUZZ_SECONDS seconds (30 by default; 0 replays only). A
# crash, leak, sanitizer report, broken rule or time-out fails; the input is kept in
# <run directory>/artifacts. New inputs go to <run directory>/corpus, never to the
# seed corpus in the repository.
# Usage: run_fuzzer.sh TARGET SEED_CORPUS REGRESSIONS RUN_DIRECTORY
set -euo pipefail
target=$1 seeds=$2 regressions=$3 run=$4
seconds=${ZAQ_FUZZ_SECONDS:-30}
mkdir -p "$run/corpus" "$run/artifacts"
inputs=("$run/corpus")
for directory in "$seeds" "$regressions"; do
  [ -d "$directory" ] && inputs+=("$directory")
done
if [ "$seconds" -gt 0 ]; then
  limit=(-max_total_time="$seconds")
else
  limit=(-runs=0)
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$run/artifacts/" "${inputs[@]}"
