#!/usr/bin/env bash
# End-to-end run of the SDL2 backend's desktop services: options, scale modes, window and full
# screen, screenshots and the timing graph under a virtual X server (one row under a window
# manager, openbox); the second monitor and a scale-2 output under a nested weston.
#
#   desktop.sh BANDROLL E2E_FRAMES
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

bandroll=$(realpath "$1")
frames=$(realpath "$2")

for tool in Xvfb xdotool xwd xwininfo xprop /usr/bin/convert weston weston-screenshooter openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/test installs it)"
        exit 77
    fi
done

here=$(dirname "$0")
# shellcheck source=tests/e2e/session.sh
. "$here/session.sh"
# shellcheck source=tests/e2e/weston.sh
. "$here/weston.sh"

# run_bandroll ARG...: starts it in $work/pic with the arguments; sets pid and, once it shows
# on the X server, window.
run_bandroll() {
    (cd "$work/pic" && exec "$bandroll" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_window
}

# end_bandroll: ESC, then its exit code in code ("none" while it still runs after 5 s).
end_bandroll() {
    ${1:-xdotool} key Escape
    wait_exit 5
    if [ "$code" = none ]; then
        kill -KILL "$pid" 2>/dev/null
    fi
}

# judge MODE [X Y W H]: an X screenshot checked against the picture.
judge() {
    shot "$work/shot.rgb"
    "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/pic/image.raw" "$@"
}

# count X Y W H RRGGBB: pixels of that colour there in the last screenshot.
count() {
    "$frames" count "$work/shot.rgb" "$screen_width" "$screen_height" "$@"
}

offset_of() { sed -n 's/^offset //p' <<<"$1"; }

# size_of: "WxH+X+Y" of the bandroll window, from the X server itself (no window manager).
size_of() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                                 /Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h "+" x "+" y}'
}

mkdir -p "$work/pic"
"$frames" picture "$work/pic/image.raw" || exit 1

# ---- 1920 x 1080 under X ---------------------------------------------------------------------
start_x 1920x1080

# One past the last display, and far past it.
for n in 1 5; do
    run_bandroll --display=$n
    wait "$pid"
    code=$?
    report "--display=$n of one display: exit 2 listing the displays" \
        "$([ "$code" = 2 ] && grep -q "display.*0 (1920x1080)" "$work/err" && echo 1)" \
        "exit $code, $(cat "$work/err")"
done

run_bandroll --verbose --scale=integer
verbose=$(cat "$work/err")
report "--verbose says driver, renderer, display, mode, size, scale and pacing in one line" \
    "$([ "$(wc -l <"$work/err")" = 1 ] && grep -q "video x11, renderer .*, display 0 .*1920x1080.*full screen 1920x1080 pixels, scale integer x2.00, flips paced by" "$work/err" && echo 1)" \
    "$verbose"
integer=$(judge frame 320 60 1280 960)
report "--scale=integer at 1920x1080: exactly 2x at (320, 60), black around" \
    "$([ -n "$(offset_of "$integer")" ] && echo 1)" "$integer"

# F12: a PNG of the frame, judged as a 640 x 480 screen of its own.
xdotool key F12
sleep 0.5
png=$(sed -n 's/^Screenshot saved: //p' "$work/err")
png_ok=""
if [ -f "$png" ] && /usr/bin/convert "$png" -depth 8 "rgb:$work/png.rgb" 2>/dev/null; then
    png_check=$("$frames" check "$work/png.rgb" 640 480 "$work/pic/image.raw" frame)
    [ -n "$(offset_of "$png_check")" ] && png_ok=1
fi
report "F12 writes bandroll-YYYYmmdd-HHMMSS.png in the current directory with the frame's pixels" \
    "$([ -n "$png_ok" ] && [[ $png == "$work/pic/bandroll-"[0-9]*-[0-9]*.png ]] && echo 1)" \
    "$png: ${png_check:-no file}"

# F3: the graph near the frame's bottom-left.
xdotool key F3
sleep 1
shot "$work/shot.rgb"
panel=$(count 328 920 248 92 181818)
bars=$(count 328 920 248 92 40C040)
report "F3 shows the timing graph over the frame" \
    "$([ "$panel" -gt 5000 ] && [ "$bars" -gt 1000 ] && echo 1)" "$panel panel, $bars bar pixels"
xdotool key F3
sleep 0.3
intact=$(judge frame 320 60 1280 960)
report "F3 again hides it, the frame intact beneath" "$([ -n "$(offset_of "$intact")" ] && echo 1)" \
    "$intact"

xdotool key F10
sleep 0.3
stretch=$(judge band 0 0 1920 1080)
report "F10 from integer: stretch fills the screen" "$([ -n "$(offset_of "$stretch")" ] && echo 1)" \
    "$stretch"
xdotool key F10
sleep 0.3
fit=$(judge band 240 0 1440 1080)
report "F10 again: fit, as without options" "$([ -n "$(offset_of "$fit")" ] && echo 1)" "$fit"

