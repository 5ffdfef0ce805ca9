#!/usr/bin/env bash
# The demo levels' pace in the built game, run by hand (CI does not run it):
# frames per second and CPU milliseconds per frame of "MainMenu" and
# "Desert00" at 1024x768, the time from the program's start to its first
# presented frame in "MainMenu", and the largest resident memory of a run.
# Without DISPLAY it starts an Xvfb of its own (llvmpipe then draws).
#   bash bench/demo_levels.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
game=$PWD/$build/Korvantide
tool=$PWD/$build/tools/kt_demo_data
[ -x "$game" ] && [ -x "$tool" ] || { echo "build the game and kt_demo_data into $build first" >&2; exit 1; }

work=$(mktemp -d /tmp/kt_bench_levels.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    break
  done
fi

"$tool" "$work/tree" >/dev/null

# One run of `frames` frames in `level`: "wall-seconds cpu-seconds max-rss-kB
# first-frame-seconds".
run() {
  local level=$1 frames=$2 dir=$work/run
  rm -rf "$dir"
  cp -r "$work/tree" "$dir"
  sed -i "s/^StartLevel=.*/StartLevel=$level/" "$dir/Game.ini"
  local start end first
  start=$(date +%s.%N)
  (cd "$dir" && KT_HEADLESS=1 KT_TEST_FRAMES=$frames KT_TEST_SHOTS="1:first.png" \
    /usr/bin/time -f "%U %S %M" -o "$dir/time.txt" "$game" >/dev/null 2>&1)
  end=$(date +%s.%N)
  first=$(stat -c %.9Y "$dir/first.png")
  read -r user sys rss <"$dir/time.txt"
  echo "$(echo "$end - $start" | bc) $(echo "$user + $sys" | bc) $rss $(echo "$first - $start" | bc)"
}

# The difference of a long and a short run leaves start and end out.
for level in MainMenu Desert00; do
  read -r w1 c1 r1 f1 < <(run "$level" 60)
  read -r w2 c2 r2 f2 < <(run "$level" 660)
  fps=$(echo "scale=1; 600 / ($w2 - $w1)" | bc)
  cpu=$(echo "scale=2; 1000 * ($c2 - $c1) / 600" | bc)
  rss=$(( (r2 > r1 ? r2 : r1) / 1024 ))
  echo "$level: $fps frames/s, $cpu ms CPU/frame, resident at most $rss MB"
  [ "$level" = MainMenu ] && echo "MainMenu: start to first presented frame $(printf '%.2f' "$f1") s"
done
