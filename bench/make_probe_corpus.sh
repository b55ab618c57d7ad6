#!/usr/bin/env bash
# The probe benchmark in one command: builds probe_bench (Release, in
# build/bench) unless a binary is given, generates the corpus into a
# temporary folder, runs the benchmark on it and removes the corpus again.
#   bench/make_probe_corpus.sh [probe_bench binary] [files-per-kind] [long-files] [rounds]
# With KEEP_CORPUS=<folder> the corpus is written there and kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
bench=${1:-}
if [ -z "$bench" ]; then
  cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON >/dev/null
  ninja -C "$top/build/bench" -j2 probe_bench >/dev/null
  bench=$top/build/bench/bench/probe_bench
fi
per_kind=${2:-340}
long=${3:-2}
rounds=${4:-3}

# The first python3 on PATH may lack mutagen (a per-user interpreter).
python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import mutagen' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "python3-mutagen is needed (scripts/setup installs it)" >&2; exit 1; }

if [ -n "${KEEP_CORPUS:-}" ]; then
  corpus=$KEEP_CORPUS
  mkdir -p "$corpus"
else
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/probe-corpus.XXXXXX")
  trap 'rm -rf "$corpus"' EXIT
fi
if [ -z "$(ls -A "$corpus")" ]; then
  echo "generating the corpus in $corpus ..." >&2
  "$python" "$here/make_probe_corpus.py" "$corpus" "$per_kind" "$long"
fi
"$bench" "$corpus" "$rounds"
