#!/usr/bin/env bash
# End-to-end run of bandroll.exe (our layer on the native Windows backend) under Wine on a
# 1920 x 1080 virtual X server: the picture exact and letterboxed with its band rolling about
# 60 times a second, the core mostly idle, the keys and the desktop keys (F12 into the Pictures
# folder, its note on screen; bursts of F11 folded, ESC after one answered at once), the window
# options, the focus taken and given back, the missing picture's box and a bad option.
#
#   native.sh PROGRAM.exe PROBE.exe E2E_FRAMES PREFIX_DIR [DDRAW.exe]
#
# With DDRAW.exe (bandroll-ddraw.exe) another program's switch of the display mode is tried too.
# PREFIX_DIR is the Windows tests' Wine prefix, kept between runs. Prints one line per check
# and a closing "N passed, N failed"; exits 0 only when all passed, 77 (skipped) where Wine
# cannot run here (never under CI).
set -u

bandroll=$(realpath "$1")
probe=$(realpath "$2")
frames=$(realpath "$3")
prefix=$(realpath -m "$4")
ddraw=$([ -n "${5:-}" ] && realpath "$5")

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/../e2e/runs.sh"
# shellcheck source=tests/windows/wine.sh
. "$(dirname "$0")/wine.sh"
wine_skip_unless_usable

mkdir -p "$work/pic" "$work/empty"
"$frames" picture "$work/pic/image.raw" || exit 1

# launch ARG...: bandroll.exe with the arguments in $work/pic; sets pid.
launch() {
    (cd "$work/pic" && exec wine "$bandroll" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}

# client: "X Y W H" of the program's client area on the screen.
client() { probe client bandroll; }

# judge_in "X Y W H" MODE: judge with the frame looked for in that area (none: nothing judged).
judge_in() {
    [ -n "$1" ] && judge_area=$1 judge "$2"
}

# rate SECONDS: the band's roll between two screenshots that far apart, in frames a second,
# and the program's share of a core meanwhile; sets fps and cpu (percent).
rate() {
    local a b ta tb ca cb
    ca=$(cpu_ticks "$pid")
    ta=$(now_ms)
    a=$(offset_of "$(judge band)")
    sleep "$1"
    tb=$(now_ms)
    b=$(offset_of "$(judge band)")
    cb=$(cpu_ticks "$pid")
    fps=""
    cpu=""
    if [ -n "$a" ] && [ -n "$b" ] && [ -n "$ca" ] && [ -n "$cb" ]; then
        fps=$(((b - a + 247) % 247 * 1000 / (tb - ta)))
        cpu=$(((cb - ca) * 100 * 1000 / $(getconf CLK_TCK) / (tb - ta)))
    fi
}

desktop=1920x1080
t0=$(now_ms)
wine_session "$desktop" "$prefix"
echo "Wine ready after $(($(now_ms) - t0)) ms"

# ---- a bad option: one line, exit 2, nothing shown -------------------------------------------
# A malformed value, and a display past the last one (the line lists those there are, at
# whatever size: the first program in a fresh prefix can find the virtual desktop not yet at
# its own size).
# Fullwidth digits are refused as on Linux: no best-fit conversion makes them digits.
for bad in "--scale=huge|^bandroll: --scale: 'huge'" \
    "--display=1|^bandroll: --display=1: there is no such display; displays: 0 ([0-9]*x[0-9]*)" \
    "--window=６４０x480|^bandroll: --window: '６４０x480' is not WIDTHxHEIGHT"; do
    (cd "$work/pic" && exec wine "$bandroll" "${bad%%|*}") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_exit 10
    lines=$(grep -c bandroll "$work/err")
    report "${bad%%|*} exits 2 with one line on standard error" \
        "$([ "$code" = 2 ] && [ "$lines" = 1 ] && grep -q "${bad#*|}" "$work/err" && echo 1)" \
        "exit $code, $(tr '\r\n' '  ' <"$work/err")"
done

# ---- help as Windows asks for it: lines that fit a box, Windows' folders -----------------------
(cd "$work/pic" && exec wine "$bandroll" "/?") >"$work/out" 2>"$work/err" &
pid=$!
groups+=("$pid")
wait_exit 10
widest=$(tr -d '\r' <"$work/out" | awk '{ if (length > w) w = length } END { print w + 0 }')
report "/? prints the help, exit 0: lines of at most 60 characters, Windows' Pictures folder" \
    "$([ "$code" = 0 ] && grep -q '^Usage: bandroll.exe' "$work/out" &&
        grep -qF 'C:\Users\NAME\Pictures' "$work/out" && ! grep -q 'user-dirs' "$work/out" &&
        [ "$widest" -le 60 ] && echo 1)" "exit $code, widest line $widest: $(head -c 200 "$work/out")"

# ---- full screen, fit: the picture, the roll's rate, the CPU ---------------------------------
t0=$(now_ms)
launch --verbose
wait_frame band 15
first=$judged
report "first frame: full screen, fit and letterboxed (1440x1080 at 240,0), the band rolled" \
    "$([ -n "$(offset_of "$first")" ] && echo 1)" "$first, after $took ms"
# The title bar and the task bar say what was started; the program's own window title is
# kept by the layer, never shown.
titles=$(xwininfo -root -tree | grep -o '"[^"]*"' | sort -u | tr '\n' ' ')
report "the window's title under Wine is bandroll, never cname" \
    "$(xwininfo -name bandroll >/dev/null 2>&1 && ! xwininfo -name cname >/dev/null 2>&1 && [ "$(probe client bandroll)" != "" ] && echo 1)" \
    "$titles"
rate 2
report "the band rolls about 60 times a second, the program using under half a core" \
    "$([ -n "$fps" ] && [ "$fps" -ge 45 ] && [ "$fps" -le 75 ] && [ "$cpu" -lt 50 ] && echo 1)" \
    "${fps:-?} frames a second, ${cpu:-?}% of a core"
report "--verbose says the display, size, scale and pacing in one line" \
    "$(grep -q "display 0 .*1920x1080 at 60 Hz, full screen 1920x1080 pixels, scale fit x2.25, .*paced by .*timer at 60 Hz" "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] && echo 1)" \
    "$(cat "$work/err")"

