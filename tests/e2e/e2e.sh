#!/usr/bin/env bash
# End-to-end run of bandroll under a virtual X server: what a user sees, the keys, focus and
# CPU, the start-up failures and every way out.
#
#   e2e.sh BANDROLL E2E_FRAMES E2E_FROZEN_WM
#
# Prints one line per check and a closing "N passed, N failed"; exits 0 only when all passed,
# 77 (skipped) when a tool it needs is missing.
set -u

bandroll=$(realpath "$1")
frames=$(realpath "$2")
frozen_wm=$(realpath "$3")

for tool in Xvfb xdotool xwd xwininfo xdpyinfo xlogo xauth mcookie strace /usr/bin/convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/test installs it)"
        exit 77
    fi
done

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/session.sh"
# shellcheck source=tests/e2e/runs.sh
. "$(dirname "$0")/runs.sh"

# start_bandroll DIR [ENV ARGUMENT...]: launches it; sets window once it shows.
start_bandroll() {
    launch_bandroll "$@"
    wait_window
}

mkdir -p "$work/pic" "$work/empty"
"$frames" picture "$work/pic/image.raw" || exit 1

# ---- 640 x 480: the picture 1:1, keys, focus -----------------------------------------------
start_x 640x480
start_bandroll "$work/pic"
report "window shown" "$([ -n "$window" ] && echo 1)" "$(cat "$work/err")"

first=$(judge frame)
report "frame shows the picture with the band rolled" "$([ -n "$(offset_of "$first")" ] && echo 1)" "$first"
check_rolling_and_text "$first"

# Another client takes the focus: xlogo in the bottom-right corner, outside the band.
focus_elsewhere 40x40+600+440
sleep 0.5
paused=$(judge band)
ticks_before=$(cpu_ticks "$pid")
sleep 2
ticks_after=$(cpu_ticks "$pid")
still=$(judge band)
report "focus lost stops the band" "$([ -n "$(offset_of "$paused")" ] && [ "$(offset_of "$paused")" = "$(offset_of "$still")" ] && echo 1)" "$paused / $still"
report "no CPU while inactive for 2 s" "$([ -n "$ticks_before" ] && [ -n "$ticks_after" ] && [ $((ticks_after - ticks_before)) -le 1 ] && echo 1)" "$((ticks_after - ticks_before)) ticks"
xdotool windowfocus --sync "$window"
sleep 0.3
resumed=$(judge band)
sleep 0.3
later=$(judge band)
report "focus back resumes it" "$([ -n "$(offset_of "$later")" ] && [ "$(offset_of "$resumed")" != "$(offset_of "$later")" ] && echo 1)" "$resumed / $later"
end_elsewhere

xdotool key Escape
wait_exit 5
report "ESC exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"

# ---- signals ---------------------------------------------------------------------------------
# SIGHUP (the terminal closed) is SIGTERM.
for signal in INT TERM HUP; do
    start_bandroll "$work/pic"
    kill -"$signal" "$pid"
    wait_exit 5
    report "SIG$signal exits 0" "$([ "$code" = 0 ] && echo 1)" "exit $code"
done
# Without a window manager SDL gave the window the keyboard with nothing to fall back on: once
# the run is over, a window under the pointer (xev's, as a user's terminal) still gets keys.
xev -geometry 100x100+0+0 -event keyboard >"$work/xev" &
groups+=("$!")
xev_pid=$!
timeout 5 xdotool search --sync --onlyvisible --name "Event Tester" >/dev/null
xdotool mousemove 50 50 key a
sleep 0.3
report "after a run, keys reach the window under the pointer" \
    "$(grep -q "KeyPress event" "$work/xev" && echo 1)" "$(grep -c "KeyPress event" "$work/xev") key presses seen"
kill -- "-$xev_pid" 2>/dev/null

# A stray SIGALRM is nobody's quit: the band rolls on.
start_bandroll "$work/pic"
kill -ALRM "$pid"
sleep 0.3
alarmed=$(judge frame)
kill -TERM "$pid"
wait_exit 5
report "a stray SIGALRM changes nothing; SIGTERM then exits 0" \
    "$([ -n "$(offset_of "$alarmed")" ] && [ "$code" = 0 ] && [ ! -s "$work/err" ] && echo 1)" \
    "$alarmed, exit $code, $(tr '\n' '|' <"$work/err")"

# Closed pipes: standard error's costs only its lines; standard output's is --version's 1.
(cd "$work/pic" && exec "$bandroll" --verbose) >"$work/out" 2> >(exec true) &
pid=$!
groups+=("$pid")
wait_window
piped=$(judge frame)
kill -TERM "$pid"
wait_exit 5
report "standard error a closed pipe: the picture shown, SIGTERM exits 0" \
    "$([ -n "$(offset_of "$piped")" ] && [ "$code" = 0 ] && echo 1)" "$piped, exit $code"
