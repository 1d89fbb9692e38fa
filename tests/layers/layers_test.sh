#!/usr/bin/env bash
# The source tree has no upward include, and the checker does catch one: a copy of
# the tree in which platform/ includes a sysop/ header must fail, naming file and line.
set -euo pipefail
source_dir=$1
checker="$source_dir/tools/check_layers.py"
python3 "$checker" "$source_dir/src"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$source_dir/src" "$scratch/src"
printf '#include "sysop/hot_keys.h"\n' >>"$scratch/src/platform/platform.cpp"
if report=$(python3 "$checker" "$scratch/src"); then
  echo "an upward include from platform/ to sysop/ was not caught" >&2
  exit 1
fi
grep -q "platform/platform.cpp:[0-9]*: platform includes sysop/" <<<"$report" ||
  { echo "the report does not name the file and line: $report" >&2; exit 1; }
