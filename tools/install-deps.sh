#!/usr/bin/env bash
# Installs the Debian packages ZAQ Reader needs to build, test and run, when missing.
# Sourced by tools/run-demo.sh and tools/test.sh.
zaq_packages=(cmake g++ make pkg-config libncurses-dev libtelnet-dev zlib1g-dev libgtest-dev libgmock-dev
              libcurl4-openssl-dev libxml2-dev python3-feedparser
              tmux telnet python3 python3-pyte man-db groff-base clang libclang-rt-14-dev time openssl)
zaq_missing=()
for package in "${zaq_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || zaq_missing+=("$package")
done
if ((${#zaq_missing[@]})); then
  echo "Installing missing packages: ${zaq_missing[*]}"
  zaq_sudo=()
  [ "$(id -u)" -eq 0 ] || zaq_sudo=(sudo)
  "${zaq_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${zaq_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${zaq_missing[@]}" </dev/null
fi