# ---- F10 to integer: the picture exact at 2x, black around; SPACE ----------------------------
xdotool key F10
sleep 0.3
shot "$work/shot.rgb"
# The note names the mode for two seconds, a tenth of the frame down.
scale_note=$("$frames" count "$work/shot.rgb" 1920 1080 320 156 1280 48 203050)
sleep 2
judge_area="320 60 1280 960"
integer=$(judge frame)
report "F10: integer, a note naming it, then every pixel exact at 2x in 1280x960 at 320,60" \
    "$([ "$scale_note" -gt 2000 ] && [ -n "$(offset_of "$integer")" ] && echo 1)" \
    "$scale_note note pixels, $integer"
check_rolling_and_text "$integer"

# ---- F12: an exact PNG in the user's Pictures folder, made where missing, the note on screen --
# The prefix's own user folder; HOME is the test's, so nothing of the real user's is touched.
pictures="$WINEPREFIX/drive_c/users/$(id -un)/Pictures"
rm -rf "$pictures"
xdotool key F12
sleep 0.5
shot "$work/shot.rgb"
note=$("$frames" count "$work/shot.rgb" 1920 1080 320 60 1280 960 203050)
png=$(find "$pictures" -name 'bandroll-*.png' 2>/dev/null | head -1)
# png_of FILE: the judge's answer on the PNG's pixels; sets png_check.
png_of() {
    png_check="no new file"
    if [ -n "$1" ] && /usr/bin/convert "$1" -depth 8 "rgb:$work/png.rgb" 2>/dev/null; then
        png_check=$("$frames" check "$work/png.rgb" 640 480 "$work/pic/image.raw" frame)
    fi
}
png_of "$png"
report "F12: an exact PNG of the frame in the user's Pictures folder, made for it" \
    "$([ -n "$(offset_of "$png_check")" ] && grep -qF "Screenshot saved: C:\\users\\$(id -un)\\Pictures\\$(basename "${png:-none}")" "$work/err" && echo 1)" \
    "${png:-none}: $png_check; $(tr '\r\n' '  ' <"$work/err" | grep -o 'Screenshot.*')"
report "and a note over the picture says so" "$([ "$note" -gt 10000 ] && echo 1)" \
    "$note note pixels"

# A Pictures folder that is a link to nothing (a drive not there): said so, nothing made.
rm -rf "$pictures"
ln -s "$work/nowhere/Pictures" "$pictures"
xdotool key F12
sleep 0.5
report "F12 where the Pictures folder is a link to nothing: said so, nothing made" \
    "$(grep -qF "Screenshot not saved: cannot make the folder C:\\users\\$(id -un)\\Pictures (a link to a folder that is not there)" "$work/err" && [ ! -e "$work/nowhere" ] && echo 1)" \
    "$(tr '\r\n' '  ' <"$work/err" | grep -o 'Screenshot not saved.*')"
rm -f "$pictures"
mkdir -p "$pictures"

# Files already there for this second and the next two are left alone.
# One clock reading for all three: read again for each, a second's turn between two readings
# left a gap that the shot's own second could fall into.
keep=()
now=$(date +%s)
for s in 0 1 2; do
    name="$pictures/bandroll-$(date -d "@$((now + s))" +%Y%m%d-%H%M%S).png"
    echo keep >"$name"
    keep+=("$name")
