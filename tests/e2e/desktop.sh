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

# start_openbox: the window manager on the X server, once it has announced itself; sets wm.
# Under load openbox now and then ends at once ("Failed to open the display"): it is started
# again, so that no row under a window manager runs without one unnoticed.
start_openbox() {
    for _ in 1 2 3; do
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        wm=$!
        groups+=("$wm")
        for _ in $(seq 50); do
            kill -0 "$wm" 2>/dev/null || break
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
            sleep 0.1
        done
        stop_openbox
    done
    report "openbox comes up" "" "$(tail -2 "$work/openbox.log")"
}

stop_openbox() {
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
}

# size_of: "WxH+X+Y" of the bandroll window, from the X server itself (no window manager);
# empty when no window showed (xwininfo without an id would wait for a click).
size_of() {
    [ -n "$window" ] || return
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

# A home of its own, whose user-dirs.dirs names a pictures folder not made yet.
home=$work/home
mkdir -p "$home/.config"
# shellcheck disable=SC2016  # the file holds $HOME itself, as its writer puts it
echo 'XDG_PICTURES_DIR="$HOME/Shots/bandroll"' >"$home/.config/user-dirs.dirs"

HOME=$home run_bandroll --verbose --scale=integer
verbose=$(cat "$work/err")
report "--verbose says driver, renderer, display, mode, size, scale and pacing in one line" \
    "$([ "$(wc -l <"$work/err")" = 1 ] && grep -q "video x11, renderer .*, display 0 .*1920x1080.*full screen 1920x1080 pixels, scale integer x2.00, flips paced by" "$work/err" && echo 1)" \
    "$verbose"
integer=$(judge frame 320 60 1280 960)
report "--scale=integer at 1920x1080: exactly 2x at (320, 60), black around" \
    "$([ -n "$(offset_of "$integer")" ] && echo 1)" "$integer"

# F12: a PNG of the frame, judged as a 640 x 480 screen of its own, in the pictures folder
# (made for it), never the current directory; the note over the screen only, for two seconds.
xdotool key F12
sleep 0.5
shot "$work/shot.rgb"
note=$(count 320 156 1280 48 203050)
png=$(sed -n 's/^Screenshot saved: //p' "$work/err")
png_ok=""
if [ -f "$png" ] && /usr/bin/convert "$png" -depth 8 "rgb:$work/png.rgb" 2>/dev/null; then
    png_check=$("$frames" check "$work/png.rgb" 640 480 "$work/pic/image.raw" frame)
    [ -n "$(offset_of "$png_check")" ] && png_ok=1
fi
report "F12 writes bandroll-YYYYmmdd-HHMMSS.png with the frame's pixels into XDG_PICTURES_DIR, made for it" \
    "$([ -n "$png_ok" ] && [[ $png == "$home/Shots/bandroll/bandroll-"[0-9]*-[0-9]*.png ]] && ! ls "$work/pic/"*.png >/dev/null 2>&1 && echo 1)" \
    "$png: ${png_check:-no file}"
sleep 2
gone=$(judge frame 320 60 1280 960)
report "F12's note shows over the frame near its top, and is gone two seconds on" \
    "$([ "$note" -gt 3000 ] && [ -n "$(offset_of "$gone")" ] && echo 1)" "$note note pixels; $gone"

# F3: the graph near the frame's bottom-left.
xdotool key F3
sleep 1
shot "$work/shot.rgb"
panel=$(count 336 820 496 184 181818)
bars=$(count 336 820 496 184 40C040)
report "F3 shows the timing graph over the frame, twice its size over a 960-row frame" \
    "$([ "$panel" -gt 40000 ] && [ "$bars" -gt 4000 ] && echo 1)" "$panel panel, $bars bar pixels"
# Stopped for a fifth of a second: that flip missed its deadline, a red bar.
kill -STOP "$pid"
sleep 0.2
kill -CONT "$pid"
sleep 0.3
shot "$work/shot.rgb"
red=$(count 336 820 496 184 E03030)
report "a flip 200 ms late is drawn red in the graph" "$([ "$red" -gt 20 ] && echo 1)" \
    "$red red pixels"
xdotool key F3
sleep 0.3
intact=$(judge frame 320 60 1280 960)
report "F3 again hides it, the frame intact beneath" "$([ -n "$(offset_of "$intact")" ] && echo 1)" \
    "$intact"

xdotool key F10
sleep 0.3
stretch=$(judge band 0 0 1920 1080)
# The note names the mode, a tenth of the frame down (its text is the policy tests').
scale_note=$(count 0 108 1920 48 203050)
report "F10 from integer: stretch fills the screen, a note names it" \
    "$([ -n "$(offset_of "$stretch")" ] && [ "$scale_note" -gt 2000 ] && echo 1)" \
    "$stretch, $scale_note note pixels"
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

# Under another file name, with a folder for screenshots that cannot be made (below a file):
# the class is still bandroll, the icon the default picture's, and F12 says why on the screen.
cp "$bandroll" "$work/renamed-demo"
BANDROLL_SCREENSHOT_DIR=$work/pic/image.raw/shots bandroll=$work/renamed-demo \
    run_bandroll --window=640x480
class=$(xprop -id "$window" WM_CLASS)
title=$(xprop -id "$window" WM_NAME _NET_WM_NAME)
report "the window's title is bandroll (WM_NAME and _NET_WM_NAME), not the program's own" \
    "$(grep -qx 'WM_NAME([A-Z0-9_]*) = "bandroll"' <<<"$title" && grep -qx '_NET_WM_NAME(UTF8_STRING) = "bandroll"' <<<"$title" && echo 1)" \
    "$(tr '\n' ' ' <<<"$title")"
xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | tr -d ',' |
    awk '{for (i = 3; i <= NF; i++) print $i}' >"$work/icon.words"
/usr/bin/convert "$(dirname "$bandroll")/packaging/icons/128x128/bandroll.png" -depth 8 rgb:- |
    od -An -tu1 -v | awk '{for (i = 1; i <= NF; i++) b[n++] = $i}
        END {for (i = 0; i < n; i += 3) printf "%.0f\n", 4278190080 + b[i] * 65536 + b[i + 1] * 256 + b[i + 2]}' \
    >"$work/icon.want"
icon_size=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | awk '{print $3 $4}')
report "the window's class is bandroll under any file name; its icon is the package's 128x128" \
    "$([ "$class" = 'WM_CLASS(STRING) = "bandroll", "bandroll"' ] && [ "$icon_size" = 128,128, ] && cmp -s <(tail -n +3 "$work/icon.words") "$work/icon.want" && echo 1)" \
    "$class, icon $icon_size"
