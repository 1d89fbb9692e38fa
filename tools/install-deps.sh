#!/usr/bin/env bash
# Installs the Debian packages ZAQ Reader needs to build, test and run, when missing.
# Sourced by tools/run-demo.sh, tools/test.sh, tools/make-package.sh and
# tools/test-arm64.sh; the last two install their own packages with zaq_install_missing.
zaq_packages=(cmake g++ make pkg-config libncurses-dev libtelnet-dev zlib1g-dev libgtest-dev libgmock-dev
              libcurl4-openssl-dev libxml2-dev nlohmann-json3-dev libsqlite3-dev python3-feedparser
              tmux telnet python3 python3-pyte man-db groff-base clang clang-format clang-tidy libclang-rt-14-dev time openssl)
zaq_install_missing() {
  local package missing=() sudo=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing missing packages: ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
}
zaq_install_missing "${zaq_packages[@]}"
