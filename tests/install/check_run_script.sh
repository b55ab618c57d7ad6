#!/usr/bin/env bash
# scripts/run on a machine without a display stops at once with the hint:
# it neither installs nor builds anything first. Runs a copy of the script
# beside stand-ins for setup and build that only leave a mark.
#   check_run_script.sh <source folder>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

mkdir "$work/scripts"
cp "$source_dir/scripts/run" "$work/scripts/run"
for step in setup build; do
  printf '#!/bin/sh\ntouch "%s/ran-%s"\n' "$work" "$step" >"$work/scripts/$step"
  chmod +x "$work/scripts/$step"
done
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$work/scripts/run" 2>"$work/stderr.txt" || status=$?
check "without a display it stops with status 1" test "$status" = 1
check "it gives the hint" grep -q "xvfb-run -a" "$work/stderr.txt"
# The set of packages it names (check_setup.sh checks what that set holds).
check "it names the set that installs xvfb-run with the player's packages alone" \
  grep -qx "  scripts/setup display" "$work/stderr.txt"
check "it installs and builds nothing first" test -z "$(find "$work" -name 'ran-*')"
exit $fail
