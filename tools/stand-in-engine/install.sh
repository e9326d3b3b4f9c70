#!/bin/sh
# Installs the stand-in engine under a prefix folder: <prefix>/bin/<name>
# (default name "mo") and its script folder <prefix>/libexec, the layout its
# launcher's SCRIPT_DIR line expects.
set -eu
prefix="${1:?usage: install.sh <prefix> [mo|zive]}"
name="${2:-mo}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$prefix/bin" "$prefix/libexec"
cp "$here/bin/mo" "$prefix/bin/$name"
chmod 755 "$prefix/bin/$name"
cp -R "$here/libexec/." "$prefix/libexec/"
