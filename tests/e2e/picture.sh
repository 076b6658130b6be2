#!/usr/bin/env bash
# End-to-end run of bandroll on the user's own picture under a virtual X server: given as the
# argument (absolute, relative, a name with spaces and UTF-8), dropped on the window by a drag
# source of the test's own, bad ones refused at start-up and when dropped, F9, the menu entry's
# Exec line; then the argument on a nested weston. Nothing written into the user's folders,
# nothing left in the runtime directory.
#
#   picture.sh BANDROLL E2E_FRAMES E2E_XDND
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

bandroll=$(realpath "$1")
frames=$(realpath "$2")
xdnd=$(realpath "$3")

for tool in Xvfb xdotool xwd xwininfo xauth /usr/bin/convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/test installs it)"
        exit 77
    fi
done

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/runs.sh"

# The runtime directory the handoff uses, the test's own.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/pic" "$work/empty" "$work/photos" "$work/black"
"$frames" picture "$work/pic/image.raw" || exit 1
# The test picture as a PNG and a lossless WebP, made by ImageMagick from the raw file.
/usr/bin/convert -size 640x480 -depth 8 "rgb:$work/pic/image.raw" "$work/photos/picture.png"
cp "$work/photos/picture.png" "$work/photos/my été photo.png"
printf 'not a picture\n' >"$work/photos/notes.png"
head -c 921600 /dev/zero >"$work/black/image.raw"

start_bandroll() {  # start_bandroll DIR [ENV ARGUMENT...]
    (cd "$1" && exec env "${@:2}") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_window
}

# left_behind: what the runtime directory and the start directory hold (nothing, or a failure).
left_behind() {
    find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'bandroll-*' | tr '\n' ' '
    find "$work/empty" -mindepth 1 | tr '\n' ' '
}

# note_shown: whether the note's panel (its background, 0x203050) shows in the top rows.
note_shown() {
    shot "$work/note.rgb"
    /usr/bin/convert -size "${screen_width}x$screen_height" -depth 8 "rgb:$work/note.rgb" \
        -crop "${screen_width}x80+0+0" txt:- | grep -qi '#203050'
}

start_x 640x480

# ---- The argument ----------------------------------------------------------------------------
for given in "$work/photos/picture.png|absolute path|$work/empty" \
    "picture.png|relative path|$work/photos" \
    "my été photo.png|spaces and UTF-8|$work/photos"; do
    IFS='|' read -r path what dir <<<"$given"
    start_bandroll "$dir" "$bandroll" -- "$path"
    frame=$(judge frame)
    report "argument, $what: the picture rolls" "$([ -n "$(offset_of "$frame")" ] && echo 1)" \
        "$frame $(cat "$work/err")"
    report "argument, $what: nothing written, nothing left while it runs" \
        "$([ -z "$(left_behind)" ] && echo 1)" "$(left_behind)"
    xdotool key Escape
    wait_exit 5
    report "argument, $what: ESC exits 0, nothing left" \
        "$([ "$code" = 0 ] && [ -z "$(left_behind)" ] && echo 1)" "exit $code $(left_behind)"
done

# A second picture is named as not used.
start_bandroll "$work/empty" "$bandroll" "$work/photos/picture.png" "$work/photos/notes.png"
frame=$(judge frame)
report "two pictures: the first rolls, the second named as not used" \
    "$([ -n "$(offset_of "$frame")" ] && grep -qx "bandroll: one picture at a time; not used: '$work/photos/notes.png'" "$work/err" && echo 1)" \
    "$frame $(cat "$work/err")"
kill -TERM "$pid"
wait_exit 5

# Not a picture: its line, the box, exit 1 once answered.
start_bandroll "$work/empty" "$bandroll" "$work/photos/notes.png"
answer_box bandroll
wait_exit 5
[ "$code" = none ] && kill -TERM "$pid" && wait_exit 5
report "not a picture: its line, the box, exit 1" \
    "$([ -n "$box" ] && [ "$code" = 1 ] && [ "$(cat "$work/err")" = "bandroll: notes.png: Unsupported image format" ] && echo 1)" \
    "exit $code, box ${box:+shown}, $(cat "$work/err")"

# ---- F9: the picture's next fit, a note naming it ------------------------------------------
start_bandroll "$work/empty" "$bandroll" --picture-fit=stretch "$work/photos/picture.png"
xdotool key F9
sleep 0.6
noted=$(note_shown && echo 1)
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
frame=$(judge band)
report "F9: the picture fitted anew (stretch to fit), a note naming the fit" \
    "$([ "$noted" = 1 ] && [ -n "$(offset_of "$frame")" ] && [ -n "$window" ] && echo 1)" \
    "note ${noted:-none}, $frame $(cat "$work/err")"
xdotool key Escape
wait_exit 5
report "F9: ESC exits 0, nothing left" "$([ "$code" = 0 ] && [ -z "$(left_behind)" ] && echo 1)" \
    "exit $code $(left_behind)"

