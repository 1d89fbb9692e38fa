#!/usr/bin/env bash
# Runs after every other test: no process of the door built for them may be left.
# Doors that end when their test's terminal closes are given a few seconds.
set -u
door=$(readlink -f "$1")
for _ in $(seq 50); do
  left=()
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$door" ] && left+=("${exe//[^0-9]/}")
  done
  ((${#left[@]} == 0)) && exit 0
  sleep 0.1
done
echo "door processes left behind: ${left[*]}"
ps -o pid,etime,args -p "${left[@]}"
exit 1
