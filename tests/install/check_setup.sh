#!/usr/bin/env bash
# What scripts/run, scripts/test, scripts/package and `scripts/setup display`
# (scripts/run's hint without a display) ask apt-get to install, on a machine
# where every package is missing: scripts/run only what building and running
# the player need (and it builds without the tests), `scripts/setup display`
# those and the virtual display's, scripts/package those and what CPack runs
# (and it builds without the tests), scripts/test everything the tests need
# too; where only `file` is missing, scripts/package asks for it alone. Without
# root and without sudo, nothing is installed and the missing packages and
# the command that installs them are named. Runs copies of the scripts beside
# a stand-in build, with stand-ins on PATH for dpkg-query (nothing installed,
# or all but one package), apt-get (records what it is asked), sudo and id;
# every other command is the machine's own, but sudo is out of reach.
#   check_setup.sh <source folder>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

mkdir -p "$work/scripts" "$work/build/release/src/app" "$work/standins" "$work/sudo"
for script in run test setup package; do cp "$source_dir/scripts/$script" "$work/scripts/"; done
# The build records how it was asked, and builds only the release flavour:
# scripts/test stops at its first build, after installing, and so does
# scripts/package of the asan flavour.
cat >"$work/scripts/build" <<SH
#!/bin/sh
echo "TAVRO_TESTS=\${TAVRO_TESTS:-} \$*" >>"$work/built.txt"
[ "\$1" = release ] || exit 3
SH
printf '#!/bin/sh\ntouch "%s/started"\n' "$work" >"$work/build/release/src/app/tavro-books"
# With INSTALLED_BUT set, every package but the one it names is installed.
cat >"$work/standins/dpkg-query" <<'SH'
#!/bin/sh
for package; do :; done
if [ -n "${INSTALLED_BUT:-}" ] && [ "$package" != "$INSTALLED_BUT" ]; then
  printf 'install ok installed'
  exit 0
fi
echo "dpkg-query: no packages found matching $package" >&2
exit 1
SH
cat >"$work/standins/apt-get" <<SH
#!/bin/sh
echo "\${AS_ROOT_BY:-}apt-get \$*" >>"$work/apt.txt"
SH
printf '#!/bin/sh\nexport AS_ROOT_BY="sudo "\nexec "$@"\n' >"$work/sudo/sudo"
printf '#!/bin/sh\n[ "$1" = -u ] && echo "$TEST_UID"\n' >"$work/standins/id"
chmod +x "$work"/scripts/* "$work/build/release/src/app/tavro-books" "$work"/standins/* "$work/sudo/sudo"
# The machine's own commands, but for those the stand-ins replace and sudo.
machine_without "$work/machine" sudo dpkg-query apt-get id

# Installed only for the tests, benchmarks and package checks.
test_only=(default-jdk-headless ffmpeg sox espeak-ng lintian webkit2gtk-driver libgtest-dev libbenchmark-dev
  node-jsdom)
# A virtual display and a session bus: xvfb-run and dbus-run-session.
display=(xvfb xauth dbus-daemon)
# Needed to build and run the player.
player=(build-essential cmake libwebkit2gtk-4.1-dev esbuild python3 gstreamer1.0-libav fonts-noto-core)
# What CPack runs to make the package: dpkg-shlibdeps, on the files that
# `file` finds to be programs.
package=(file dpkg-dev)
installs() {  # <word...>: every word is in the recorded install
  local line word
  line=" $(grep -F ' install ' "$work/apt.txt" || true) "
  for word in "$@"; do [[ $line == *" $word "* ]] || return 1; done
}
installs_none_of() {
  local word
  for word in "$@"; do ! installs "$word" || return 1; done
}

# Case, script and its arguments, user id, whether sudo is there, the recorded
# install's start, and the one package missing (every one when empty).
cases=(
  "scripts/run as a user with sudo|run|1000|yes|sudo apt-get install|"
  "scripts/test as root|test|0|no|apt-get install|"
  "scripts/setup display as a user with sudo|setup display|1000|yes|sudo apt-get install|"
  "scripts/package as root|package asan|0|no|apt-get install|"
  "scripts/package as a user with sudo where only file is missing|package asan|1000|yes|sudo apt-get install|file"
  "scripts/run as a user without sudo|run|1000|no||"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name command uid sudo start installed_but <<<"$row"
  read -ra words <<<"$command"
  script=${words[0]}
  rm -f "$work/apt.txt" "$work/built.txt" "$work/started"
  path=$work/standins:$work/machine
  [ "$sudo" = no ] || path=$work/sudo:$path
  status=0
  env -i PATH="$path" HOME="$work" TEST_UID="$uid" DISPLAY=:99 INSTALLED_BUT="$installed_but" \
    bash "$work/scripts/$script" "${words[@]:1}" \
    >"$work/out.txt" 2>&1 || status=$?
  if [ -z "$start" ]; then
    check "$name: fails" test "$status" != 0
    check "$name: installs nothing" test ! -e "$work/apt.txt"
    check "$name: builds nothing" test ! -e "$work/built.txt"
    check "$name: names the missing packages" grep -qw "libwebkit2gtk-4.1-dev" "$work/out.txt"
    check "$name: gives the command that installs them" \
      grep -qE '^  apt-get update && apt-get install --no-install-recommends .*libwebkit2gtk-4.1-dev' "$work/out.txt"
    check "$name: is not a missing sudo's error" test -z "$(grep -i 'sudo: .*not found' "$work/out.txt")"
    continue
  fi
  check "$name: the install is asked of apt-get as \"$start\"" grep -q "^$start -y -q --no-install-recommends " \
    "$work/apt.txt"
  if [ -n "$installed_but" ]; then
    check "$name: it asks for $installed_but alone" grep -qx "$start -y -q --no-install-recommends $installed_but" \
      "$work/apt.txt"
  else
    check "$name: it installs the player's packages" installs "${player[@]}"
  fi
  case $script in
    run)
      check "$name: it installs none of the tests' packages" installs_none_of "${test_only[@]}" "${display[@]}"
      check "$name: it builds the player without the tests" grep -qx "TAVRO_TESTS=OFF release tavro-books" \
        "$work/built.txt"
      check "$name: it starts the player" test -e "$work/started"
      ;;
    setup)
      check "$name: it installs the virtual display's packages" installs "${display[@]}"
      check "$name: it installs none of the other tests' packages" installs_none_of "${test_only[@]}"
      check "$name: it builds nothing" test ! -e "$work/built.txt"
      ;;
    test)
      check "$name: it installs the tests' packages too" installs "${test_only[@]}" "${display[@]}" "${package[@]}"
      ;;
    package)
      [ -n "$installed_but" ] || check "$name: it installs what CPack runs" installs "${package[@]}"
      check "$name: it installs none of the tests' packages" installs_none_of "${test_only[@]}" "${display[@]}"
      check "$name: it builds the player without the tests" grep -qx "TAVRO_TESTS=OFF asan tavro-books" \
        "$work/built.txt"
      ;;
  esac
  [ "$fail" = 0 ] || cat "$work/out.txt" "$work/apt.txt" 2>/dev/null || true
done
exit $fail