xdotool key F12
sleep 0.5
shot "$work/shot.rgb"
note=$(count 0 0 "$screen_width" "$screen_height" 203050)
end_bandroll
report "F12 into a folder that cannot be made: why, on standard error and over the picture" \
    "$([ "$note" -gt 2000 ] && grep -q "^Screenshot not saved: cannot make the folder $work/pic/image.raw/shots (Not a directory)" "$work/err" && echo 1)" \
    "$note note pixels; $(cat "$work/err")"

# Under a file-size limit of 1 KiB: the write fails as an error, said; no broken PNG stays, and
# the program goes on.
printf '#!/bin/sh\nulimit -f 1\nexec "%s" "$@"\n' "$bandroll" >"$work/limited"
chmod +x "$work/limited"
mkdir -p "$work/limited-shots"
BANDROLL_SCREENSHOT_DIR=$work/limited-shots bandroll=$work/limited run_bandroll --window=640x480
xdotool key F12
sleep 0.5
end_bandroll
report "F12 past the file-size limit: the reason said, no file left, ESC then quits with 0" \
    "$([ "$code" = 0 ] && grep -q "^Screenshot not saved: .* (File too large)" "$work/err" && [ -z "$(ls -A "$work/limited-shots")" ] && echo 1)" \
    "exit $code, $(ls -A "$work/limited-shots") $(cat "$work/err")"

