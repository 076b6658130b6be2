#!/usr/bin/env bash
# End-to-end run of bandroll on native Wayland (a nested weston drawing with pixman): what a
# user sees, the roll rate, the keys, focus and CPU, the ways out, a missing picture, a
# compositor without a seat and one without shared memory.
#
#   wayland.sh BANDROLL E2E_FRAMES E2E_NO_SHM
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

bandroll=$(realpath "$1")
frames=$(realpath "$2")
no_shm=$(realpath "$3")

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/session.sh"
# shellcheck source=tests/e2e/weston.sh
. "$(dirname "$0")/weston.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/runs.sh"

missing=$(weston_missing)
for tool in weston-simple-shm zenity; do
    command -v "$tool" >/dev/null || missing=${missing:-$tool}
done
if [ -n "$missing" ]; then
    echo "skipped: $missing is missing (scripts/test installs it)"
    exit 77
fi

shot() { wl_shot "$1"; }

# start_bandroll DIR [ENV ARGUMENT...]: launches it and lets weston show its first frames;
# what each start said goes to $work/starts.err as well.
start_bandroll() {
    launch_bandroll "$@"
    sleep 1.5
    cat "$work/err" >>"$work/starts.err"
}

min_rate=20

# roll_rate: frames rolled per second between two screenshots about a second apart.
roll_rate() {
    local start end first second
    start=$(now_ms)
    first=$(offset_of "$(judge band)")
    sleep 1
    end=$(now_ms)
    second=$(offset_of "$(judge band)")
    [ -n "$first" ] && [ -n "$second" ] &&
        echo $(((second - first + 247) % 247 * 1000 / (end - start)))
}

mkdir -p "$work/pic" "$work/empty" "$work/no-tools"
"$frames" picture "$work/pic/image.raw" || exit 1

start_weston --width=640 --height=480 || exit 1
screen_width=$wl_width
screen_height=$wl_height

start_bandroll "$work/pic"
first=$(judge frame)
report "frame shows the picture with the band rolled" "$([ -n "$(offset_of "$first")" ] && echo 1)" "$first"
# What a run that shows no text, takes no screenshot and hides the pointer never uses is not
# loaded: the text and PNG libraries, the cursor theme (the pointer entered the window). Not
# where a GPU renders: the window's decorations (libdecor) use fontconfig and cursors there.
if [ ! -e /dev/dri ]; then
    unused=$(grep -c -E 'libSDL2_ttf|libfontconfig|libfreetype|libpng|memfd:wayland-cursor' \
        "/proc/$pid/maps")
    report "nothing loaded before it is used: text and PNG libraries, the cursor theme" \
        "$([ "$unused" = 0 ] && echo 1)" "$unused such mappings"
fi
# One row per frame, paced by the output's 60 Hz: never faster. Mesa draws on the CPU here and
# the machine is shared, so well below 60 is still a working roll; stalled is not.
rate=$(roll_rate)
report "band rolls one row a frame at up to 60 frames/s" "$([ -n "$rate" ] && [ "$rate" -ge $min_rate ] && [ "$rate" -le 66 ] && echo 1)" "${rate:-?} rows/s"

wl_key space
sleep 0.5
text=$(judge text)
report "SPACE shows white text top-left" "$([ -n "$(offset_of "$text")" ] && echo 1)" "$text"
wl_key space
sleep 0.5
plain=$(judge frame)
report "SPACE again removes it, and the program lives on" \
    "$([ -n "$(offset_of "$plain")" ] && kill -0 "$pid" 2>/dev/null && echo 1)" "$plain $(tr '\n' '|' <"$work/err")"

# Another client takes the focus; it draws in weston's middle, outside the band's left edge.
weston-simple-shm >/dev/null 2>&1 &
other=$!
groups+=("$other")
sleep 1
report_idle "focus taken by another client: no CPU for 2 s" 2
kill -- "-$other" 2>/dev/null
wait "$other" 2>/dev/null
sleep 0.5
rate=$(roll_rate)
report "focus given back: it rolls again" "$([ -n "$rate" ] && [ "$rate" -ge $min_rate ] && echo 1)" "${rate:-?} rows/s"

