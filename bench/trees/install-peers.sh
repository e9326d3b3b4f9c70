#!/usr/bin/env bash
# Installs the Debian packages a benchmark measures against: install-peers.sh
# PACKAGE... A peer that cannot be installed is left out; the benchmark
# reports it as missing and skips it.
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: not root; install $* yourself" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
for package in "$@"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    continue
  fi
  apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1 \
    || { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1; } \
    || echo "setup: $package could not be installed" >&2
done
