#!/bin/sh
# Builds the door and the reference programs in Release (build/bench), the door
# linked dynamically (build/bench-dynamic) for the start-up row and the door trained on
# a call (build/bench-trained, ZAQ_PGO=ON) for the bulletin rows, and prints the
# benchmark table: every figure of the door beside a reference measured in the same run;
# then the news importer's figures (bench/news_bench.py) and the news view's beside the
# plain pager's (bench/news_view_bench.py).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAQ_BENCH=ON >/dev/null
cmake --build build/bench --parallel "$(nproc)" >/dev/null
cmake -S . -B build/bench-dynamic -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAQ_STATIC_LINK=OFF >/dev/null
cmake --build build/bench-dynamic --parallel "$(nproc)" --target zaqreader >/dev/null
cmake -S . -B build/bench-trained -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAQ_PGO=ON >/dev/null
cmake --build build/bench-trained --parallel "$(nproc)" --target zaqreader >/dev/null
python3 bench/door_bench.py --build build/bench --dynamic-door build/bench-dynamic/zaqreader \
  --trained-door build/bench-trained/zaqreader
python3 bench/news_bench.py --build build/bench
python3 bench/news_view_bench.py --build build/bench
