#!/usr/bin/env bash
# Builds ZAQ Reader and runs one call of it in a demo door directory of its own
# (build/demo-door), with a DOOR.DEF, a PCBoard DOOR.SYS and sample bulletins, some of
# them made by zaqnews from the sample feeds of samples/feeds (file: addresses, so the
# demo needs no network).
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
cmake --build build/demo -j"$(nproc)" --target zaqreader zaqnews
door=build/demo-door
mkdir -p "$door"
cp samples/*.ZAQ samples/DOOR.SYS "$door"/

# The news: one NEWS.DEF line per sample feed, samples/feeds/NAME.xml or NAME-MORE.xml
# filling NAME.ZAQ; days=0, since the sample items keep their dates. Without the state
# of an earlier demo, every bulletin of NEWS.DEF is made again over its sample copy.
rm -rf "$door/.zaqnews"
for feed in samples/feeds/*.xml; do
  name=$(basename "$feed" .xml)
  name=${name%%-*}
  printf '%s.ZAQ file://%s days=0\n' "${name^^}" "${PWD// /%20}/$feed"
done >"$door/NEWS.DEF"
build/demo/zaqnews --door-dir "$door" --force --quiet
if [ "$mode" = telnet ]; then
  printf '%s\r\n' Pat Sysop DOOR.SYS "TELNET:127.0.0.1:$port" "ZAQ DEMO BBS" 5 30 >"$door/DOOR.DEF"
  echo "Waiting for a caller: telnet 127.0.0.1 $port"
else
  cp samples/DOOR.DEF "$door"/
fi
cd "$door"
exec ../demo/zaqreader "${door_options[@]}"
