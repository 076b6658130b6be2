#!/usr/bin/env bash
# Measures a Windows build of the demo under Wine on a virtual X server: time to the first
# frame with its band rolled (with the wineserver starting, then with it running), the screen's
# updates and their pacing as the X server sees them, CPU per update of Wine's processes and
# of Xvfb, the frame rate from the band's roll, and the time from ESC to the exit.
#
#   [DESKTOP=WxH] [AREA="X Y W H"] measure.sh PROGRAM.exe PROBE.exe E2E_FRAMES PREFIX_DIR [SECONDS]
#
# DESKTOP is the virtual desktop's size (640x480 unless given); AREA where the frame shows on
# the screen (the largest centred 4:3 area unless given). The pacing comes from damage_times
# (compiled here, needs libX11's header), with no screenshots taken meanwhile. Frames are then
# counted from the band's roll in screenshots taken about every 0.1 s: fewer than 247 frames
# between two of them, so each step's count is the roll's difference modulo 247.
set -u

bandroll=$(realpath "$1")
probe=$(realpath "$2")
frames=$(realpath "$3")
prefix=$(realpath -m "$4")
seconds=${5:-3}

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/../e2e/runs.sh"
# shellcheck source=tests/windows/wine.sh
. "$(dirname "$0")/wine.sh"
wine_skip_unless_usable

desktop=${DESKTOP:-640x480}
judge_area=${AREA:-}
mkdir -p "$work/pic"
"$frames" picture "$work/pic/image.raw" || exit 1
damage_times=""
if g++ -O2 "$(dirname "$0")/damage_times.cpp" -o "$work/damage_times" -lX11 \
    "$(ls /usr/lib/*/libXdamage.so.1 | head -1)" 2>"$work/cc.err"; then
    damage_times=$work/damage_times
else
    echo "no pacing figures: damage_times did not build ($(head -1 "$work/cc.err"))"
fi
wine_session "$desktop" "$prefix"

# wine_ticks: one line per process of this prefix, "PID NAME TICKS".
wine_ticks() {
    local p
    for p in /proc/[0-9]*; do
        grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
        echo "${p#/proc/} $(tr ' ' '_' <"$p/comm") $(cpu_ticks "${p#/proc/}")"
    done
}
hz=$(getconf CLK_TCK)

for start in "wineserver starting" "wineserver running"; do
    t0=$(now_ms)
    wine_launch "$work/pic" "$bandroll"
    wait_frame band 15
    echo "first frame ($start): $took ms after the launch ($judged)"
    [ -n "$(offset_of "$judged")" ] || exit 1
    sleep 1
    if [ "$start" = "wineserver running" ]; then
        break
    fi
    t0=$(now_ms)
    xdotool key Escape
    wait_exit_ms 5000
    echo "ESC to exit: $took ms (exit $code)"
done

# CPU and pacing with nothing else asking the X server for anything.
[ -n "$damage_times" ] && "$damage_times" "$seconds" >"$work/pacing" &
pacer=$!
wine_ticks >"$work/ticks.before"
x_before=$(cpu_ticks "$xvfb")
start_ms=$(now_ms)
sleep "$seconds"
elapsed_ms=$(($(now_ms) - start_ms))
wine_ticks >"$work/ticks.after"
x_after=$(cpu_ticks "$xvfb")
wait "$pacer" 2>/dev/null
pacing=$(cat "$work/pacing" 2>/dev/null)
updates=$(sed -n 's/^\([0-9]*\) updates.*/\1/p' <<<"$pacing")
echo "screen: ${pacing:-not measured} over $elapsed_ms ms"
if [ "${updates:-0}" -gt 0 ]; then
    # Per process name, then Wine's total and Xvfb's, as a share of a core and per update.
    awk -v n="$updates" -v hz="$hz" -v ms="$elapsed_ms" -v x=$((x_after - x_before)) '
        function line(name, t) {
            printf "  %-24s %4.0f%% of a core, %.2f ms an update\n", name, 100 * t / hz * 1000 / ms,
                t / hz * 1000 / n
        }
        FNR == NR { before[$1] = $3; next }
        { used[$2] += $3 - before[$1]; total += $3 - before[$1] }
        END {
            print "CPU:"
            for (name in used) if (used[name] > 0) line(name, used[name])
            line("Wine in all", total)
            line("Xvfb", x)
            print total, x > "'"$work/totals"'"
        }' "$work/ticks.before" "$work/ticks.after"
fi

# Screenshots first, judged afterwards, so that the judge's own time stays out of the count.
start_ms=$(now_ms)
shots=0
while [ $(($(now_ms) - start_ms)) -lt $((seconds * 1000)) ]; do
    shot "$work/shot$shots.rgb"
    shots=$((shots + 1))
    sleep 0.05
done
elapsed_ms=$(($(now_ms) - start_ms))

count=0
previous=""
for i in $(seq 0 $((shots - 1))); do
    # shellcheck disable=SC2086  # four numbers, or none
    offset=$(offset_of "$("$frames" check "$work/shot$i.rgb" "$screen_width" "$screen_height" \
        "$work/pic/image.raw" band $judge_area)")
    [ -z "$offset" ] && continue
    [ -n "$previous" ] && count=$((count + (offset - previous + 247) % 247))
    previous=$offset
done
echo "roll: $shots screenshots over $elapsed_ms ms: $count frames, $((count * 1000 / elapsed_ms)) per second"
if [ -s "$work/totals" ] && [ "$count" -gt 0 ]; then
    # The CPU window's ticks over the frames the roll's rate gives for it.
    read -r wine_total x_total <"$work/totals"
    awk -v w="$wine_total" -v x="$x_total" -v hz="$hz" -v rate="$count" -v ms="$elapsed_ms" \
        -v cpu_s="$seconds" 'BEGIN {
            frames = rate * 1000 / ms * cpu_s
            printf "CPU a frame (at the roll'"'"'s rate): Wine %.2f ms, Xvfb %.2f ms\n",
                w / hz * 1000 / frames, x / hz * 1000 / frames
        }'
fi

t0=$(now_ms)
xdotool key Escape
wait_exit_ms 5000
echo "ESC to exit: $took ms (exit $code)"
