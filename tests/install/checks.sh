# The install checks' PASS and FAIL lines, sourced by each check script:
# `check <name> <command...>` runs the command and prints the outcome; a
# failure sets `fail`, with which the script exits.
fail=0
check() {
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; fail=1; fi
}

# `machine_without <folder> <command...>`: fills the folder with links to the
# machine's own commands but the ones named, for a PATH on which those are
# out of reach (or are only the stand-ins put before it).
machine_without() {
  local folder=$1 tool name
  shift
  local -A taken=()
  local tools=()
  for name in "$@"; do taken[$name]=1; done
  for tool in /usr/local/bin/* /usr/bin/* /bin/*; do
    name=${tool##*/}
    [ -z "${taken[$name]:-}" ] || continue
    taken[$name]=1
    tools+=("$tool")
  done
  mkdir -p "$folder"
  ln -s -t "$folder" -- "${tools[@]}"
}
