#!/usr/bin/env bash
# Draws the README's pictures of the caller's screens (docs/pictures/*.svg) from the
# door itself: tools/pictures/door_pictures runs one call on the samples and writes
# the title, the menu and the first page of the headlines. The test
# pictures_are_current fails when they differ from what the door draws now.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake -S . -B build/pictures -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build/pictures -j"$(nproc)" --target door_pictures
build/pictures/door_pictures samples docs/pictures