# The reader is gone before the program starts.
{
    sleep 0.2
    (cd "$work/pic" && exec "$bandroll" --version 2>"$work/err")
    echo $? >"$work/code"
} | true
code=$(cat "$work/code")
report "--version into a closed pipe: exit 1, said" \
    "$([ "$code" = 1 ] && grep -q "^bandroll: cannot write to standard output (Broken pipe)$" "$work/err" && echo 1)" \
    "exit $code, $(tr '\n' '|' <"$work/err")"

# A stopped X server: the program cannot answer, and its deadline runs from the first Ctrl+C,
# however many follow; also while it connects at start-up.
start_bandroll "$work/pic"
kill -STOP "$xvfb"
sleep 0.2
t0=$(now_ms)
(for _ in $(seq 10); do kill -INT "$pid" 2>/dev/null || break; sleep 0.5; done) &
groups+=("$!")
wait_exit_ms 6000
report "X server stopped, Ctrl+C every 0.5 s: exit 1 2 s after the first, said" \
    "$([ "$code" = 1 ] && [ "$took" -ge 1800 ] && [ "$took" -le 2600 ] && grep -q "^bandroll: asked to quit, and not ended 2 s later" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
kill -KILL "$pid" 2>/dev/null
launch_bandroll "$work/pic"
sleep 0.3
t0=$(now_ms)
kill -TERM "$pid"
wait_exit_ms 4000
report "X server stopped at start-up, SIGTERM: exit 1 2 s later, said" \
    "$([ "$code" = 1 ] && [ "$took" -le 2600 ] && grep -q "^bandroll: asked to quit" "$work/err" && echo 1)" \
    "exit $code after $took ms, $(tr '\n' '|' <"$work/err")"
kill -KILL "$pid" 2>/dev/null
kill -CONT "$xvfb"

# A missing picture: the box, answered by pointing at it and pressing Return, then exit 1.
start_bandroll "$work/empty"
answer_box ERROR
wait_exit 5
report "missing picture shows the FFX_Init box" "$([ -n "$box" ] && echo 1)"
report "and exits 1 once it is answered" "$([ "$code" = 1 ] && echo 1)" "exit $code"
stop_x

# ---- 1280 x 1024: letterboxed at twice the size, on each renderer ----------------------------
start_x 1280x1024
# Without a GPU the default scales into the window's own shared-memory image; a renderer named
# in SDL_RENDER_DRIVER (here OpenGL, drawn by the CPU) goes through SDL's renderer instead.
for renderer in default opengl; do
    if [ "$renderer" = opengl ]; then
        start_bandroll "$work/pic" SDL_RENDER_DRIVER=opengl
    else
        start_bandroll "$work/pic"
    fi
    big=$(judge frame)
    report "1280x1024 ($renderer renderer): centred, doubled, black bars" "$([ -n "$(offset_of "$big")" ] && echo 1)" "$big"
    kill -TERM "$pid"
    wait_exit 5
done
stop_x

# ---- the X11 present paths: shared images of its own, SDL's window surface without MIT-SHM ---
# Each row: how the X server starts | what the program runs under | the path --verbose names |
# how far the judge lets each channel be off (0 unless said). Every row shows the same frame.
# With the server in an IPC namespace of its own, another client of it holds the first segment
# ids there, the ones a fresh namespace gives the program too: large ones (their memory must
# not be shown) and small ones (a put beyond them must not end the program); shared images all
# the same. Where no descriptor can be handed over either (memfd_create refused, as an old
# kernel does), the images are not shared, and the line says so; nor are the images SDL (its
# software renderer, the 16-bit display's path) and Mesa's software OpenGL (the 30-bit one's)
# would share by segment id.
paths=(
    "start_x 640x480||renderer xshm,"
    "start_x 640x480 24 -extension MIT-SHM||renderer window surface,"
    "start_x 640x480 16||renderer software,|8"
)
if unshare --ipc true 2>/dev/null; then
    paths+=(
        "start_x_apart 1228800|unshare --ipc|renderer xshm,"
        "start_x_apart 4096|unshare --ipc|renderer xshm,"
        "start_x_apart 1228800 16|unshare --ipc|renderer software (unshared),|8"
        "start_x_apart 4096|unshare --ipc env SDL_RENDER_DRIVER=software|renderer software (unshared),"
        "start_x_apart 1228800 30|unshare --ipc|renderer opengl (unshared),|1"
    )
    if command -v strace >/dev/null; then
        paths+=("start_x_apart 0|unshare --ipc strace -D -f -o /dev/null -e trace=memfd_create -e inject=memfd_create:error=ENOSYS|renderer X11 images (unshared),")
    fi
