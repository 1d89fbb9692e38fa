#!/usr/bin/env bash
# Fails, naming each file and line, when a C++ file of the repository does not follow
# .clang-format. Called by tools/test.sh; `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
clang-format --dry-run -Werror "${files[@]}"
