# Wayland rig for the tests and measurements: a nested weston on a fresh virtual X server.
#
# Sourced after session.sh (which gives $work, $groups and the clean-up at exit). Needs Xvfb,
# weston, weston-screenshooter, xdotool and /usr/bin/convert; call weston_missing first.
#
#   weston_missing             prints the first tool that is absent; empty when all are there
#   start_weston [OPTION...]   Xvfb plus weston's X11 backend with --use-pixman --debug and the
#                              given weston options (--width=W --height=H --scale=N
#                              --output-count=N ...). Sets weston (pid), weston_x (the hosting
#                              X display), wl_width and wl_height (the whole desktop in pixels);
#                              exports WAYLAND_DISPLAY and a private XDG_RUNTIME_DIR and unsets
#                              DISPLAY, so what the script starts next sees Wayland only.
#                              Fails (1) when weston does not come up in 10 s.
#   start_weston_headless      weston's headless backend: a compositor with no seat at all
#                              (no keyboard, no pointer). Same variables, no X server.
#   stop_weston                ends weston and its X server; DISPLAY stays unset.
#   wl_shot FILE               the whole desktop as raw 8-bit RGB, wl_width x wl_height: the
#                              X screen weston draws its outputs on (weston-screenshooter gives
#                              black frames for subsurfaces with the pixman renderer);
#                              headless, weston-screenshooter
#   wl_key KEY...              xdotool key on the X server that hosts weston: the keys reach
#                              the client weston has focused. Another X client there that took
#                              the X focus leaves it nowhere when it ends: keys come after.
# shellcheck shell=bash disable=SC2034,SC2154  # variables shared with session.sh and the caller

weston_missing() {
    local tool
    for tool in Xvfb weston weston-screenshooter xdotool /usr/bin/convert; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool"
            return
        fi
    done
}

# weston_up SOCKET SHOTS: waits for the compositor to answer; with --debug a screenshot proves the
# outputs are drawn (SHOTS=1), without it (SHOTS=0) the socket is all there is to see.
weston_up() {
    local socket=$1 shots=$2
    for _ in $(seq 100); do
        if ! kill -0 "$weston" 2>/dev/null; then
            echo "weston ended at start-up: $(tail -3 "$work/weston.log")" >&2
            return 1
        fi
        if [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
            if [ "$shots" = 0 ] || (cd "$work/wl-shots" && timeout 5 weston-screenshooter \
                                    >/dev/null 2>&1); then
                rm -f "$work"/wl-shots/*.png
                # The desktop shell maps its background and panel just after.
                sleep 0.5
                return 0
            fi
        fi
        sleep 0.1
    done
    echo "weston did not come up in 10 s: $(tail -3 "$work/weston.log")" >&2
    return 1
}

weston_environment() {
    # Inside $work, so that the clean-up at exit takes it too.
    XDG_RUNTIME_DIR=$work/xdg-runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    WAYLAND_DISPLAY=wayland-test
    export XDG_RUNTIME_DIR WAYLAND_DISPLAY
    mkdir -p "$work/wl-shots"
}

start_weston() {
    local width=1024 height=640 scale=1 count=1 option
    for option in "$@"; do
        case $option in
            --width=*) width=${option#*=} ;;
            --height=*) height=${option#*=} ;;
            --scale=*) scale=${option#*=} ;;
            --output-count=*) count=${option#*=} ;;
        esac
    done
    # The X screen holds every output's window side by side.
    start_x "$((width * scale * count))x$((height * scale))"
    weston_x=$DISPLAY
    unset DISPLAY
    wl_width=$((width * scale * count))
    wl_height=$((height * scale))
    weston_environment
    DISPLAY=$weston_x weston --backend=x11-backend.so --use-pixman --debug \
        --socket="$WAYLAND_DISPLAY" --width="$width" --height="$height" "$@" \
        >"$work/weston.log" 2>&1 &
    weston=$!
    groups+=("$weston")
    weston_up "$WAYLAND_DISPLAY" 1 || return
    # Its X windows all open at (0, 0): side by side, as the outputs lie, for the screenshots.
    local i id
    for ((i = 1; i < count; i++)); do
        id=$(DISPLAY=$weston_x xwininfo -root -children |
            awk -v name="\"Weston Compositor - screen$i\":" '$2 " " $3 " " $4 " " $5 == name {print $1}')
        [ -n "$id" ] && DISPLAY=$weston_x xdotool windowmove "$id" "$((i * width * scale))" 0 || return
    done
}

start_weston_headless() {
    unset DISPLAY
    weston_x=""
    wl_width=1024
    wl_height=640
    weston_environment
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" >"$work/weston.log" 2>&1 &
    weston=$!
    groups+=("$weston")
    weston_up "$WAYLAND_DISPLAY" 0
}

stop_weston() {
    kill -- "-$weston" 2>/dev/null
    wait "$weston" 2>/dev/null
    [ -n "$weston_x" ] && stop_x
    rm -rf "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY
}

wl_shot() {  # wl_shot FILE
    if [ -n "$weston_x" ]; then
        DISPLAY=$weston_x xwd -root -silent | /usr/bin/convert xwd:- -depth 8 "rgb:$1"
        return
    fi
    local pngs
    rm -f "$work"/wl-shots/*.png
    (cd "$work/wl-shots" && timeout 5 weston-screenshooter >/dev/null 2>&1)
    pngs=("$work"/wl-shots/*.png)
    local png=${pngs[0]}
    if [ ! -f "$png" ]; then
        echo "weston-screenshooter wrote no picture" >&2
        return 1
    fi
    /usr/bin/convert "$png" -depth 8 "rgb:$1"
}

wl_key() {  # wl_key KEY...
    DISPLAY=$weston_x xdotool key "$@"
}