done
xdotool key F12
noted=$(now_ms)
sleep 0.5
png=$(find "$pictures" -name 'bandroll-*.png' -newer "${keep[2]}" | head -1)
png_of "$png"
kept=$(cat "${keep[@]}" | grep -c keep)
report "F12 again: an exact PNG, named -2 beside a file of the same second, none replaced" \
    "$([ -n "$(offset_of "$png_check")" ] && [[ $png == *-[0-9]*-[0-9]*-2.png ]] && [ "$kept" = 3 ] && echo 1)" \
    "${png:-none}: $png_check; $kept kept"

# ---- F3: the graph over the frame, and gone again --------------------------------------------
xdotool key F3
sleep 1
shot "$work/shot.rgb"
panel=$("$frames" count "$work/shot.rgb" 1920 1080 336 820 496 184 181818)
bars=$("$frames" count "$work/shot.rgb" 1920 1080 336 820 496 184 40C040)
report "F3 shows the timing graph near the frame's bottom-left" \
    "$([ "$panel" -gt 5000 ] && [ "$bars" -gt 1000 ] && echo 1)" "$panel panel, $bars bar pixels"
xdotool key F3
# The note's two seconds are up by now.
wait_ms=$((2300 - ($(now_ms) - noted)))
[ "$wait_ms" -lt 300 ] && wait_ms=300
sleep "$((wait_ms / 1000)).$(printf %03d $((wait_ms % 1000)))"
intact=$(judge frame)
report "F3 again hides it and the note is gone after 2 s, the frame exact beneath" \
    "$([ -n "$(offset_of "$intact")" ] && echo 1)" "$intact, $(($(now_ms) - noted)) ms after F12"

xdotool key F10
sleep 0.3
stretch=$(judge_in "0 0 1920 1080" band)
xdotool key F10
sleep 0.3
judge_area=""
fit=$(judge band)
report "F10 on: stretch fills the screen, then fit again" \
    "$([ -n "$(offset_of "$stretch")" ] && [ -n "$(offset_of "$fit")" ] && echo 1)" "$stretch / $fit"

# ---- F11 and Alt+Enter -----------------------------------------------------------------------
xdotool key F11
sleep 0.5
area=$(client)
windowed=$(judge_in "$area" band)
sleep 0.3
later=$(judge_in "$area" band)
report "F11: a window with a 1280x960 client area, the band rolling on in it" \
    "$([ "$(cut -d' ' -f3,4 <<<"$area")" = "1280 960" ] && [ -n "$(offset_of "$windowed")" ] && [ -n "$(offset_of "$later")" ] && [ "$(offset_of "$windowed")" != "$(offset_of "$later")" ] && echo 1)" \
    "client $area: $windowed / $later"
xdotool key alt+Return
sleep 0.5
full=$(judge band)
report "Alt+Enter: full screen again" \
    "$([ "$(client)" = "0 0 1920 1080" ] && [ -n "$(offset_of "$full")" ] && echo 1)" \
    "client $(client), $full"

# A burst of F11: the keys one pump fetched make one change at most, the last state winning,
# so an odd burst ends in a window and an even one where it began.
# burst N: N presses of F11, as fast as xdotool sends them.
burst() {
    # shellcheck disable=SC2046  # one key a word
    xdotool key --delay 1 $(printf 'F11 %.0s' $(seq "$1"))
}
burst 41
sleep 0.5
area=$(client)
windowed=$(judge_in "$area" band)
burst 41
sleep 0.5
full=$(judge band)
report "a burst of 41 F11: a 1280x960 window; 41 more: full screen again, the picture exact" \
    "$([ "$(cut -d' ' -f3,4 <<<"$area")" = "1280 960" ] && [ -n "$(offset_of "$windowed")" ] && [ "$(client)" = "0 0 1920 1080" ] && [ -n "$(offset_of "$full")" ] && echo 1)" \
    "client $area: $windowed; then client $(client), $full"

# ---- focus: another program takes it, then the demo is brought back ------------------------
wine notepad >/dev/null 2>&1 &
groups+=("$!")
wait_x_window "Untitled - Notepad" 10
sleep 0.5
report_idle "focus taken by another program: no frames, no CPU for 1.5 s" 1.5
raise bandroll
t0=$(now_ms)
wait_frame band 5
resumed=$judged
sleep 0.2
later=$(judge band)
report "focus given back: frames again, rolling" \
    "$([ -n "$(offset_of "$resumed")" ] && [ -n "$(offset_of "$later")" ] && [ "$(offset_of "$resumed")" != "$(offset_of "$later")" ] && echo 1)" \
    "$resumed / $later after $took ms"

