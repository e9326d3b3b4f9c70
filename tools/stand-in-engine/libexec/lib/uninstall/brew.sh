#!/bin/bash
# Stand-in for the engine's Homebrew helper of its uninstall commands. Only
# its shape matters: the loop below expands "uniq" without a guard, which the
# old system bash rejects when the array is empty.

stand_in_brew_leftovers() {
    local -a uniq=()
    local existing
    for existing in "${uniq[@]}"; do
        printf '%s\n' "$existing"
    done
}
