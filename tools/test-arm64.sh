#!/usr/bin/env bash
# Cross-builds the door and zaqnews for 64-bit ARM with Debian's cross toolchain in
# build/arm64, runs the unit tests under qemu-user, and runs one whole call over STDIO
# of the arm64 door. Installs what it needs when missing (as root or through sudo): the
# arm64 architecture in dpkg, crossbuild-essential-arm64, qemu-user and the :arm64
# development packages. Runs without binfmt_misc: every arm64 program is started
# through qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture arm64; else sudo dpkg --add-architecture arm64; fi
fi
arm64_packages=(crossbuild-essential-arm64 qemu-user file libncurses-dev:arm64 libtelnet-dev:arm64 zlib1g-dev:arm64
                libgtest-dev:arm64 libgmock-dev:arm64)
arm64_packages+=(libcurl4-openssl-dev:arm64 libxml2-dev:arm64)  # zaqnews's libraries (and
# nlohmann-json, which has no architecture: tools/install-deps.sh installs it)
arm64_packages+=(libsqlite3-dev:arm64)  # the news store, in both programs
zaq_install_missing "${arm64_packages[@]}"

build=build/arm64
# ZAQ_PGO as a package build asks for it: a cross build cannot run the training call,
# so the build says so and goes on without a profile.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release -DZAQ_PGO=ON \
  | grep "ZAQ_PGO"
targets=(zaqreader zaqnews zaq_unit_tests)
cmake --build "$build" -j4 --target "${targets[@]}" >/dev/null
file "$build/zaqreader" | grep -q "ARM aarch64"

# The unit tests (label unit: the e2e tests start the built door as a host does, which
# needs binfmt_misc here), but those that qemu-user cannot run: a line's speed is set
# through termios2 (TCGETS2/TCSETS2), which the qemu of Debian 12 does not emulate. The
# door sets speeds so on a real arm64 machine; the same tests run natively in
# tools/test.sh.
not_under_qemu='PseudoTerminalLine\.|LockedDevice\.|InheritedLineTest\.ATerminalIsASerialLineAtTheCallersSpeed$'
ctest --test-dir "$build" -L unit -j8 --timeout 120 --output-on-failure -E "$not_under_qemu|^(layers_run_downward|no_door_left_behind)$"

# One whole call of the arm64 door over STDIO, the caller's connection a socket as a
# BBS hands it (a pseudo-terminal would need termios2 under qemu).
door=$(mktemp -d)
trap 'rm -rf "$door"' EXIT
cp samples/DOOR.DEF samples/DOOR.SYS samples/*.ZAQ "$door"/
python3 tools/stdio-call.py --socket "$door" qemu-aarch64 -L / "$PWD/$build/zaqreader"
