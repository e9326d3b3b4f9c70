#!/usr/bin/env bash
# The peers the duplicate-search benchmark measures against.
exec bash "$(dirname "${BASH_SOURCE[0]}")/../trees/install-peers.sh" jdupes fdupes rmlint