wl_key Escape
wait_exit 5
report "ESC exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"

start_bandroll "$work/pic"
kill -TERM "$pid"
wait_exit 5
report "SIGTERM exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"

# Without a GPU the frames go through wl_shm buffers of its own: no GL, EGL or GPU driver is
# loaded. Without the stand-in Vulkan library that needs (a copy of the program elsewhere),
# the renderer shows the same frame.
gpu_libraries() { grep -c -E 'libEGL|libGL|swrast|libLLVM|libvulkan' "/proc/$pid/maps"; }
verbose_run() {  # verbose_run PROGRAM: started with --verbose in the picture's directory
    (cd "$work/pic" && exec "$1" --verbose) >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    sleep 1.5
}
quit_run() {
    wl_key Escape
    wait_exit 5
}
if [ ! -e /dev/dri ]; then
    BANDROLL_SCREENSHOT_DIR=$work/wl-pictures verbose_run "$bandroll"
    shm=$(judge frame)
    gpu=$(gpu_libraries)
    report "no GPU: through wl_shm, no GL mapped, --verbose names it" \
        "$([ -n "$(offset_of "$shm")" ] && [ "$gpu" = 0 ] && grep -q "renderer wl_shm" "$work/err" && echo 1)" \
        "$shm; $gpu GPU libraries; $(tr '\n' '|' <"$work/err")"
    # Into a window and back: the buffers laid out for each, the state applied.
    wl_key F11
    sleep 1
    wl_key F11
    sleep 1
    back=$(judge frame)
    report "F11 twice on wl_shm: full screen again, the frame exact" \
        "$([ -n "$(offset_of "$back")" ] && kill -0 "$pid" 2>/dev/null && echo 1)" \
        "$back; $(tr '\n' '|' <"$work/err")"
    # The overlays go over a copy of the frame, never into the program's own buffers, which are
    # shown as they are without them: each gone, the frame is exact where it was.
    wl_key F3
    sleep 1
    shot "$work/shot.rgb"
    panel=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 0 240 640 240 181818)
    wl_key F3
    sleep 0.5
    gone=$(judge frame)
    wl_key F12
    sleep 0.5
    shot "$work/shot.rgb"
    note=$("$frames" count "$work/shot.rgb" "$wl_width" "$wl_height" 0 0 640 240 203050)
    sleep 2.5
    after=$(judge frame)
    report "F3 and F12 on wl_shm: graph and note shown, then the frame exact beneath" \
        "$([ "$panel" -gt 5000 ] && [ "$note" -gt 3000 ] && [ -n "$(offset_of "$gone")" ] && [ -n "$(offset_of "$after")" ] && echo 1)" \
        "$panel panel, $note note pixels; $gone / $after"
    quit_run
    mkdir -p "$work/alone"
    cp "$bandroll" "$work/alone/bandroll"
    verbose_run "$work/alone/bandroll"
    alone=$(judge frame)
    report "no stand-in library: the renderer, the same frame" \
        "$([ -n "$(offset_of "$alone")" ] && ! grep -q "renderer wl_shm" "$work/err" && echo 1)" \
        "$alone; $(tr '\n' '|' <"$work/err")"
    quit_run
    # One there but unusable: checked before it is loaded (one cut short crashed the loader),
    # said in a line naming it, and the renderer shows the same frame.
    stub=$(dirname "$bandroll")/libbandroll-nogl.so
    for kind in "cut short" empty "not a library"; do
        case $kind in
            "cut short") head -c "$(($(stat -c %s "$stub") / 2))" "$stub" ;;
            empty) : ;;
            "not a library") echo "not a library" ;;
        esac >"$work/alone/libbandroll-nogl.so"
        verbose_run "$work/alone/bandroll"
        alone=$(judge frame)
        report "stand-in library $kind: said, then the renderer, the same frame" \
            "$([ -n "$(offset_of "$alone")" ] && grep -q "stand-in library $work/alone/libbandroll-nogl.so cannot be loaded" "$work/err" && echo 1)" \
            "$alone; $(tr '\n' '|' <"$work/err")"
        quit_run
    done
