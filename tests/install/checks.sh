# The install checks' PASS and FAIL lines, sourced by each check script:
# `check <name> <command...>` runs the command and prints the outcome; a
# failure sets `fail`, with which the script exits.
fail=0
check() {
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; fail=1; fi
}
