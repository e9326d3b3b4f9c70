#!/usr/bin/env bash
# Sets up the machine, builds Larkspan, makes the demo fixture home and starts
# the application on it. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DLARKSPAN_BUILD_TESTS=OFF
home="${LARKSPAN_DEMO_HOME:-$root/build/demo-home}"
"$root/tools/demo-home/make-demo-home.sh" "$home" ${LARKSPAN_DEMO_LARGE:+--large}
# The large demo home lists unavailable simulator runtimes of its own.
[ -f "$home/.larkspan-demo-simctl.json" ] && export LARKSPAN_SIMCTL_JSON="$home/.larkspan-demo-simctl.json"
# Live Status and the Dashboard show the stand-in engine's status answer.
export LARKSPAN_STATUS_JSON="$home/.larkspan-demo-status.json"
# Administrator prompts answer yes: in a fixture home the commands are only
# recorded (Library/Application Support/Larkspan/doubled-commands.json).
export LARKSPAN_ADMIN_GRANTED="${LARKSPAN_ADMIN_GRANTED:-1}"
app="$root/build/bin/larkspan"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app" --fixture-home "$home" "$@"
fi
exec "$app" --fixture-home "$home" "$@"
