# Shared by the end-to-end tests (X11 and Wayland): running bandroll, judging what it shows,
# reporting each check.
#
# Sourced after session.sh, with bandroll and frames set to the program and its judge. The
# sourcing script defines shot FILE (a screenshot as raw RGB) and sets screen_width and
# screen_height to its size; the test picture is $work/pic/image.raw.
# shellcheck shell=bash disable=SC2034,SC2154  # variables shared with the sourcing script

# launch_bandroll DIR [ENV ARGUMENT...]: starts it in DIR with env's arguments; sets pid.
launch_bandroll() {
    local dir=$1
    shift
    (cd "$dir" && exec env "$@" "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}

# wait_exit SECONDS: sets code to bandroll's exit code, or "none" if it still runs by then.
wait_exit() {
    t0=$(now_ms)
    wait_exit_ms $(($1 * 1000))
}

# judge MODE: screenshot now and check it; prints what the checker says.
judge() {
    shot "$work/shot.rgb"
    "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/pic/image.raw" "$1"
}

# wait_exit_ms MS: like wait_exit, in steps of 20 ms; sets took to the milliseconds since t0
# (set with now_ms just before the cause).
now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_exit_ms() {
    code=none
    for _ in $(seq $(($1 / 20))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            # Other jobs that ended (an X server a test killed) are reported here: not bandroll's.
            wait "$pid" 2>/dev/null
            code=$?
            break
        fi
        sleep 0.02
    done
    took=$(($(now_ms) - t0))
}

offset_of() { sed -n 's/^offset //p' <<<"$1"; }
