#!/usr/bin/env bash
# Measures a Windows build of the demo under Wine on a 640 x 480 virtual X server: time to the
# first exact frame (with the wineserver starting, then with it running), the frame rate and
# CPU per frame of Wine's processes and of Xvfb, and the time from ESC to the exit.
#
#   measure.sh PROGRAM.exe PROBE.exe E2E_FRAMES PREFIX_DIR [SECONDS]
#
# Frames are counted from the band's roll in screenshots taken about every 0.1 s: fewer than
# 247 frames between two of them, so each step's count is the roll's difference modulo 247.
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

mkdir -p "$work/pic"
"$frames" picture "$work/pic/image.raw" || exit 1
wine_session 640x480 "$prefix"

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
    wait_frame frame 15
    echo "first exact frame ($start): $took ms after the launch ($judged)"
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

# Screenshots first, judged afterwards, so that the judge's own time stays out of the count.
wine_ticks >"$work/ticks.before"
x_before=$(cpu_ticks "$xvfb")
start_ms=$(now_ms)
shots=0
while [ $(($(now_ms) - start_ms)) -lt $((seconds * 1000)) ]; do
    shot "$work/shot$shots.rgb"
    shots=$((shots + 1))
    sleep 0.05
done
elapsed_ms=$(($(now_ms) - start_ms))
wine_ticks >"$work/ticks.after"
x_after=$(cpu_ticks "$xvfb")

count=0
previous=""
for i in $(seq 0 $((shots - 1))); do
    offset=$(offset_of "$("$frames" check "$work/shot$i.rgb" 640 480 "$work/pic/image.raw" band)")
    [ -z "$offset" ] && continue
    [ -n "$previous" ] && count=$((count + (offset - previous + 247) % 247))
    previous=$offset
done
echo "$shots screenshots over $elapsed_ms ms: $count frames, $((count * 1000 / elapsed_ms)) per second"
if [ "$count" -gt 0 ]; then
    # Per process name, then Wine's total and Xvfb's, as a share of a core and per frame.
    awk -v n="$count" -v hz="$hz" -v ms="$elapsed_ms" -v x=$((x_after - x_before)) '
        function line(name, t) {
            printf "  %-24s %4.0f%% of a core, %.2f ms a frame\n", name, 100 * t / hz * 1000 / ms,
                t / hz * 1000 / n
        }
        FNR == NR { before[$1] = $3; next }
        { used[$2] += $3 - before[$1]; total += $3 - before[$1] }
        END {
            print "CPU:"
            for (name in used) if (used[name] > 0) line(name, used[name])
            line("Wine in all", total)
            line("Xvfb", x)
        }' "$work/ticks.before" "$work/ticks.after"
fi

t0=$(now_ms)
xdotool key Escape
wait_exit_ms 5000
echo "ESC to exit: $took ms (exit $code)"
