#!/usr/bin/env bash
# The peers the disk-scan benchmark measures against.
exec bash "$(dirname "${BASH_SOURCE[0]}")/../trees/install-peers.sh" coreutils gdu ncdu
