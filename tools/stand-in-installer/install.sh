#!/bin/bash
# Stand-in install script, served to the installer by ./fetch. Running it
# leaves "ran" in LARKSPAN_STAND_IN_MARKER, so a test can prove that a script
# with the wrong checksum never ran.
echo "Installing the stand-in engine"
if [ -n "$LARKSPAN_STAND_IN_MARKER" ]; then
    echo ran > "$LARKSPAN_STAND_IN_MARKER"
fi
echo "Stand-in install finished"
exit "${LARKSPAN_STAND_IN_SCRIPT_STATUS:-0}"
