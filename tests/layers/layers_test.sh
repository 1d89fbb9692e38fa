#!/usr/bin/env bash
# The source tree has no upward include, no two files that reach each other and no
# folder with more than a third of its lines, and the checker does catch each: a copy
# of the tree in which platform/ includes a sysop/ header must fail naming file and
# line, one in which two files of one folder include each other must fail naming both,
# and one with a folder grown past a third must fail naming the folder.
set -euo pipefail
source_dir=$1
checker="$source_dir/tools/check_layers.py"
python3 "$checker" "$source_dir/src"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp -r "$source_dir/src" "$scratch/upward"
printf '#include "sysop/hot_keys.h"\n' >>"$scratch/upward/platform/platform.cpp"
if report=$(python3 "$checker" "$scratch/upward"); then
  echo "an upward include from platform/ to sysop/ was not caught" >&2
  exit 1
fi
grep -q "platform/platform.cpp:[0-9]*: platform includes sysop/" <<<"$report" ||
  { echo "the report does not name the file and line: $report" >&2; exit 1; }

# time_of_day.cpp reads the clock through platform.h; platform.cpp now reaches back.
cp -r "$source_dir/src" "$scratch/circle"
printf '#include "platform/time_of_day.h"\n' >>"$scratch/circle/platform/platform.cpp"
if report=$(python3 "$checker" "$scratch/circle"); then
  echo "a circle of platform/platform and platform/time_of_day was not caught" >&2
  exit 1
fi
grep -q "circle of 2 files (platform/platform, platform/time_of_day)" <<<"$report" ||
  { echo "the report does not name the two files: $report" >&2; exit 1; }
grep -q "platform/platform.cpp:[0-9]*" <<<"$report" ||
  { echo "the report does not name the include's line: $report" >&2; exit 1; }

cp -r "$source_dir/src" "$scratch/big"
total=$(cat "$scratch"/big/*/*.h "$scratch"/big/*/*.cpp "$scratch"/big/*.cpp | wc -l)
for ((n = 0; n < total / 2; ++n)); do echo "// filler"; done >"$scratch/big/text/filler.h"
if report=$(python3 "$checker" "$scratch/big"); then
  echo "a folder of more than a third of src/ was not caught" >&2
  exit 1
fi
grep -q "big/text/: [0-9]* of the [0-9]* lines" <<<"$report" ||
  { echo "the report does not name the folder: $report" >&2; exit 1; }