else
    echo "SKIP the X server apart: no IPC namespace of our own (unshare --ipc needs root)"
fi
for row in "${paths[@]}"; do
    IFS='|' read -r setup wrap want slack <<<"$row"
    # shellcheck disable=SC2086  # a command and its arguments
    $setup
    # shellcheck disable=SC2086
    (cd "$work/pic" && exec $wrap "$bandroll" --verbose) >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_window
    seen=$(E2E_CHANNEL_SLACK=${slack:-0} judge_untorn frame)
    kill -TERM "$pid" 2>/dev/null
    wait_exit 5
    report "$setup${wrap:+, the program under $wrap}: the frame through the ${want%,}, the one line, SIGTERM exits 0" \
        "$([ -n "$(offset_of "$seen")" ] && [ "$code" = 0 ] && grep -q "$want" "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] && echo 1)" \
        "$seen, exit $code, $(tr '\n' '|' <"$work/err")"
    stop_x
done

# ---- a window of depth 32 (an ARGB visual) ------------------------------------------------
# Its top byte is alpha, which a compositing manager honours: every pixel must be opaque, on
# shared images and on SDL's window surface alike.
for option in "" "-extension MIT-SHM"; do
    # shellcheck disable=SC2086  # no option, or one of two words
    start_x 640x480 24 $option
    visual=$(xdpyinfo | awk '/visual id:/ {id = $3} /depth: *32 planes/ {print id; exit}')
    start_bandroll "$work/pic" SDL_VIDEO_X11_VISUALID="$visual"
    # Without MIT-SHM the window surface's puts go in pieces (see judge_untorn).
    seen=$(judge_untorn frame)
    xwd -silent -id "$window" >"$work/window.xwd"
    clear=$("$frames" alpha "$work/window.xwd")
    report "640x480${option:+ with $option}, a depth-32 visual: the frame shown, every pixel opaque" \
        "$([ -n "$(offset_of "$seen")" ] && [ "$clear" = 0 ] && echo 1)" \
        "$seen, $clear pixels not opaque, visual $visual"
    kill -TERM "$pid" 2>/dev/null
    wait_exit 5
    stop_x
done

