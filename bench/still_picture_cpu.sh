#!/usr/bin/env bash
# The cost of playing a still picture (a file of delay 0, one frame a loop)
# without a limit, for two builds of zoetra side by side:
#
#   bench/still_picture_cpu.sh OLD/zoetra NEW/zoetra [SECONDS] [ROUNDS]
#
# Each round plays the picture with each build for SECONDS (default 3),
# headless and then in a window (on $DISPLAY, or on an Xvfb started here),
# the builds alternating; it prints the processor time (user + system, as
# /usr/bin/time counts it, so SDL's threads too) and, headless, the frames
# shown. The picture is hopper.fli of the samples with its delay set to 0.
set -euo pipefail
cd "$(dirname "$0")/.."

old=$1 new=$2 seconds=${3:-3} rounds=${4:-3}
samples=${ZOETRA_SAMPLES:-../shared/samples}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
still=$work/still.fli
cp "$samples/real/hopper.fli" "$still"
printf '\0\0\0\0' | dd of="$still" bs=1 seek=16 conv=notrunc status=none

if [ -z "${DISPLAY:-}" ]; then
  # shellcheck source=scripts/xvfb
  source scripts/xvfb
  start_xvfb >/dev/null
fi

# run BINARY MODE: "cpu-seconds frames" for one play of SECONDS.
run() {
  local bin=$1 mode=$2 out=$work/out times=$work/times
  local args=(play "$still")
  [ "$mode" = headless ] && args+=(--headless)
  /usr/bin/time -f '%U %S' -o "$times" timeout -s INT "$seconds" "$bin" "${args[@]}" \
    >"$out" 2>/dev/null || true
  # (time's last line: before it, it may say the command exited nonzero)
  tail -n 1 "$times" |
    awk -v frames="$(grep -c '^frame ' "$out" || true)" '{ printf "%.2f %d\n", $1 + $2, frames }' 
}

for mode in headless window; do
  for round in $(seq 1 "$rounds"); do
    read -r old_cpu old_frames <<<"$(run "$old" "$mode")"
    read -r new_cpu new_frames <<<"$(run "$new" "$mode")"
    ratio=$(awk -v a="$new_cpu" -v b="$old_cpu" 'BEGIN { printf (b > 0 ? "%.3f" : "-"), a / b }')
    if [ "$mode" = headless ]; then
      echo "$mode round $round: old ${old_cpu} s cpu, $old_frames frames; new ${new_cpu} s cpu, $new_frames frames; cpu new/old $ratio"
    else
      echo "$mode round $round: old ${old_cpu} s cpu; new ${new_cpu} s cpu; cpu new/old $ratio"
    fi
  done
done
