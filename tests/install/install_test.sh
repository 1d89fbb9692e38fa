#!/usr/bin/env bash
# cmake --install into a temporary prefix puts the program, the manual page and the
# samples where a sysop looks for them, and the manual page renders; every path the
# manual pages' FILES sections and the systemd units name is there, and the units pass
# systemd-analyze verify (tools/check-documented-paths.py).
set -euo pipefail
build=$1
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zaqreader"
test -f "$prefix/share/man/man1/zaqreader.1.gz"
for file in copyright changelog.gz README.md.gz examples/DOOR.DEF examples/DOOR.SYS examples/HEADLINE.ZAQ; do
  test -f "$prefix/share/doc/zaqreader/$file"
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zaqreader.1.gz" 2>&1)
grep -q "DOOR.DEF" <<<"$page"
grep -q "ERRORS.DOR" <<<"$page"
grep -q "TELNET" <<<"$page"
# The installed samples are a door directory that --check finds whole: every bulletin
# there, nothing to fix and nothing to note.
samples="$prefix/share/doc/zaqreader/examples"
for bulletin in HEADLINE NEWS LEGAL ISSUES ENERGY HEALTH INSURE INTERNTL PERSONAL REALTORS SPORTS TECHNOL \
  TRAVEL TELECOM TRENDS BANKING WEATHER BONUS ADVERTIS; do
  grep -q "Sample text" "$samples/$bulletin.ZAQ"
done
before=$(ls -A "$samples")
report=$("$prefix/bin/zaqreader" --door-dir "$samples" --check 1)
if grep -v '^ok ' <<<"$report"; then
  echo "--check on the installed samples is not clean" >&2
  exit 1
fi
test "$(ls -A "$samples")" = "$before"  # the check made no file

# The news importer: its program, its manual page, and the samples a sysop starts from.
test -x "$prefix/bin/zaqnews"
test -f "$prefix/share/man/man1/zaqnews.1.gz"
for sample in NEWS.DEF zaqnews.service zaqnews.timer feeds/headline.xml; do
  test -f "$samples/$sample"
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zaqnews.1.gz" 2>&1)
grep -q "NEWS.DEF" <<<"$page"
grep -q "EXIT STATUS" <<<"$page"
# The service runs the zaqnews of this install, and everything documented is in place.
grep -qxF "ExecStart=$prefix/bin/zaqnews --door-dir /bbs/doors/zaq" "$samples/zaqnews.service"
python3 "$tools/check-documented-paths.py" / "$prefix"
