#!/usr/bin/env bash
# End-to-end run of bandroll.exe on the user's own picture under Wine on a virtual X server:
# a PNG named in UTF-8 as the argument (WIC decodes it), not a picture refused, and a picture
# dropped on the window (Wine turns an XDND drop into WM_DROPFILES); nothing left in the
# temporary folder.
#
#   picture.sh PROGRAM.exe PROBE.exe E2E_FRAMES E2E_XDND PREFIX_DIR
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) where Wine cannot run here (never under CI).
set -u

bandroll=$(realpath "$1")
probe=$(realpath "$2")
frames=$(realpath "$3")
xdnd=$(realpath "$4")
prefix=$(realpath -m "$5")

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/../e2e/runs.sh"
# shellcheck source=tests/windows/wine.sh
. "$(dirname "$0")/wine.sh"
wine_skip_unless_usable

mkdir -p "$work/pic" "$work/photos" "$work/black"
"$frames" picture "$work/pic/image.raw" || exit 1
/usr/bin/convert -size 640x480 -depth 8 "rgb:$work/pic/image.raw" "$work/photos/été photo.png"
printf 'not a picture\n' >"$work/photos/notes.png"
head -c 921600 /dev/zero >"$work/black/image.raw"

# launch DIR ARG...: bandroll.exe with the arguments in DIR; sets pid.
launch() {
    (cd "$1" && exec wine "$bandroll" "${@:2}") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}

desktop=1280x960
wine_session "$desktop" "$prefix"
# The user's temporary folder, %TEMP% (Wine's is C:\users\USER\Temp), and the start folder.
temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$(winepath -u "$temp" 2>/dev/null)
left_behind() {
    [ -d "$temp" ] || echo "no temporary folder '$temp'"
    find "$temp" "$work/black" -maxdepth 1 -name 'bandroll-*' | tr '\n' ' '
}

# ---- the argument ----------------------------------------------------------------------------
t0=$(now_ms)
launch "$work/black" "$work/photos/été photo.png"
wait_frame band 15
report "a PNG named in UTF-8 as the argument: the picture rolls" \
    "$([ -n "$(offset_of "$judged")" ] && echo 1)" "$judged after $took ms; $(tr '\r\n' '  ' <"$work/err")"
report "nothing left in the temporary folder while it runs" "$([ -z "$(left_behind)" ] && echo 1)" \
    "$(left_behind)"

# ---- a drop: WM_DROPFILES ----------------------------------------------------------------------
xdotool key Escape
wait_exit 5
launch "$work/black"
wait_x_window bandroll 15
sleep 1
target=$(xwininfo -name bandroll 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
t0=$(now_ms)
"$xdnd" "${target:-0}" "$work/photos/été photo.png" 2>>"$work/err"
dropped=$?
wait_frame band 5
report "a picture dropped on the window (WM_DROPFILES): the demo starts over on it" \
    "$([ "$dropped" = 0 ] && [ -n "$(offset_of "$judged")" ] && echo 1)" \
    "xdnd $dropped, $judged after $took ms; $(tr '\r\n' '  ' <"$work/err")"
xdotool key Escape
wait_exit 5
report "ESC exits 0, nothing left in the temporary folder" \
    "$([ "$code" = 0 ] && [ -z "$(left_behind)" ] && echo 1)" "exit $code $(left_behind)"

# ---- not a picture: its line on standard error, exit 1 ---------------------------------------
launch "$work/black" "$work/photos/notes.png"
wait_exit 15
report "not a picture: one line naming it and the decoder's reason, exit 1" \
    "$([ "$code" = 1 ] && grep -q "^bandroll: notes.png: Unsupported image format" "$work/err" && echo 1)" \
    "exit $code, $(tr '\r\n' '  ' <"$work/err")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
