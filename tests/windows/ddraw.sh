#!/usr/bin/env bash
# End-to-end run of bandroll-ddraw.exe under Wine on a virtual X server: the picture exact with
# its band rolling, the keys, the focus taken and given back, and the missing picture's box.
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

t0=$(now_ms)
wine_session 640x480 "$prefix"
echo "Wine ready after $(($(now_ms) - t0)) ms"

# ---- the picture, the roll, the keys --------------------------------------------------------
t0=$(now_ms)
wine_launch "$work/pic" "$bandroll"
wait_frame frame 15
first=$judged
report "first frame: the picture exact, its band rolled" "$([ -n "$(offset_of "$first")" ] && echo 1)" "$first, after $took ms"
check_rolling_and_text "$first"

# ---- focus: another program takes it, then the demo is brought back ------------------------
wine notepad >/dev/null 2>&1 &
groups+=("$!")
wait_x_window "Untitled - Notepad" 10
sleep 0.5
report_idle "focus taken by another program: no frames, no CPU for 1.5 s" 1.5
raise cname
t0=$(now_ms)
wait_frame frame 5
resumed=$judged
sleep 0.2
later=$(judge frame)
report "focus given back: exact frames, rolling again" \
    "$([ -n "$(offset_of "$resumed")" ] && [ -n "$(offset_of "$later")" ] && [ "$(offset_of "$resumed")" != "$(offset_of "$later")" ] && echo 1)" \
    "$resumed / $later"

t0=$(now_ms)
xdotool key Escape
wait_exit_ms 5000
report "ESC exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code after $took ms"

# ---- no picture: the box, dismissed by clicking OK, then exit 1 ------------------------------
wine_launch "$work/empty" "$bandroll"
box=""
wait_x_window ERROR 10 && box=$(probe text ERROR)
report "missing picture: the FFX_Init box, captioned ERROR" "$([ "$box" = FFX_Init ] && echo 1)" "box text '$box'"
click_ok ERROR
wait_exit 5
report "and exits 1 once it is dismissed" "$([ "$code" = 1 ] && echo 1)" "exit $code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