# ---- overlays where System V segments run out ----------------------------------------------
# Two segments allowed (kernel.shmmni=2) in the namespace the server and the program share:
# the flip chain's images would take both, and F3's graph must still be drawn over the frame.
if unshare --ipc true 2>/dev/null; then
    start_x_apart 0
    nsenter --ipc="$x_ipc" sysctl -qw kernel.shmmni=2
    (cd "$work/pic" && exec nsenter --ipc="$x_ipc" "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_window
    xdotool key F3
    sleep 1
    shot "$work/shot.rgb"
    panel=$("$frames" count "$work/shot.rgb" 640 480 8 380 248 92 181818)
    kill -TERM "$pid" 2>/dev/null
    wait_exit 5
    report "two System V segments allowed: F3's graph drawn over the frame, SIGTERM exits 0" \
        "$([ "$panel" -gt 5000 ] && [ "$code" = 0 ] && [ ! -s "$work/err" ] && echo 1)" \
        "$panel panel pixels, exit $code, $(tr '\n' '|' <"$work/err")"
    stop_x
fi

# ---- displays of other depths --------------------------------------------------------------
# Each row: bits per pixel | how far the judge lets each channel be off | what is seen: the
# path --verbose names (the picture shown, then SIGTERM exits 0) or the first line of a refusal
# (the box, exit 1 on SIGTERM). Without a GPU, OpenGL would convert on the CPU at several times
# the cost: SDL's software renderer converts 15 and 16 bits instead; 30 bits only OpenGL draws.
depths=(
    "16|8|renderer software,"
    "15|8|renderer software,"
    "30|1|renderer opengl,"
    "8|0|^bandroll: this display's pixels \\(SDL_PIXELFORMAT_UNKNOWN\\) can be drawn neither"
)
for row in "${depths[@]}"; do
    IFS='|' read -r depth slack seen <<<"$row"
    start_x 640x480 "$depth"
    if [ "${seen#renderer}" != "$seen" ]; then
        (cd "$work/pic" && exec "$bandroll" --verbose) >"$work/out" 2>"$work/err" &
        pid=$!
        groups+=("$pid")
        wait_window
        deep=$(E2E_CHANNEL_SLACK=$slack judge frame)
        kill -TERM "$pid" 2>/dev/null
        wait_exit 5
        report "$depth-bit display: the picture shown through the ${seen%,}, SIGTERM exits 0" \
            "$([ -n "$(offset_of "$deep")" ] && [ "$code" = 0 ] && grep -q "$seen" "$work/err" && echo 1)" \
            "$deep, exit $code, $(tr '\n' '|' <"$work/err")"
    else
        launch_bandroll "$work/pic"
        find_box Error
        # The box in SDL's own colours: its background (#383635) over most of it.
        sleep 0.3
        shot "$work/shot.rgb"
        # shellcheck disable=SC2046  # the box's x, y, width and height
        shade=$("$frames" count "$work/shot.rgb" 640 480 $(awk '/Absolute upper-left X/ {x = $4}
            /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
            END {print x + 0, y + 0, w + 0, h + 0}' <<<"$box") 383635)
        area=$(awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w * h}' <<<"$box")
        kill -TERM "$pid" 2>/dev/null
        wait_exit 5
        report "$depth-bit display: refused in a box in its own colours, said first, exit 1" \
            "$([ -n "$box" ] && [ "$code" = 1 ] && [ $((2 * shade)) -gt "$area" ] && head -1 "$work/err" | grep -Eq "$seen" && echo 1)" \
            "exit $code, $shade of $area box pixels its background, $(tr '\n' '|' <"$work/err")"
    fi
    kill -KILL "$pid" 2>/dev/null
    stop_x
done

# ---- no display -----------------------------------------------------------------------------
if compgen -G "/dev/dri/card*" >/dev/null; then
    echo "SKIP no display: a KMS console could be used here"
else
    (cd "$work/empty" && exec env -u DISPLAY "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
    wait_exit 10
    report "no display fails at window creation, exit 1" \
        "$([ "$code" = 1 ] && grep -q "ERROR: WIN_Init" "$work/err" && echo 1)" \
        "exit $code, $(tr '\n' '|' <"$work/err")"
fi

# ---- headless on the dummy driver -----------------------------------------------------------
(cd "$work/pic" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy "$bandroll") >"$work/out" 2>"$work/err" &
pid=$!
groups+=("$pid")
sleep 1
kill -TERM "$pid"
wait_exit 5
report "SDL_VIDEODRIVER=dummy runs headless" "$([ "$code" = 0 ] && echo 1)" "exit $code"

# ---- display faults and signals at start-up ------------------------------------------------
# Each row: what happens | how it is set off | exit code | what standard error says (an
# extended regular expression; "-" for nothing at all) [| its time in ms, 1000 unless given].
# Each must end in its time; a row's action may name a further check in afterwards.
mkdir -p "$work/pipe"
mkfifo "$work/pipe/image.raw"
faults=(
    "X server killed|kill_server|1|^Display lost: the connection to the X server :[0-9]+ was closed$"
    "connection killed (xdotool windowkill)|kill_connection|1|^Display lost: "
    "window destroyed (xdotool windowclose): as closed|close_window|0|-"
    "DISPLAY names no server|absent_display|1|^No display: cannot open display :77$"
    "WAYLAND_DISPLAY names no compositor|absent_wayland|1|^No display: cannot connect to Wayland display wayland-77: "
    "picture is a pipe with no writer, SIGTERM|pipe_signal TERM|1|^ERROR: FFX_Init"
    "picture is a pipe with no writer, SIGINT|pipe_signal INT|1|^ERROR: FFX_Init"
    "start-up box waiting, SIGTERM|box_signal TERM|1|^ERROR: FFX_Init \\(not answered: quitting as asked\\)$"
    "start-up box waiting, SIGINT|box_signal INT|1|^ERROR: FFX_Init \\(not answered"
    "SIGTERM as the picture is opened, before the first frame|opened_signal|1|^bandroll: asked to quit before the first frame|10000"
    "standard error closed, box waiting, SIGTERM|closed_stderr|1|-"
    "ESC after a storm of 400 keys (F11, F10, F3, SPACE)|key_storm|0|-"
    "a window manager that never shows the window|never_mapped|1|^bandroll: the window manager did not show the window within 10 s: ending now$|12000"
    "X server refuses the connection|refused_display|1|^No display: cannot open display :[0-9]+: Authorization required"
    "too few descriptors allowed (ulimit -n 6)|few_descriptors|1|^bandroll: only 6 open files are allowed \\(ulimit -n\\)"
)
kill_server() {
    start_bandroll "$work/pic"
    t0=$(now_ms)
    kill -KILL "$xvfb"
    wait "$xvfb" 2>/dev/null
}
kill_connection() {
    start_bandroll "$work/pic"
    t0=$(now_ms)
    xdotool windowkill "$window"
}
close_window() {
    start_bandroll "$work/pic"
    t0=$(now_ms)
    xdotool windowclose "$window"
}
absent_display() {
    t0=$(now_ms)
    launch_bandroll "$work/pic" -u WAYLAND_DISPLAY DISPLAY=:77
}
absent_wayland() {
    t0=$(now_ms)
    launch_bandroll "$work/pic" -u DISPLAY WAYLAND_DISPLAY=wayland-77 XDG_RUNTIME_DIR="$work"
}
pipe_signal() {
    start_bandroll "$work/pipe"
    t0=$(now_ms)
    kill -"$1" "$pid"
}
box_signal() {
    launch_bandroll "$work/empty"
    find_box
    t0=$(now_ms)
    kill -"$1" "$pid"
    afterwards=box_gone
}
# The signal comes as the program opens its picture, from strace at that very call: the read
# goes on (a regular file is not interrupted) and the start-up completes but for its first frame.
# Its time counts from the launch, slowed by strace stopping at every call.
opened_signal() {
    t0=$(now_ms)
    (cd "$work/pic" && exec strace -qq -o /dev/null -f -P image.raw -e trace=openat \
        -e inject=openat:signal=TERM "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}
# Standard error closed: its lines must not go into the display connection, which would
# take its descriptor (the missing picture's line here, before the box).
closed_stderr() {
    : >"$work/err"
    (cd "$work/empty" && exec "$bandroll" 2>&-) >"$work/out" &
    pid=$!
    groups+=("$pid")
    find_box
    t0=$(now_ms)
    kill -TERM "$pid"
}
# Without a window manager each F11 costs SDL about 0.1 s: queued together they must not
# hold up the ESC that follows.
key_storm() {
    start_bandroll "$work/pic"
    # shellcheck disable=SC2046  # one key a word
    xdotool key --delay 1 $(printf 'F11 F10 F3 space %.0s' $(seq 100))
    t0=$(now_ms)
    xdotool key Escape
}
# SDL waits for the window to be mapped with no limit of its own: the program does not wait for
# ever, invisible.
never_mapped() {
    "$frozen_wm" >"$work/wm" &
    groups+=("$!")
    for _ in $(seq 50); do
        grep -q managing "$work/wm" && break
        sleep 0.1
    done
    t0=$(now_ms)
    launch_bandroll "$work/pic"
}
# An X server that wants a cookie the program does not have: one line of ours, no raw one.
refused_display() {
    stop_x
    xauth -q -f "$work/cookies" add :0 . "$(mcookie)" 2>/dev/null
    start_x 640x480 24 -auth "$work/cookies"
    t0=$(now_ms)
    launch_bandroll "$work/pic" XAUTHORITY="$work/no-cookies"
    afterwards=first_line_ours
}
first_line_ours() {
    head -1 "$work/err" | grep -q "^No display: "
}
# Only 0, 1 and 2 open, as from a shell: what the test's runner left open would leave the
# dynamic loader no descriptor at all. 6, not fewer: the sanitizers' own checks need a pipe
# (with 4 UndefinedBehaviorSanitizer reports a false fault at exit); any limit below 16 is
# refused the same way.
few_descriptors() {
    t0=$(now_ms)
    (
        cd "$work/pic" || exit
        for fd in $(ls /proc/$BASHPID/fd); do
            [ "$fd" -gt 2 ] && eval "exec $fd>&-"
        done 2>/dev/null
        ulimit -n 6 && exec "$bandroll"
    ) >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}
# SDL shows its box from a process of its own, which must not outlive the program.
box_gone() {
    sleep 0.3
    ! xwininfo -name ERROR >/dev/null 2>&1
}

for row in "${faults[@]}"; do
    IFS='|' read -r what action expected said limit <<<"$row"
    limit=${limit:-1000}
    start_x 640x480
    afterwards=true
    $action
    wait_exit_ms $((limit + 2000))
    if [ "$said" = - ]; then
        told=$([ ! -s "$work/err" ] && echo 1)
    else
        told=$(grep -Eq "$said" "$work/err" && echo 1)
    fi
    after=$($afterwards && echo 1)
    report "$what: exit $expected within $limit ms, as said" \
        "$([ "$code" = "$expected" ] && [ "$took" -le "$limit" ] && [ -n "$told" ] && [ -n "$after" ] && echo 1)" \
        "exit $code after $took ms,$([ -z "$after" ] && echo " not $afterwards,") $(tr '\n' '|' <"$work/err")"
    kill -KILL "$pid" 2>/dev/null
    stop_x
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
