# Shared by the end-to-end test and bench/sdl/measure.sh: a virtual X server and its clients.
#
# Sourced: sets up a scratch directory ($work) and kills every job in $groups by process group
# at exit; offers the virtual screen, another client to take the focus, screenshots, CPU ticks,
# and the checks' tally (report, $passed, $failed).
# shellcheck shell=bash disable=SC2034  # the variables set here are read by the sourcing script

# Every background job gets a process group of its own (so it can be killed whole) and keeps
# SIGINT, which a script's background jobs otherwise ignore.
set -m
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

work=$(mktemp -d)
groups=()

session_cleanup() {
    local group
    for group in "${groups[@]}"; do
        kill -KILL -- "-$group" 2>/dev/null
    done
    rm -rf "$work"
}
trap session_cleanup EXIT

# start_x WIDTHxHEIGHT [DEPTH [XVFB_OPTION...]]: a fresh virtual screen (24 bits unless DEPTH
# says) on a free display, as DISPLAY; sets xvfb, screen_width and screen_height.
# -noreset: by default the server resets whenever its last running client leaves, and drops a
# connection still in its set-up then, so a program starting while xwininfo looks for its window
# could be told the display cannot be opened.
x_wrap=()
start_x() {
    rm -f "$work/display"
    "${x_wrap[@]}" Xvfb -displayfd 3 -screen 0 "$1x${2:-24}" -nolisten tcp -noreset "${@:3}" \
        3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    groups+=("$xvfb")
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    screen_width=${1%x*}
    screen_height=${1#*x}
}

# start_x_apart BYTES [DEPTH]: start_x 640x480 DEPTH (24 if not given) with Xvfb in a new IPC
# namespace, where another client holds six System V segments of BYTES bytes each (ids 0 to 5,
# the first ones a fresh namespace hands out; none for 0) and the e2e_frames program in $frames
# stands for it. Sets x_ipc to the namespace (for nsenter --ipc).
start_x_apart() {
    x_wrap=(unshare --ipc)
    start_x 640x480 "${2:-24}"
    x_wrap=()
    # unshare runs Xvfb in a process of its own, or becomes it.
    x_ipc=/proc/$(pgrep -P "$xvfb" Xvfb || echo "$xvfb")/ns/ipc
    [ "$1" = 0 ] && return
    rm -f "$work/held"
    nsenter --ipc="$x_ipc" "$frames" segments 6 "$1" >"$work/held" &
    groups+=("$!")
    for _ in $(seq 50); do
        [ -s "$work/held" ] && break
        sleep 0.1
    done
}

stop_x() {
    kill -- "-$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
}

# focus_elsewhere GEOMETRY: another client, xlogo, shown at GEOMETRY and given the focus;
# sets xlogo. end_elsewhere ends it.
focus_elsewhere() {
    xlogo -geometry "$1" &
    xlogo=$!
    groups+=("$xlogo")
    xdotool windowfocus --sync "$(xdotool search --sync --onlyvisible --class xlogo | tail -1)"
}

end_elsewhere() {
    kill -- "-$xlogo" 2>/dev/null
    wait "$xlogo" 2>/dev/null
}

shot() {  # shot FILE: the whole screen as raw 8-bit RGB
    xwd -root -silent | /usr/bin/convert xwd:- -depth 8 "rgb:$1"
}

cpu_ticks() {  # cpu_ticks PID: its user + system clock ticks so far; empty once it is gone
    [ -r "/proc/$1/stat" ] && sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# wait_window: waits up to 5 s for a visible X window of $pid (not while DISPLAY is unset, and
# no longer once $pid has ended); sets window, then lets the first frames be shown.
wait_window() {
    window=""
    for _ in $(seq 50); do
        sleep 0.1
        kill -0 "$pid" 2>/dev/null || break
        [ -z "${DISPLAY:-}" ] && continue
        window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
        [ -n "$window" ] && break
    done
    sleep 0.5
}

# wait_exit SECONDS: sets code to $pid's exit code, or "none" if it still runs by then.
wait_exit() {
    t0=$(now_ms)
    wait_exit_ms $(($1 * 1000))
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

# report NAME OK [DETAIL]: one line per check, counted in passed and failed.
passed=0
failed=0

report() {
    if [ "$2" = 1 ]; then
        echo "PASS $1${3:+ ($3)}"
        passed=$((passed + 1))
    else
        echo "FAIL $1${3:+: $3}"
        failed=$((failed + 1))
    fi
}