# A window larger than the display is made to fit it, keeping its shape, and --verbose says so.
run_bandroll --window=16384x16384 --verbose
size=$(size_of)
end_bandroll
report "--window=16384x16384 on 1920x1080: a square window no larger than the display, said" \
    "$([ "${size%%+*}" = 1080x1080 ] && [ "$code" = 0 ] && grep -q "window asked for, 16384x16384, made to fit the display" "$work/err" && echo 1)" \
    "$size, exit $code, $(cat "$work/err")"

# Under a window manager --window is honoured at start-up as well: a window of the size asked
# for, never full screen.
start_openbox
run_bandroll --window=800x600
size=$(size_of)
state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
end_bandroll
report "--window=800x600 under a window manager: an 800x600 window, not full screen" \
    "$([ "${size%%+*}" = 800x600 ] && [[ $state != *FULLSCREEN* ]] && [ "$code" = 0 ] && echo 1)" \
    "$size, $state, exit $code, $(cat "$work/err")"
# A storm of minimise and restore, 40 cycles back to back, three times: each time the window
# is back full screen within a second, showing the frame and rolling on.
run_bandroll
storms=1
detail=""
for storm in 1 2 3; do
    for _ in $(seq 40); do
        xdotool windowminimize "$window"
        xdotool windowactivate "$window" 2>/dev/null
    done
    sleep 1
    first=$(judge band)
    sleep 0.3
    second=$(judge band)
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
    if [ -z "$(offset_of "$first")" ] || [ "$(offset_of "$first")" = "$(offset_of "$second")" ] ||
        [[ $state != *FULLSCREEN* ]]; then
        storms=""
    fi
    detail+="storm $storm: $first / $second, ${state#*= }; "
done
end_bandroll
report "40 minimise/restore cycles under a window manager, three times: full screen, the frame rolling a second on" \
    "$([ -n "$storms" ] && [ "$code" = 0 ] && echo 1)" "${detail}exit $code"
stop_openbox
stop_x

# ---- 1366 x 768 under openbox: the framed window inside the work area ------------------------
# framed: "X Y W H" of the window with the frame the window manager put around it (empty when
# no window showed).
framed() {
    local extents
    [ -n "$window" ] || return
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    # shellcheck disable=SC2086  # four numbers: left right top bottom
    set -- $extents
    xwininfo -id "$window" | awk -v l="${1:-0}" -v r="${2:-0}" -v t="${3:-0}" -v b="${4:-0}" \
        '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
         /Width:/ {w = $2} /Height:/ {h = $2}
         END {print x - l, y - t, w + l + r, h + t + b, w, h}'
}
# inside "X Y W H CW CH" "AX AY AW AH": the frame inside the area, the client 4:3.
inside() {
    awk -v f="$1" -v a="$2" 'BEGIN {split(f, F, " "); split(a, A, " ");
        ok = F[1] >= A[1] && F[2] >= A[2] && F[1] + F[3] <= A[1] + A[3] && F[2] + F[4] <= A[2] + A[4] &&
             F[5] * 3 == F[6] * 4;
        print ok ? 1 : ""}'
}
start_x 1366x768
start_openbox
run_bandroll --window --verbose
sleep 0.5
area=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
first=$(framed)
xdotool key F11
sleep 0.7
xdotool key F11
sleep 0.7
again=$(framed)
end_bandroll
report "--window at 1366x768 under openbox: the whole framed window in the work area, 4:3, also after F11 twice" \
    "$([ -n "$(inside "$first" "$area")" ] && [ -n "$(inside "$again" "$area")" ] && grep -q "made to fit the display" "$work/err" && echo 1)" \
    "frame and client $first, then $again; work area $area; $(cat "$work/err")"
stop_openbox
stop_x