# ---- "Open with": the menu entry's Exec line, run as a launcher does in its Path -------------
entry="$(dirname "$0")/../../packaging/bandroll.desktop.in"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
# launch_entry DIR [FILE]: the Exec line with %f made the file (or nothing), started in DIR.
launch_entry() {
    local words=() word
    for word in $exec_line; do
        case $word in
            bandroll) words+=("$bandroll") ;;
            %f) [ -n "${2:-}" ] && words+=("$2") ;;
            *) words+=("$word") ;;
        esac
    done
    start_bandroll "$1" "${words[@]}"
}
launch_entry "$work/black" "$work/photos/my été photo.png"
frame=$(judge frame)
report "Open with (Exec=$exec_line, a file): the picture rolls" \
    "$([ -n "$(offset_of "$frame")" ] && echo 1)" "$frame $(cat "$work/err")"
kill -TERM "$pid"
wait_exit 5
launch_entry "$work/pic"
frame=$(judge frame)
report "the menu (Exec=$exec_line, no file): the picture in its Path" \
    "$([ -n "$(offset_of "$frame")" ] && echo 1)" "$frame $(cat "$work/err")"
kill -TERM "$pid"
wait_exit 5

# ---- Drops -----------------------------------------------------------------------------------
# On a black picture, the test picture dropped: the demo starts over on it within half a
# second, a note naming it; nothing left.
# The drag source times it: from its drop to the picture's first pixel on the screen.
start_bandroll "$work/black" "$bandroll"
corner=$(/usr/bin/convert "$work/photos/picture.png" -format '%[hex:p{20,20}]' info:)
shown_ms=$("$xdnd" --until "20,20,$corner" "$window" "$work/photos/my été photo.png" \
    2>>"$work/err" | sed -n 's/^shown_ms //p')
shown=$(judge band)
report "drop: the demo starts over on the picture within 0.5 s" \
    "$([ -n "$shown_ms" ] && [ -n "$(offset_of "$shown")" ] && awk "BEGIN {exit !($shown_ms < 500)}" && echo 1)" \
    "shown ${shown_ms:-never} ms after the drop: $shown $(cat "$work/err")"
report "drop: a note names the file" "$(note_shown && echo 1)"
report "drop: nothing left in the runtime directory" "$([ -z "$(left_behind)" ] && echo 1)" \
    "$(left_behind)"
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)

# A bad file dropped: a note, and the picture goes on.
sleep 2.2
"$xdnd" "$window" "$work/photos/notes.png" 2>>"$work/err"
sleep 0.3
noted=$(note_shown && echo 1)
before=$(judge band)
sleep 0.3
after=$(judge band)
report "bad drop: a note, the picture goes on rolling" \
    "$([ "$noted" = 1 ] && [ -n "$(offset_of "$after")" ] && [ "$(offset_of "$before")" != "$(offset_of "$after")" ] && echo 1)" \
    "note ${noted:-none}, $before / $after"

# Several files dropped at once: the first is used.
"$xdnd" "$window" "$work/black/image.raw" "$work/photos/picture.png" 2>>"$work/err"
sleep 0.8
first=$(judge band)
report "several files dropped: the first is used" "$([ -z "$(offset_of "$first")" ] && echo 1)" \
    "$first"
xdotool key Escape
wait_exit 5
report "after drops: ESC exits 0, nothing left" \
    "$([ "$code" = 0 ] && [ -z "$(left_behind)" ] && echo 1)" "exit $code $(left_behind)"
stop_x

# In a window, a drop keeps the window's mode and size.
start_x 1280x1024
start_bandroll "$work/black" "$bandroll" --window=800x600
"$xdnd" "$window" "$work/photos/picture.png" 2>>"$work/err"
sleep 0.8
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
report "drop in a window: still a window of 800x600" "$([ "$size" = 800x600 ] && echo 1)" \
    "${size:-no window} $(cat "$work/err")"
xdotool key Escape
wait_exit 5
stop_x

# ---- On Wayland (a nested weston): the argument ------------------------------------------------
# shellcheck source=tests/e2e/weston.sh
. "$(dirname "$0")/weston.sh"
if [ -n "$(weston_missing)" ]; then
    echo "(Wayland left out: $(weston_missing) is missing)"
elif start_weston --width=640 --height=480; then
    screen_width=$wl_width
    screen_height=$wl_height
    shot() { wl_shot "$1"; }
    (cd "$work/empty" && exec "$bandroll" "$work/photos/my été photo.png") >"$work/out" \
        2>"$work/err" &
    pid=$!
    groups+=("$pid")
    sleep 1.5
    frame=$(judge frame)
    report "Wayland: the argument's picture rolls, nothing left while it runs" \
        "$([ -n "$(offset_of "$frame")" ] && [ -z "$(left_behind)" ] && echo 1)" \
        "$frame $(left_behind) $(cat "$work/err")"
    kill -TERM "$pid"
    wait_exit 5
    report "Wayland: SIGTERM exits 0, nothing left" \
        "$([ "$code" = 0 ] && [ -z "$(left_behind)" ] && echo 1)" "exit $code $(left_behind)"
    stop_weston
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
