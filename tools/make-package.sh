#!/usr/bin/env bash
# Builds the Debian package of ZAQ Reader, build/package/zaqreader_VERSION_ARCH.deb, with
# the programs linked to the system's shared libraries; checks it with lintian; then
# tries it as a sysop would, without installing anything: unpacked into a temporary
# directory, its list of files checked, a whole call run over STDIO with the unpacked
# door. Installs the Debian packages it needs when missing (as root or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
zaq_install_missing dpkg-dev lintian file

build=build/package
# The flags Debian builds its own packages with, hardening included (CMake takes no
# CPPFLAGS, so the preprocessor's go with the compiler's).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DZAQ_STATIC_LINK=OFF -DBUILD_TESTING=OFF -DZAQ_PGO=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j4 >/dev/null
rm -f "$build"/zaqreader_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zaqreader_*.deb)
echo "Built $deb:"
dpkg-deb --field "$deb" Package Version Architecture Depends
# zaqnews loads libcurl when it fetches, out of dpkg-shlibdeps's sight: the package must
# still bring it.
dpkg-deb --field "$deb" Depends | tr ',' '\n' | grep -qE '^ *libcurl[^ ]* \(>= ' ||
  { echo "make-package: the package does not depend on libcurl's package" >&2; exit 1; }

# lintian fails on an error or a warning (the two it gives on the sample feeds are
# overridden in packaging/lintian/zaqreader, each with its reason); its notes are printed
# (the README lists them).
lintian --display-info --fail-on error,warning "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The files the package must hold, no more and no fewer: the programs, the manual pages
# of docs/, the examples of samples/ (zaqnews.service made from its .in), the README,
# the copyright and changelog.
expected=(usr/bin/zaqreader usr/share/doc/zaqreader/copyright usr/share/doc/zaqreader/changelog.gz
          usr/share/doc/zaqreader/README.md.gz usr/share/lintian/overrides/zaqreader)
for page in docs/*.1; do
  expected+=("usr/share/man/man1/${page#docs/}.gz")
done
while IFS= read -r sample; do
  sample=${sample#samples/}
  expected+=("usr/share/doc/zaqreader/examples/${sample%.in}")
done < <(find samples -type f)
required=(usr/share/man/man1/zaqreader.1.gz usr/share/doc/zaqreader/examples/DOOR.DEF
          usr/share/doc/zaqreader/examples/DOOR.SYS usr/share/doc/zaqreader/examples/HEADLINE.ZAQ)
expected+=(usr/bin/zaqnews)
required+=(usr/share/man/man1/zaqnews.1.gz usr/share/doc/zaqreader/examples/NEWS.DEF
           usr/share/doc/zaqreader/examples/zaqnews.service usr/share/doc/zaqreader/examples/zaqnews.timer
           usr/share/doc/zaqreader/examples/feeds/headline.xml)
for file in "${required[@]}"; do
  printf '%s\n' "${expected[@]}" | grep -qxF "$file" || { echo "make-package: the package lacks $file" >&2; exit 1; }
done
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort); then
  echo "make-package: the package's files are not the expected ones (- expected, + in the package)" >&2
  exit 1
fi
echo "The package holds the ${#expected[@]} expected files."
test -x "$root/usr/bin/zaqreader"
file "$root/usr/bin/zaqreader" | grep -q "dynamically linked"
# What the manual pages' FILES sections and the systemd units name is in the package,
# and systemd-analyze verify passes on the units as shipped.
python3 tools/check-documented-paths.py "$root" /usr

# A door directory made from the examples, as the README tells a sysop to.
door=$root/door
cp -r "$root/usr/share/doc/zaqreader/examples" "$door"
python3 tools/stdio-call.py "$door" "$root/usr/bin/zaqreader"

# zaqnews in the same directory, on a sample feed by its file: address, as a sysop tries
# it before the first cron run.
feed=$door/feeds/headline.xml
printf 'HEADLINE.ZAQ  file://%s  days=0\n' "$feed" >"$door/NEWS.DEF"
title=$(python3 -c '
import sys, xml.etree.ElementTree as tree
for element in tree.parse(sys.argv[1]).iter():
    if element.tag.rsplit("}", 1)[-1] in ("item", "entry"):
        print(next(child.text for child in element if child.tag.rsplit("}", 1)[-1] == "title").strip()[:20])
        break' "$feed")
"$root/usr/bin/zaqnews" --door-dir "$door" --print HEADLINE.ZAQ >"$root/news.out"
grep -qiF "$title" "$root/news.out" || { echo "make-package: zaqnews --print did not show \"$title\" of $feed" >&2; exit 1; }
echo "zaqnews --print: the unpacked zaqnews printed HEADLINE.ZAQ from $feed"
