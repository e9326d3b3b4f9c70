#!/usr/bin/env bash
# Runs one test program in a desktop session of its own: an X server (Xvfb)
# with a window manager (openbox) and a tray (trayer), as a user's desktop
# has them. Focus and keyboard faults show only there: the offscreen platform
# has no window manager and no X focus.
# Usage: desktop-session.sh <program> [arguments...]
set -euo pipefail

session="$(mktemp -d "${TMPDIR:-/tmp}/larkspan-desktop-XXXXXX")"
pids=()
finish() {
  local status=$?
  # The clients first, then the server, which removes its socket and lock.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$session"
  exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM INT

# Only this session's clients may connect: a cookie of its own.
export XAUTHORITY="$session/xauthority"
touch "$XAUTHORITY"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"

# The server picks a free display and names it on a descriptor; a screen of
# a small laptop's size, as the offscreen tests have. Its clients reach it
# through the abstract socket only, so it makes no socket folder in the
# temporary folder (its lock file goes as it ends).
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -nolisten unix -auth "$XAUTHORITY" \
  3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$session/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$session/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$session/display" ] || { echo "Xvfb named no display" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$session/display")"
xauth -q add "$DISPLAY" . "$cookie"

# The window manager and the tray keep their files in the session's folder.
mkdir -p "$session/home"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config" XDG_CACHE_HOME="$session/home/.cache"
# The tray icon docks in the X tray, never on a bus's notifier host.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype pixel --width 120 --height 28 \
  --SetDockType true --SetPartialStrut true >"$session/trayer.log" 2>&1 &
pids+=($!)

# The program waits for the window manager and the tray itself (its patience).
export LARKSPAN_TEST_DESKTOP=1
status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  for log in openbox trayer; do
    [ -s "$session/$log.log" ] && { echo "--- $log:"; cat "$session/$log.log"; } >&2
  done
fi
exit "$status"
