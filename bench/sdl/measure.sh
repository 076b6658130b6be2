#!/usr/bin/env bash
# Frames per second shown and CPU use of bandroll under a virtual X server, active at 640x480
# and 1920x1080 on SDL's software renderer (bandroll's choice where OpenGL is drawn by the CPU,
# as under Xvfb) and on OpenGL, beside present_floor (the bare upload-and-present loop at the
# same rate, on the same renderer) in the same run; and its CPU while inactive.
#
#   bench/sdl/measure.sh [BUILD_DIR]     (default build-bench, configured Release if missing)
#
# The frames shown are counted from the band's roll, which advances one row per frame: the
# offsets of screenshots about a second apart add up to the frames between the first and last.
set -u
cd "$(dirname "$0")/../.." || exit 1
build=${1:-build-bench}
seconds=5

if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
cmake --build "$build" -j2 --target bandroll present_floor e2e_frames >/dev/null || exit 1
bandroll=$(realpath "$build/bandroll")
floor=$(realpath "$build/bench/sdl/present_floor")
frames=$(realpath "$build/tests/e2e/e2e_frames")

# shellcheck source=tests/e2e/session.sh
. tests/e2e/session.sh
ticks_per_second=$(getconf CLK_TCK)
band_period=247

calc() {  # calc EXPRESSION: floating-point arithmetic
    awk "BEGIN {print $1}"
}

offset_now() {
    shot "$work/shot.rgb"
    "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/image.raw" band |
        sed -n 's/^offset //p'
}

"$frames" picture "$work/image.raw" || exit 1
printf '%-10s %-9s %14s %14s %14s %14s %8s\n' screen renderer "bandroll fps" "bandroll cpu" \
    "floor fps" "floor cpu" "cpu x"
for size in 640x480 1920x1080; do
    start_x "$size"
    for renderer in software opengl; do
        driver="SDL_RENDER_DRIVER=$renderer"

        (cd "$work" && exec env "$driver" "$bandroll") >/dev/null 2>&1 &
        pid=$!
        groups+=("$pid")
        sleep 1.5
        shown=0
        last=$(offset_now)
        t0=$(date +%s.%N)
        c0=$(cpu_ticks "$pid")
        for _ in $(seq "$seconds"); do
            sleep 1
            now=$(offset_now)
            shown=$((shown + (now - last + band_period) % band_period))
            last=$now
        done
        t1=$(date +%s.%N)
        c1=$(cpu_ticks "$pid")
        active_fps=$(calc "$shown / ($t1 - $t0)")
        active_cpu=$(calc "100 * ($c1 - $c0) / $ticks_per_second / ($t1 - $t0)")

        # Inactive: another client has the focus.
        focus_elsewhere 40x40+0+0
        sleep 0.5
        c0=$(cpu_ticks "$pid")
        sleep 3
        c1=$(cpu_ticks "$pid")
        inactive_ticks=$((c1 - c0))
        end_elsewhere
        kill -- "-$pid" 2>/dev/null
        wait "$pid" 2>/dev/null

        read -r _ floor_fps _ floor_cpu _ <<<"$(env "$driver" "$floor" "$seconds")"
        floor_cpu=${floor_cpu%\%}
        printf '%-10s %-9s %14.1f %13.1f%% %14.1f %13.1f%% %8.2f   inactive: %d ticks in 3 s\n' \
            "$size" "$renderer" "$active_fps" "$active_cpu" "$floor_fps" "$floor_cpu" \
            "$(calc "$active_cpu / $floor_cpu")" "$inactive_ticks"
    done
    stop_x
done
