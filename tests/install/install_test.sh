#!/usr/bin/env bash
# cmake --install into a temporary prefix puts the program, the manual page and the
# samples where a sysop looks for them, and the manual page renders.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zaqreader"
test -f "$prefix/share/man/man1/zaqreader.1.gz"
for file in copyright changelog.gz examples/DOOR.DEF examples/DOOR.SYS examples/HEADLINE.ZAQ; do
  test -f "$prefix/share/doc/zaqreader/$file"
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zaqreader.1.gz" 2>&1)
grep -q "DOOR.DEF" <<<"$page"
grep -q "ERRORS.DOR" <<<"$page"
grep -q "TELNET" <<<"$page"
