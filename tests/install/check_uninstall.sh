#!/usr/bin/env bash
# scripts/uninstall against real installs into a temporary folder: it removes
# exactly the files the install put there (and the program's own documents
# folder), leaves other files beside them, and removes nothing when the
# manifest is missing or not the install's, also when a listed path leads
# elsewhere through a link; the same for an install into / (the root folder),
# in a sandbox whose root is a folder of the test's. The package database is
# a stand-in that owns one file of a system tree whose bin/ is a link to
# usr/bin, as on a merged /usr, and knows that file only by its usr/bin
# spelling.
#   check_uninstall.sh <build folder> <source folder>
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

stage=$work/stage
prefix=$stage/usr/local
cmake --install "$build" --prefix "$prefix" --component tavro-books >/dev/null
# The manifest of that install: the installed files, one absolute path a line.
# Made from the files, since the component's own manifest in the build folder
# is shared with the other install tests running beside this one.
installed=$(find "$stage" -type f | LC_ALL=C sort)
# Files of others, in the folders the install shares.
mkdir -p "$work/elsewhere"
touch "$prefix/bin/other-program" "$prefix/share/applications/other.desktop" "$work/elsewhere/kept"
# A link inside the install that leads out of it.
ln -s "$work/elsewhere" "$prefix/share/outside"
# The system tree: a program that a package put in usr/bin, and bin a link to usr/bin.
system=$work/system
mkdir -p "$system/usr/bin"
touch "$system/usr/bin/tavro-books"
ln -s usr/bin "$system/bin"
mkdir "$work/packages"
printf '%s\n' "$system/usr/bin/tavro-books" >"$work/packages/owned.txt"
cat >"$work/packages/dpkg-query" <<'SH'
#!/bin/bash
# dpkg-query -S <path>...: the owner of each path the database knows by that spelling.
[ "$1" = -S ] || exit 2
shift
status=0
for path in "$@"; do
  if grep -qxF -- "$path" "$(dirname "$0")/owned.txt"; then
    echo "tavro-books: $path"
  else
    echo "dpkg-query: no path found matching pattern $path" >&2
    status=1
  fi
done
exit $status
SH
chmod +x "$work/packages/dpkg-query"
snapshot() { find "$stage" "$work/elsewhere" "$system" | LC_ALL=C sort; }

uninstall() {  # <name of the case> <manifest lines | "none">
  local folder=$work/cases/$1
  mkdir -p "$folder"
  [ "$2" = none ] || printf '%s' "$2" >"$folder/install_manifest.txt"
  status=0
  PATH="$work/packages:$PATH" "$source_dir/scripts/uninstall" "$folder" >"$work/out.txt" 2>&1 || status=$?
}

# Refused, each with its reason and nothing removed: case, manifest, a word of the reason.
refusals=(
  "missing|none|no $work/cases/missing/install_manifest.txt"
  "a file outside the install|$installed"$'\n'"$work/elsewhere/kept|outside $prefix"
  "no program|$(grep -v '/bin/tavro-books$' <<<"$installed")|does not list the program"
  "a listed file gone|$installed"$'\n'"$prefix/share/gone.txt|is not there"
  "a file outside the install through a link|$installed"$'\n'"$prefix/share/outside/kept|outside $prefix"
  "a file outside the install through ..|$installed"$'\n'"$prefix/share/../../../../elsewhere/kept|outside $prefix"
  "a package's file through a link|$system/bin/tavro-books|tavro-books: $system/usr/bin/tavro-books"
)
refuse_each() {  # <run: uninstall or uninstall_root> <snapshot command> <refusal rows...>
  local run=$1 shot=$2 refusal name manifest reason before
  shift 2
  before=$("$shot")
  for refusal in "$@"; do
    IFS='|' read -r -d '' name manifest reason < <(printf '%s\0' "$refusal")
    "$run" "$name" "$manifest"
    check "$name: refused" test "$status" = 1
    check "$name: says why" grep -qF "$reason" "$work/out.txt"
    check "$name: nothing removed" test "$("$shot")" = "$before"
  done
}
refuse_each uninstall snapshot "${refusals[@]}"

uninstall real "$installed"
check "the install's manifest: done" test "$status" = 0
cat "$work/out.txt"
check "exactly the installed files are gone, the others' stay" diff -u \
  <(printf '%s\n' "$prefix/bin/other-program" "$prefix/share/applications/other.desktop" "$work/elsewhere/kept" | LC_ALL=C sort) \
  <(find "$stage" "$work/elsewhere" -type f | LC_ALL=C sort)
check "the program's documents folder is gone" test ! -e "$prefix/share/doc/tavro-books"
check "the folders others may share stay" test -d "$prefix/share/metainfo"
check "the manifest is used up" test ! -e "$work/cases/real/install_manifest.txt"
status=0
"$source_dir/scripts/uninstall" "$work/cases/real" >"$work/out.txt" 2>&1 || status=$?
check "run again, it finds no manifest and stops" test "$status" = 1

# An install into / (the root folder), run in a sandbox whose root is a folder
# of this test's, with the machine's /usr and its top-level links beside it
# (the install's own bin/ stands for /bin).
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix / --component tavro-books >/dev/null
installed_root=$(cd "$root" && find . -type f | sed 's/^\.//' | LC_ALL=C sort)
touch "$root/bin/other-program"
mkdir -p "$root/tools" "$root/usr" "$root/etc" "$root/dev" "$root/proc"
cp "$source_dir/scripts/uninstall" "$work/packages/dpkg-query" "$root/tools/"
: >"$root/tools/owned.txt"
for top in lib lib32 lib64 libx32 sbin; do
  [ ! -L "/$top" ] || ln -s "$(readlink "/$top")" "$root/$top"
done
sandbox=(bwrap --bind "$root" / --ro-bind /usr /usr --ro-bind /etc /etc --dev /dev --proc /proc)
uninstall_root() {  # <name of the case> <manifest lines>
  local folder=/cases/${1//[^a-z]/-}
  mkdir -p "$root$folder"
  printf '%s' "$2" >"$root$folder/install_manifest.txt"
  status=0
  "${sandbox[@]}" env PATH=/tools:/usr/bin:/usr/sbin /tools/uninstall "$folder" >"$work/out.txt" 2>&1 || status=$?
}
snapshot_root() { find "$root" -path "$root/cases" -prune -o -print | LC_ALL=C sort; }
if ! "${sandbox[@]}" true 2>/dev/null; then
  echo "SKIP an install into /: no bubblewrap sandbox here"
  exit $fail
fi
refuse_each uninstall_root snapshot_root \
  "/: a path that is not absolute|$installed_root"$'\n'"share/doc/tavro-books/copyright|not an absolute path" \
  "/: a listed file gone|$installed_root"$'\n'"/share/gone.txt|is not there"
uninstall_root real "$installed_root"
check "/: the install's manifest: done" test "$status" = 0
cat "$work/out.txt"
check "/: it says where" grep -qF "installed under /, the root folder." "$work/out.txt"
check "/: exactly the installed files are gone, the others' stay" \
  test "$(find "$root" -path "$root/cases" -prune -o -path "$root/tools" -prune -o -type f -print)" = "$root/bin/other-program"
check "/: the program's documents folder is gone" test ! -e "$root/share/doc/tavro-books"
exit $fail
