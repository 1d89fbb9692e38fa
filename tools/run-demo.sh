#!/usr/bin/env bash
# Builds ZAQ Reader and runs one call of it in a demo door directory of its own
# (build/demo-door), with a DOOR.DEF, a PCBoard DOOR.SYS and sample bulletins.
#   tools/run-demo.sh                 the call in local mode, on this terminal
#   tools/run-demo.sh --telnet [PORT] [OPTION...]
#                                     the door waits for a caller on 127.0.0.1:PORT
#                                     (default 2323): `telnet 127.0.0.1 PORT` in a
#                                     second terminal is the caller. The door runs with
#                                     --charset auto, so that terminal may be a UTF-8 one
#                                     or a BBS client; OPTIONs go to the door after it
#                                     (--charset cp437 puts the door's own default back)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=local port=2323
door_options=()
if [ "${1:-}" = "--telnet" ]; then
  mode=telnet
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    port=$1
    shift
  fi
  door_options=(--charset auto "$@")
fi
source tools/install-deps.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/demo -j"$(nproc)" --target zaqreader
door=build/demo-door
mkdir -p "$door"
cp samples/*.ZAQ samples/DOOR.SYS "$door"/
if [ "$mode" = telnet ]; then
  printf '%s\r\n' Pat Sysop DOOR.SYS "TELNET:127.0.0.1:$port" "ZAQ DEMO BBS" 5 30 >"$door/DOOR.DEF"
  echo "Waiting for a caller: telnet 127.0.0.1 $port"
else
  cp samples/DOOR.DEF "$door"/
fi
cd "$door"
exec ../demo/zaqreader "${door_options[@]}"
