#!/bin/sh
# Builds the door and the reference programs in Release (build/bench) and prints the
# benchmark table: every figure of the door beside a reference measured in the same run;
# then the news importer's figures (bench/news_bench.py).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --parallel "$(nproc)" >/dev/null
python3 bench/door_bench.py --build build/bench
python3 bench/news_bench.py --build build/bench
