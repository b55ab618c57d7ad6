#!/usr/bin/env bash
# Runs the end-to-end suite: inside a network namespace that has only loopback
# (when this machine allows one), under a private session bus and a virtual
# display.   run_e2e.sh <program> <artifacts folder> [suite script, default shell_ui.py]
# With TAVRO_E2E_HOME set (e.g. /home/alex) the home folder is that path, made
# on an empty file system mounted over its parent in a mount namespace of the
# run's own, so pictures show a person's folder and not a temporary one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
artifacts=$2
suite=${3:-shell_ui.py}
mkdir -p "$artifacts"

home=${TAVRO_E2E_HOME:-}
if [ -n "$home" ]; then
  case "$home" in
    /*/*) ;;
    *) echo "run_e2e: TAVRO_E2E_HOME must be an absolute path below a folder, such as /home/alex" >&2; exit 2 ;;
  esac
  # The mount hides what the parent held: nothing the run needs may live there.
  for path in "$here" "$program" "$artifacts"; do
    case "$(realpath -m "$path")/" in
      "$(dirname "$home")"/*) echo "run_e2e: $path lies under $(dirname "$home"), which the home folder hides" >&2; exit 2 ;;
    esac
  done
fi

if [ "${TAVRO_E2E_INSIDE:-}" != 1 ]; then
  export TAVRO_E2E_INSIDE=1
  if [ -n "$home" ]; then
    for flags in "-m -n" "-r -m -n"; do
      if unshare $flags true 2>/dev/null; then
        exec unshare $flags bash -c 'ip link set lo up && mount -t tmpfs -o mode=755 tmpfs "$(dirname "$TAVRO_E2E_HOME")" \
          && exec "$0" "$@"' "$0" "$@"
      fi
    done
    echo "run_e2e: TAVRO_E2E_HOME needs a mount namespace, which this machine does not allow" >&2
    exit 2
  fi
  # A user without the right to make one may still map itself to root in a
  # user namespace of its own.
  for flags in "-n" "-r -n"; do
    if unshare $flags true 2>/dev/null; then
      exec unshare $flags bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
    fi
  done
  echo "run_e2e: no network namespace here; running on this machine's loopback only" >&2
fi

# The web view runs its page processes inside bubblewrap. Where this machine
# cannot make such a sandbox (some containers), only the test run goes without
# it: the pages it loads are the suite's own, from the app origin.
if ! bwrap --ro-bind / / --dev /dev --proc /proc true 2>/dev/null; then
  echo "run_e2e: no bubblewrap sandbox here; the web view runs unsandboxed for this test" >&2
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$home" ]; then
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config"
else
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
fi
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" \
  python3 "$here/$suite" "$program" "$artifacts" "$work"
