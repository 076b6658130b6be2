#!/usr/bin/env bash
# End-to-end run of bandroll-ddraw.exe under Wine on a virtual X server: the display switched to
# 640 x 480 and back, the picture exact with its band rolling, the keyboard focus its window
# takes at start (from the client that had it, as a terminal that starts it would), the keys
# with no click first, the focus taken and given back, and the missing picture's box.
#
#   ddraw.sh PROGRAM.exe PROBE.exe E2E_FRAMES PREFIX_DIR
#
# PREFIX_DIR is the test's own Wine prefix, kept between runs. Prints one line per check and a
# closing "N passed, N failed"; exits 0 only when all passed, 77 (skipped) where Wine cannot
# run here (never under CI).
set -u

bandroll=$(realpath "$1")
probe=$(realpath "$2")
frames=$(realpath "$3")
prefix=$(realpath -m "$4")

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/../e2e/runs.sh"
# shellcheck source=tests/windows/wine.sh
. "$(dirname "$0")/wine.sh"
wine_skip_unless_usable

mkdir -p "$work/pic" "$work/empty"
"$frames" picture "$work/pic/image.raw" || exit 1

# The desktop is larger than the program's mode, so that the switch to it shows: the frame then
# fills the top-left 640 x 480 of the screen and the rest stays black.
desktop=800x600
t0=$(now_ms)
wine_session "$desktop" "$prefix"
echo "Wine ready after $(($(now_ms) - t0)) ms"
judge_area="0 0 640 480"

# ---- the mode, the picture, the focus, the roll, the keys -----------------------------------
# Started while another client has the X focus, outside the program's 640 x 480.
focus_elsewhere 90x90+700+500
t0=$(now_ms)
wine_launch "$work/pic" "$bandroll"
# ShowWindow, UpdateWindow, then SetFocus: once the display is switched, the window is the
# foreground one with the keyboard focus, and the X focus has left the other client, before
# anything is clicked.
for _ in $(seq 150); do
    [ "$(desktop_size)" = 640x480 ] && probe focus cname >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.5
focused=$(probe focus cname 2>&1)
x_focus=$(xdotool getwindowfocus getwindowname 2>/dev/null)
report "its window takes the keyboard focus at start, no click needed" \
    "$([ "$focused" = "foreground focus" ] && [ "$x_focus" != xlogo ] && echo 1)" \
    "probe: $focused; X focus on '$x_focus'"
end_elsewhere
wait_frame frame 15
first=$judged
report "first frame: the display at 640x480, the picture exact, its band rolled" \
    "$([ -n "$(offset_of "$first")" ] && [ "$(desktop_size)" = 640x480 ] && echo 1)" \
    "$first, desktop $(desktop_size), after $took ms"
# The keys reach it with nothing clicked.
check_rolling_and_text "$first"

# ---- focus: another program takes it, then the demo is brought back ------------------------
wine notepad >/dev/null 2>&1 &
groups+=("$!")
wait_x_window "Untitled - Notepad" 10
sleep 0.5
report "focus taken by another program: the desktop's own mode back" \
    "$([ "$(desktop_size)" = "$desktop" ] && echo 1)" "desktop $(desktop_size)"
report_idle "and no frames, no CPU for 1.5 s" 1.5
raise cname
t0=$(now_ms)
wait_frame frame 5
resumed=$judged
later=$(judge_moved "$resumed")
report "focus given back: 640x480 again, exact frames, rolling again" \
    "$([ -n "$(offset_of "$resumed")" ] && [ -n "$(offset_of "$later")" ] && [ "$(offset_of "$resumed")" != "$(offset_of "$later")" ] && [ "$(desktop_size)" = 640x480 ] && echo 1)" \
    "$resumed / $later, desktop $(desktop_size)"

t0=$(now_ms)
xdotool key Escape
wait_exit_ms 5000
sleep 0.2
report "ESC exits 0, the desktop's own mode back" \
    "$([ "$code" = 0 ] && [ "$(desktop_size)" = "$desktop" ] && echo 1)" \
    "exit $code after $took ms, desktop $(desktop_size)"

# ---- no picture: the box, dismissed by clicking OK, then exit 1 ------------------------------
wine_launch "$work/empty" "$bandroll"
box=""
wait_x_window ERROR 10 && box=$(probe text ERROR)
report "missing picture: the FFX_Init box, captioned ERROR" "$([ "$box" = FFX_Init ] && echo 1)" "box text '$box'"
click_ok ERROR
wait_exit 5
sleep 0.2
report "and exits 1 once it is dismissed, the desktop's own mode back" \
    "$([ "$code" = 1 ] && [ "$(desktop_size)" = "$desktop" ] && echo 1)" \
    "exit $code, desktop $(desktop_size)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
