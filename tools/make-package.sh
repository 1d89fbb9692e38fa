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
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DZAQ_STATIC_LINK=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j4 >/dev/null
rm -f "$build"/zaqreader_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zaqreader_*.deb)
echo "Built $deb:"
dpkg-deb --field "$deb" Package Version Architecture Depends

# lintian fails on an error; its warnings and notes are printed (the README lists them).
lintian --display-info --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The files the package must hold, no more and no fewer: the programs, the manual pages
# of docs/, the examples of samples/, the copyright and changelog.
expected=(usr/bin/zaqreader usr/share/doc/zaqreader/copyright usr/share/doc/zaqreader/changelog.gz)
for page in docs/*.1; do
  expected+=("usr/share/man/man1/${page#docs/}.gz")
done
while IFS= read -r sample; do
  expected+=("usr/share/doc/zaqreader/examples/${sample#samples/}")
done < <(find samples -type f)
required=(usr/share/man/man1/zaqreader.1.gz usr/share/doc/zaqreader/examples/DOOR.DEF
          usr/share/doc/zaqreader/examples/DOOR.SYS usr/share/doc/zaqreader/examples/HEADLINE.ZAQ)
# zaqnews and its files. Skipped only while CMakeLists.txt has no zaqnews target; once it
# has one, this part and the zaqnews run below are part of the check.
with_zaqnews=false
if grep -Eq '^add_executable\(zaqnews[ )]' CMakeLists.txt; then
  with_zaqnews=true
  expected+=(usr/bin/zaqnews)
  required+=(usr/share/man/man1/zaqnews.1.gz usr/share/doc/zaqreader/examples/NEWS.DEF
             usr/share/doc/zaqreader/examples/zaqnews.service usr/share/doc/zaqreader/examples/zaqnews.timer)
  compgen -G "samples/feeds/*.xml" >/dev/null || { echo "make-package: no sample feed in samples/feeds" >&2; exit 1; }
fi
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

# A door directory made from the examples, as the README tells a sysop to.
door=$root/door
cp -r "$root/usr/share/doc/zaqreader/examples" "$door"
python3 tools/stdio-call.py "$door" "$root/usr/bin/zaqreader"

if $with_zaqnews; then
  feeds=(samples/feeds/*.xml)
  feed=${feeds[0]}
  title=$(python3 -c '
import sys, xml.etree.ElementTree as tree
for element in tree.parse(sys.argv[1]).iter():
    if element.tag.rsplit("}", 1)[-1] in ("item", "entry"):
        print(next(child.text for child in element if child.tag.rsplit("}", 1)[-1] == "title").strip()[:20])
        break' "$feed")
  (cd "$door" && "$root/usr/bin/zaqnews" --print "feeds/${feed##*/}") >"$root/news.out"
  grep -qiF "$title" "$root/news.out" || { echo "make-package: zaqnews --print did not show \"$title\" of $feed" >&2; exit 1; }
  echo "zaqnews --print: the unpacked zaqnews printed $feed"
fi