# ---- 3840 x 2160: the overlays at four times their size, as the frame-rate text --------------
start_x 3840x2160
BANDROLL_SCREENSHOT_DIR=$work/shots-4k run_bandroll
xdotool key F3
sleep 1
shot "$work/shot.rgb"
# The 2880 x 2160 frame at 480,0; the graph 992 x 368 at its bottom-left (32 from its edges).
panel=$(count 512 1760 992 368 181818)
beyond=$(count 1504 1760 64 368 181818)
xdotool key F12
sleep 0.5
shot "$work/shot.rgb"
# The note a tenth down, 96 rows high.
note=$(count 480 216 2880 96 203050)
note_rows=$(count 480 216 2880 1 203050)
below=$(count 480 312 2880 8 203050)
end_bandroll
report "at 3840x2160 the graph is 992x368 and the note 96 rows high" \
    "$([ "$panel" -gt 200000 ] && [ "$beyond" = 0 ] && [ "$note" -gt 40000 ] && [ "$note_rows" -gt 100 ] && [ "$below" = 0 ] && echo 1)" \
    "$panel panel pixels, $beyond past it; $note note pixels, $note_rows on its first row, $below below it"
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

# --window on a 1366 x 768 output: Wayland names no work area, so room is left for weston's
# 32-row panel and a title bar, keeping 4:3.
if start_weston --width=1366 --height=768; then
    run_bandroll --window --verbose
    sleep 1
    end_bandroll wl_key
    size=$(grep -o 'window [0-9]*x[0-9]* pixels' "$work/err" | grep -o '[0-9][0-9]*x[0-9][0-9]*')
    report "--window on a 1366x768 Wayland output: 4:3, with room for the panel and a title bar" \
        "$([ -n "$size" ] && [ "${size%x*}" -le 1302 ] && [ "${size#*x}" -le 672 ] && [ $((${size%x*} * 3)) = $((${size#*x} * 4)) ] && echo 1)" \
        "$(tr '\n' '|' <"$work/err")"
    stop_weston
else
    report "weston at 1366x768 comes up" 0
fi

# One output of 640 x 480 at scale 2: 1280 x 960 real pixels, each frame pixel a 2 x 2 square.
if start_weston --width=640 --height=480 --scale=2; then
    BANDROLL_SCREENSHOT_DIR=$work/wlshots run_bandroll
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
    panel=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 16 760 496 184 181818)
    wl_key F3
    sleep 0.5
    wl_shot "$work/shot.rgb"
    gone=$("$frames" check "$work/shot.rgb" "$wl_width" "$wl_height" "$work/pic/image.raw" frame)
    report "F3 on the renderer path shows the graph, F3 again the frame alone" \
        "$([ "$panel" -gt 5000 ] && [ -n "$(offset_of "$gone")" ] && echo 1)" \
        "$panel panel pixels; $gone"
    # F12's note through the renderer, never into the PNG.
    wl_key F12
    sleep 0.5
    wl_shot "$work/shot.rgb"
    note=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 0 96 1280 48 203050)
    png=$(sed -n 's/^Screenshot saved: //p' "$work/err")
    png_check=""
    if [ -f "$png" ] && /usr/bin/convert "$png" -depth 8 "rgb:$work/png.rgb" 2>/dev/null; then
        png_check=$("$frames" check "$work/png.rgb" 640 480 "$work/pic/image.raw" frame)
    fi
    report "F12 on the renderer path: the note over the picture, the PNG the frame alone" \
        "$([ "$note" -gt 3000 ] && [ -n "$(offset_of "$png_check")" ] && echo 1)" \
        "$note note pixels; $png: ${png_check:-no file}"
    end_bandroll wl_key
    # The application id, as the client asks for it.
    WAYLAND_DEBUG=client run_bandroll
    end_bandroll wl_key
    report "the Wayland application id and title are bandroll" \
        "$(grep -q 'set_app_id("bandroll")' "$work/err" && grep -q 'set_title("bandroll")' "$work/err" && ! grep -q 'set_title("cname")' "$work/err" && echo 1)" \
        "$(grep -m1 -o 'set_app_id([^)]*)' "$work/err") $(grep -m1 -o 'set_title([^)]*)' "$work/err")"
    stop_weston
else
    report "weston at scale 2 comes up" 0
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
