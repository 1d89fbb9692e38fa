#!/usr/bin/env bash
# cmake --install into a temporary prefix puts the program, the manual page and the
# samples where a sysop looks for them, and the manual page renders.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zaqreader"
test -f "$prefix/share/man/man1/zaqreader.1"
for sample in DOOR.DEF DOOR.SYS HEADLINE.ZAQ; do
  test -f "$prefix/share/zaqreader/samples/$sample"
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zaqreader.1" 2>&1)
grep -q "DOOR.DEF" <<<"$page"
grep -q "ERRORS.DOR" <<<"$page"
grep -q "TELNET" <<<"$page"

# The news importer: its program, its manual page, and the samples a sysop starts from.
test -x "$prefix/bin/zaqnews"
test -f "$prefix/share/man/man1/zaqnews.1"
for sample in NEWS.DEF zaqnews.service zaqnews.timer feeds/headline.xml; do
  test -f "$prefix/share/zaqreader/samples/$sample"
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zaqnews.1" 2>&1)
grep -q "NEWS.DEF" <<<"$page"
grep -q "EXIT STATUS" <<<"$page"
