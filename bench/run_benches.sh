#!/usr/bin/env bash
# Runs every benchmark program, then the instruction counts of those that
# answer --callgrind. Usage: run_benches.sh --benches P... --counts P...
set -u
benches=()
counts=()
mode=""
for a in "$@"; do
  case "$a" in
    --benches) mode=b ;;
    --counts) mode=c ;;
    *) if [ "$mode" = b ]; then benches+=("$a"); else counts+=("$a"); fi ;;
  esac
done
status=0
for p in "${benches[@]}"; do
  echo "== $(basename "$p")"
  "$p" || status=1
done
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is missing: no instruction counts"
  exit $status
fi
echo "== instruction counts (callgrind)"
for p in "${counts[@]}"; do
  "$p" --callgrind || { echo "$(basename "$p"): callgrind count failed"; status=1; }
done
exit $status