# ---- another program switches the display to 640 x 480 and back ------------------------------
if [ -n "$ddraw" ]; then
    (cd "$work/pic" && exec wine "$ddraw") >/dev/null 2>&1 &
    other=$!
    groups+=("$other")
    for _ in $(seq 50); do
        [ "$(desktop_size)" = 640x480 ] && break
        sleep 0.1
    done
    # Our window follows the new mode when Wine tells it; on a loaded machine that takes a while.
    for _ in $(seq 30); do
        during=$(client)
        [ "$during" = "0 0 640 480" ] && break
        sleep 0.1
    done
    xdotool key Escape
    wait "$other"
    for _ in $(seq 30); do
        after=$(client)
        [ "$after" = "0 0 1920 1080" ] && break
        sleep 0.1
    done
    raise bandroll
    sleep 0.5
    back=$(judge band)
    report "another program's mode switch: full screen follows it, and covers the desktop again after" \
        "$([ "$during" = "0 0 640 480" ] && [ "$after" = "0 0 1920 1080" ] && [ -n "$(offset_of "$back")" ] && echo 1)" \
        "client $during during, $after after: $back"
fi

# ESC after a burst of F11: a window-mode change costs Wine about 50 ms, so applied key by key
# they held the end up for seconds; folded, and dropped beside a quit, they cost one frame.
burst 100
t0=$(now_ms)
xdotool key Escape
wait_exit_ms 5000
report "ESC after a burst of 100 F11 exits 0 within 2 s, no window-mode change holding it up" \
    "$([ "$code" = 0 ] && [ "$took" -lt 2000 ] && echo 1)" "exit $code after $took ms"
timeout 10 wine taskkill /im notepad.exe /f >/dev/null 2>&1

# ---- --window=960x720, and a screenshot folder that cannot be made --------------------------
t0=$(now_ms)
unmade="Z:${work//\//\\}\\pic\\image.raw\\shots"
BANDROLL_SCREENSHOT_DIR=$unmade launch --window=960x720
wait_x_window bandroll 10
area=$(client)
judge_area=$area
[ -n "$area" ] && wait_frame band 5
windowed=$judged
judge_area=""
xdotool key F12
sleep 0.3
shot "$work/shot.rgb"
# shellcheck disable=SC2086  # four numbers
note=$([ -n "$area" ] && "$frames" count "$work/shot.rgb" 1920 1080 $area 203050)
report "F12 where the folder cannot be made: nothing written, the reason over the picture" \
    "$([ "${note:-0}" -gt 5000 ] && grep -qF "Screenshot not saved: cannot make the folder $unmade (" "$work/err" && [ -f "$work/pic/image.raw" ] && echo 1)" \
    "${note:-?} note pixels; $(tr '\r\n' '  ' <"$work/err")"
xdotool key Escape
wait_exit 5
report "--window=960x720: a 960x720 client area showing the picture, ESC exits 0" \
    "$([ "$(cut -d' ' -f3,4 <<<"$area")" = "960 720" ] && [ -n "$(offset_of "$windowed")" ] && [ "$code" = 0 ] && echo 1)" \
    "client $area: $windowed after $took ms, exit $code"

# ---- --window larger than the desktop: made to fit, centred, in reach -----------------------
launch --window=4000x3000 --verbose
wait_x_window cname 10
sleep 0.5
area=$(client)
read -r cx cy cw ch <<<"${area:-0 0 0 0}"
xdotool key Escape
wait_exit 5
report "--window=4000x3000 on 1920x1080: the whole window inside the desktop, centred, said with --verbose, ESC exits 0" \
    "$(grep -q "; the window asked for, 4000x3000, made to fit the display" "$work/err" && [ "$cw" -gt 1000 ] && [ "$cx" -ge 0 ] && [ "$cy" -ge 0 ] && [ $((cx + cw)) -le 1920 ] && [ $((cy + ch)) -le 1080 ] && [ $((cx - (1920 - cx - cw))) -le 16 ] && [ $(((1920 - cx - cw) - cx)) -le 16 ] && [ "$code" = 0 ] && echo 1)" \
    "client ${area:-none}, exit $code, $(tr '\r\n' '  ' <"$work/err")"

# ---- no picture: the box, dismissed by clicking OK, then exit 1 ------------------------------
(cd "$work/empty" && exec wine "$bandroll") >"$work/out" 2>"$work/err" &
pid=$!
groups+=("$pid")
box=""
wait_x_window ERROR 10 && box=$(probe text ERROR)
# The program's word, then why and what to do: started from Explorer nobody reads a stream.
want="FFX_Init

No picture: image.raw was not found in Z:${work//\//\\}\\empty.
Open a picture with bandroll.exe, or drop one on its window."
report "missing picture: the FFX_Init box, captioned ERROR, says why and what to do" \
    "$([ "$box" = "$want" ] && echo 1)" "box text '$box'"
click_ok ERROR
wait_exit 5
report "and exits 1 once it is dismissed" "$([ "$code" = 1 ] && echo 1)" "exit $code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