fi

# A missing picture: the box is zenity's; answered with Return, then exit 1.
start_bandroll "$work/empty"
box=$(pgrep -a -P "$pid" zenity)
# Return reaches the box once weston has mapped and focused it.
for _ in 1 2 3 4 5; do
    wl_key Return
    wait_exit 1
    [ "$code" != none ] && break
done
report "missing picture: a box says FFX_Init, why and what to do" \
    "$(grep -qF -- "--text=FFX_Init  No picture: image.raw was not found in $work/empty. Open a picture with bandroll, or drop one on its window. --no-markup" <<<"$box" && echo 1)" \
    "$box"
report "and exits 1 once it is answered" "$([ "$code" = 1 ] && echo 1)" "exit $code"
# Asked to quit while the box waits: the box goes, and start-up ends as not completed.
start_bandroll "$work/empty"
box=$(pgrep -P "$pid" zenity)
t0=$(now_ms)
kill -TERM "$pid"
wait_exit_ms 3000
report "SIGTERM while the box waits: exit 1 within 1 s, the box gone" \
    "$([ -n "$box" ] && [ "$code" = 1 ] && [ "$took" -le 1000 ] && ! kill -0 "$box" 2>/dev/null && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
# Where no box can be shown, standard error says it.
start_bandroll "$work/empty" PATH="$work/no-tools"
wait_exit 5
report "no zenity: exit 1 and the box's line on standard error" \
    "$([ "$code" = 1 ] && grep -qx "ERROR: FFX_Init" "$work/err" && echo 1)" "exit $code, $(tr '\n' '|' <"$work/err")"
