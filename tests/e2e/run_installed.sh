#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR and runs the installed
# program's end-to-end check on it.   run_installed.sh <build folder> <artifacts folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
# By component: the build folder's install_manifest.txt stays the one of a real
# install (scripts/uninstall reads it).
DESTDIR="$dest" cmake --install "$1" --prefix /usr --component tavro-books >/dev/null
"$here/run_e2e.sh" "$dest/usr/bin/tavro-books" "$2" installed_ui.py
