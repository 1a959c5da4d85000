#!/usr/bin/env bash
# Runs one fuzz target: first every kept crash input (tests/regress/<name>/), then new
# inputs for a bounded time from the seed corpus (fuzz/corpus/<name>/). A crash fails.
set -euo pipefail
name=$1 bin=$2 seconds=$3 src=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$src/fuzz/corpus/$name" ] && cp -r "$src/fuzz/corpus/$name/." "$work/corpus/"
regress=("$src/tests/regress/$name"/*)
if [ -e "${regress[0]}" ]; then
  "$bin" -runs=1 "${regress[@]}"
fi
cd "$work"
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=0 -artifact_prefix="$work/" corpus 2>"$work/log" || {
  tail -n 60 "$work/log"
  for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$f" ] || continue
    echo "input that failed ($(basename "$f")), base64:"; base64 -w0 "$f"; echo
  done
  exit 1
}
grep -E '^(#[0-9]+|Done)' "$work/log" | tail -n 1 || true