# With X11 there as well SDL's default stays: the window goes to the X server. Last, since
# the X focus it took goes nowhere when it ends.
start_bandroll "$work/pic" DISPLAY="$weston_x"
on_x=$(DISPLAY=$weston_x xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
report "DISPLAY and WAYLAND_DISPLAY both set: shown on X11" "$([ -n "$on_x" ] && echo 1)"
kill -TERM "$pid"
wait_exit 5

# The compositor going away ends the program, said: while it runs, and while SDL waits on the
# compositor for the window mode F11 asked (it spun there, deaf to SIGTERM, about one time in
# two as done here, hence three tries). SIGTERM follows the loss, as a user would send it.
for when in "while it runs" "during F11 (1)" "during F11 (2)" "during F11 (3)"; do
    if [[ $when == during* ]]; then
        start_weston --width=640 --height=480 || exit 1
    fi
    start_bandroll "$work/pic"
    if [[ $when == during* ]]; then
        DISPLAY=$weston_x xdotool key --delay 25 F11 F11 F11 F11 F11 F11 F11 F11 &
        groups+=("$!")
        sleep 0.1
    fi
    t0=$(now_ms)
    kill -KILL "$weston"
    wait "$weston" 2>/dev/null
    sleep 0.1
    kill -TERM "$pid" 2>/dev/null
    wait_exit_ms 3000
    report "compositor gone $when: exit 1 within 1 s, said" \
        "$([ "$code" = 1 ] && [ "$took" -le 1000 ] && grep -q "^Display lost: " "$work/err" && echo 1)" \
        "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
    kill -KILL "$pid" 2>/dev/null
    stop_weston
done

# A compositor that stops answering (SIGSTOP) during F11: SIGTERM still ends the program, at
# once where it can answer, else once its deadline is over, said.
start_weston --width=640 --height=480 || exit 1
start_bandroll "$work/pic"
DISPLAY=$weston_x xdotool key --delay 25 F11 F11 F11 F11 F11 F11 F11 F11 &
groups+=("$!")
sleep 0.1
kill -STOP "$weston"
sleep 0.3
t0=$(now_ms)
kill -TERM "$pid"
wait_exit_ms 4000
report "compositor stopped during F11, SIGTERM: ended within 3 s" \
    "$({ [ "$code" = 0 ] || { [ "$code" = 1 ] && grep -q "asked to quit" "$work/err"; }; } && [ "$took" -le 3000 ] && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
kill -KILL "$pid" 2>/dev/null
# Still stopped: a start-up asked to quit while its probe waits on the compositor ends at once.
launch_bandroll "$work/pic"
sleep 0.5
t0=$(now_ms)
kill -TERM "$pid"
wait_exit_ms 3000
report "compositor stopped at start-up, SIGTERM: exit 1 within 1 s, said" \
    "$([ "$code" = 1 ] && [ "$took" -le 1000 ] && grep -qx "ERROR: WIN_Init (not answered: quitting as asked)" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
kill -KILL "$pid" 2>/dev/null
kill -CONT "$weston"
stop_weston

# xkbcommon's own lines (a compose table it could not read) are no way to start.
report "no start printed a library's line" "$(! grep -q "xkbcommon" "$work/starts.err" && echo 1)" \
    "$(grep -m1 "xkbcommon" "$work/starts.err")"

# F11 storms on a scale-2 output: each time the frame is back within 3 s (a subsurface mapped
# after its parent's last commit went unshown until something else repainted the output, for up
# to a minute). Not every storm showed it, hence several.
if [ ! -e /dev/dri ]; then
    start_weston --width=640 --height=480 --scale=2 || exit 1
    screen_width=$wl_width
    screen_height=$wl_height
    verbose_run "$bandroll"
    slowest=0
    for keys in 6 4 6 4 6 8; do
        DISPLAY=$weston_x xdotool key --delay 50 $(printf 'F11 %.0s' $(seq "$keys"))
        t0=$(now_ms)
        until [ -n "$(offset_of "$(judge frame)")" ] || [ $(($(now_ms) - t0)) -gt 3000 ]; do
            sleep 0.1
        done
        took=$(($(now_ms) - t0))
        [ "$took" -gt "$slowest" ] && slowest=$took
    done
    report "F11 storms at scale 2: the frame back within 3 s each time" \
        "$([ "$slowest" -le 3000 ] && kill -0 "$pid" 2>/dev/null && echo 1)" \
        "slowest $slowest ms; $(tr '\n' '|' <"$work/err")"
    quit_run
    stop_weston
fi

# Past the file-size limit the frames' memory cannot be had (it is a file): said, and a refusal,
# not SIGXFSZ (153) at the first buffer.
if [ ! -e /dev/dri ]; then
    start_weston --width=1280 --height=960 || exit 1
    (cd "$work/pic" && ulimit -f 1300 && exec "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    t0=$(now_ms)
    wait_exit_ms 5000
    report "ulimit -f 1300 at 1280x960: exit 1, the buffers' failure said" \
        "$([ "$code" = 1 ] && grep -q "File too large" "$work/err" && echo 1)" \
        "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
    kill -KILL "$pid" 2>/dev/null
    stop_weston
fi

start_weston_headless || exit 1
t0=$(now_ms)
launch_bandroll "$work/pic"
wait_exit_ms 3000
report "seatless compositor: exit 1 within 1 s, said" \
    "$([ "$code" = 1 ] && [ "$took" -le 1000 ] && grep -q "offers no seat" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
stop_weston

# A compositor offering no wl_shm (which every client needs): refused, said, not a crash.
weston_environment
"$no_shm" "$WAYLAND_DISPLAY" &
compositor=$!
groups+=("$compositor")
for _ in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
done
t0=$(now_ms)
launch_bandroll "$work/pic"
wait_exit_ms 3000
report "compositor without wl_shm: exit 1 within 1 s, said" \
    "$([ "$code" = 1 ] && [ "$took" -le 1000 ] && grep -q "offers no shared memory (wl_shm)" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
kill -- "-$compositor" 2>/dev/null
wait "$compositor" 2>/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