# F11 with the frame rate shown: a 1280 x 960 window, centred, rolling on with the text.
xdotool key space
sleep 0.3
xdotool key F11
sleep 0.5
windowed=$(size_of)
first=$(judge band 320 60 1280 960)
sleep 0.3
second=$(judge band 320 60 1280 960)
text=$(count 320 60 320 48 FFFFFF)
report "F11: a 1280x960 window, the band rolling on, the frame rate still shown" \
    "$([ "$windowed" = 1280x960+320+60 ] && [ -n "$(offset_of "$first")" ] && [ -n "$(offset_of "$second")" ] && [ "$(offset_of "$first")" != "$(offset_of "$second")" ] && [ "$text" -gt 20 ] && echo 1)" \
    "$windowed, $first / $second, $text white"
xdotool key alt+Return
sleep 0.5
full=$(judge band)
text=$(count 240 0 360 54 FFFFFF)
report "Alt+Enter: full screen again, the frame rate still shown" \
    "$([ "$(size_of)" = 1920x1080+0+0 ] && [ -n "$(offset_of "$full")" ] && [ "$text" -gt 20 ] && echo 1)" \
    "$(size_of), $full, $text white"
end_bandroll
report "ESC still quits with 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"

run_bandroll --window=800x600
size=$(size_of)
end_bandroll
report "--window=800x600: an 800x600 window; nothing on standard error without --verbose" \
    "$([ "${size%%+*}" = 800x600 ] && [ "$code" = 0 ] && [ ! -s "$work/err" ] && echo 1)" \
    "$size, exit $code, $(cat "$work/err")"

# A window larger than the display is made to fit it, and --verbose says so.
run_bandroll --window=16384x16384 --verbose
size=$(size_of)
end_bandroll
report "--window=16384x16384 on 1920x1080: a window no larger than the display, said" \
    "$([ "${size%%+*}" = 1920x1080 ] && [ "$code" = 0 ] && grep -q "window asked for, 16384x16384, made to fit the display" "$work/err" && echo 1)" \
    "$size, exit $code, $(cat "$work/err")"

# Under a window manager --window is honoured at start-up as well: a window of the size asked
# for, never full screen.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
groups+=("$wm")
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
run_bandroll --window=800x600
size=$(size_of)
state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
end_bandroll
report "--window=800x600 under a window manager: an 800x600 window, not full screen" \
    "$([ "${size%%+*}" = 800x600 ] && [[ $state != *FULLSCREEN* ]] && [ "$code" = 0 ] && echo 1)" \
    "$size, $state, exit $code, $(cat "$work/err")"
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
stop_x

# ---- nested weston ---------------------------------------------------------------------------
# Two 1280 x 960 outputs side by side: display 1 shows the picture at exactly 2x (only the
# frame's own area is judged: weston's desktop lies around it).
if start_weston --width=1280 --height=960 --output-count=2; then
    run_bandroll --display=1
    sleep 1
    screen_width=$wl_width
    screen_height=$wl_height
    wl_shot "$work/shot.rgb"
    second=$("$frames" check "$work/shot.rgb" "$wl_width" "$wl_height" "$work/pic/image.raw" \
        band 1280 0 1280 960)
    report "--display=1 on two outputs: the picture on the second" \
        "$([ -n "$(offset_of "$second")" ] && echo 1)" "$second; $(tr '\n' '|' <"$work/err")"
    end_bandroll wl_key
    stop_weston
else
    report "weston with two outputs comes up" 0
fi

# One output of 640 x 480 at scale 2: 1280 x 960 real pixels, each frame pixel a 2 x 2 square.
if start_weston --width=640 --height=480 --scale=2; then
    run_bandroll
    sleep 1
    wl_shot "$work/shot.rgb"
    hidpi=$("$frames" check "$work/shot.rgb" "$wl_width" "$wl_height" "$work/pic/image.raw" frame)
    report "an output at scale 2 shows the picture pixel-exact at 1280x960" \
        "$([ "$wl_width" = 1280 ] && [ -n "$(offset_of "$hidpi")" ] && echo 1)" \
        "$wl_width x $wl_height: $hidpi; $(tr '\n' '|' <"$work/err")"
    # The graph through the renderer (Wayland has no window surface), and gone again.
    wl_key F3
    sleep 1
    wl_shot "$work/shot.rgb"
    panel=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 8 860 248 92 181818)
    wl_key F3
    sleep 0.5
    wl_shot "$work/shot.rgb"
    gone=$("$frames" check "$work/shot.rgb" "$wl_width" "$wl_height" "$work/pic/image.raw" frame)
    report "F3 on the renderer path shows the graph, F3 again the frame alone" \
        "$([ "$panel" -gt 5000 ] && [ -n "$(offset_of "$gone")" ] && echo 1)" \
        "$panel panel pixels; $gone"
    end_bandroll wl_key
    stop_weston
else
    report "weston at scale 2 comes up" 0
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
