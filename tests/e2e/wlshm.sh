#!/usr/bin/env bash
# The Wayland present without GL (bench/sdl/wlshm_present) on a nested weston drawing with
# pixman: the frame shows exactly at 1:1 (copied, and from the back buffers themselves), 2:1,
# letterboxed and on a scale-2 output, in a decorated window, with no GL, EGL or GPU driver in the process; a lost compositor ends it.
#
#   wlshm.sh WLSHM_PRESENT E2E_FRAMES
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

present=$(realpath "$1")
frames=$(realpath "$2")

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/session.sh"
# shellcheck source=tests/e2e/weston.sh
. "$(dirname "$0")/weston.sh"

missing=$(weston_missing)
if [ -n "$missing" ]; then
    echo "skipped: $missing is missing (scripts/test installs it)"
    exit 77
fi
mkdir -p "$work/pic"
"$frames" picture "$work/pic/image.raw" || exit 1

# run [ARGUMENT...]: starts it in the picture's directory; sets pid, waits for its first frame.
run() {
    (cd "$work/pic" && exec "$present" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    for _ in $(seq 50); do
        [ -s "$work/out" ] && break
        sleep 0.1
    done
    sleep 0.5
}

end() {
    kill -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# The screen as weston drew it on its X server.
screen() { DISPLAY=$weston_x shot "$work/shot.rgb"; }

# Libraries a GL or Vulkan path would have loaded.
gpu_libraries() { grep -c -E 'libEGL|libGL|swrast|libLLVM|libvulkan' "/proc/$pid/maps"; }

# check NAME WESTON_OPTION...: full screen on that output, every pixel as expected.
check() {
    local name=$1
    shift
    start_weston "$@" || return
    run "${run_args[@]}"
    screen
    local verdict gpu
    verdict=$("$frames" check "$work/shot.rgb" "$wl_width" "$wl_height" "$work/pic/image.raw" \
        frame 2>&1)
    gpu=$(gpu_libraries)
    report "$name: the frame exactly, no GL ($(head -1 "$work/out"))" \
        "$([ "${verdict#offset }" != "$verdict" ] && [ "$gpu" = 0 ] && echo 1)" \
        "$verdict; $gpu GPU libraries mapped; $(tr '\n' '|' <"$work/err")"
    end
    stop_weston
}

run_args=()
check "640x480" --width=640 --height=480
# The back buffers as the present's own memory, shown as they are at 1:1; the one drawn next is
# moved onto a copy whenever the compositor has not let go of it at once.
run_args=(--chain 0)
check "640x480, the back buffers shown as they are, moved while held" --width=640 --height=480
run_args=()
check "1280x960, scaled 2:1" --width=1280 --height=960
check "800x480, letterboxed" --width=800 --height=480
check "scale-2 output" --width=640 --height=480 --scale=2

# Windowed: libdecor's frame around it, the picture 1:1 inside (its pixel (1, 1) once).
start_weston --width=1024 --height=768 || exit 1
run --window
screen
count=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 0 0 "$wl_width" "$wl_height" 010140)
report "decorated window: the frame 1:1" "$([ "$count" = 1 ] && echo 1)" \
    "pixel (1, 1) seen $count times; $(tr '\n' '|' <"$work/err")"
end

# The compositor going away ends it at once, said, without spinning.
run
t0=$(now_ms)
kill -KILL "$weston"
wait "$weston" 2>/dev/null
wait_exit_ms 3000
report "compositor gone: exit 1 within 1 s, said" \
    "$([ "$code" = 1 ] && [ "$took" -le 1000 ] && grep -q "lost" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
stop_weston

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
