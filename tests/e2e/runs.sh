# Shared by the end-to-end tests (X11 and Wayland): running bandroll, judging what it shows,
# reporting each check.
#
# Sourced after session.sh, with bandroll and frames set to the program and its judge. The
# sourcing script defines shot FILE (a screenshot as raw RGB) and sets screen_width and
# screen_height to its size; the test picture is $work/pic/image.raw.
# shellcheck shell=bash disable=SC2034,SC2154  # variables shared with the sourcing script

# launch_bandroll DIR [ENV ARGUMENT...]: starts it in DIR with env's arguments; sets pid.
launch_bandroll() {
    local dir=$1
    shift
    (cd "$dir" && exec env "$@" "$bandroll") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}

# find_box [CAPTION]: on X11, waits up to 5 s for the start-up box (caption ERROR unless named); sets
# box to xwininfo's account of it.
find_box() {
    box=""
    for _ in $(seq 50); do
        box=$(xwininfo -name "${1:-ERROR}" 2>/dev/null)
        [ -n "$box" ] && break
        sleep 0.1
    done
}

# answer_box [CAPTION]: finds the box as find_box does, then answers it as a user would: the
# pointer over it (without a window manager keys go to the window under it) and Return.
answer_box() {
    find_box "$@"
    [ -n "$box" ] || return
    local centre
    centre=$(awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                  /Width:/ {w = $2} /Height:/ {h = $2} END {print int(x + w / 2), int(y + h / 2)}' \
                 <<<"$box")
    # shellcheck disable=SC2086  # two coordinates
    xdotool mousemove $centre
    sleep 0.2
    xdotool key Return
}

# judge MODE: screenshot now and check it; prints what the checker says. With judge_area set
# to "X Y W H" the frame is looked for there, the rest of the screen black.
judge() {
    shot "$work/shot.rgb"
    # shellcheck disable=SC2086  # four numbers, or none
    "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/pic/image.raw" "$1" \
        ${judge_area:-}
}

offset_of() { sed -n 's/^offset //p' <<<"$1"; }

# judge_untorn MODE: judge MODE, again up to twice 0.1 s apart while no offset is read. Where
# the pixels go through the connection, Xlib cuts a put of the band into requests of 256 KB,
# and a screenshot taken between two of them holds two frames; a wrong picture stays wrong.
judge_untorn() {
    local answer
    for _ in 1 2 3; do
        answer=$(judge "$1")
        [ -n "$(offset_of "$answer")" ] && break
        sleep 0.1
    done
    printf '%s\n' "$answer"
}

# judge_moved FIRST: judges the frame 0.3 s after FIRST (the judge's answer on a frame shown
# before) and prints the answer, judging again up to four times while the band's offset is
# FIRST's. The offset repeats every 247 frames, so a program that draws as fast as it can
# (DirectDraw under Wine has no vertical blank to wait for) shows the same offset 0.3 s later
# once in 247 times; only a band that stays put every time has stopped.
judge_moved() {
    local answer
    for _ in 1 2 3 4 5; do
        sleep 0.3
        answer=$(judge frame)
        [ "$(offset_of "$answer")" != "$(offset_of "$1")" ] && break
    done
    printf '%s\n' "$answer"
}

# check_rolling_and_text FIRST: given the judge's answer on a frame just shown, checks that the
# band rolls on, that SPACE shows the white text and that SPACE again removes it.
check_rolling_and_text() {
    local first=$1 second text plain
    second=$(judge_moved "$first")
    report "band keeps rolling" "$([ -n "$(offset_of "$second")" ] && [ "$(offset_of "$first")" != "$(offset_of "$second")" ] && echo 1)" "$first / $second"

    xdotool key space
    sleep 0.5
    text=$(judge text)
    report "SPACE shows white text top-left" "$([ -n "$(offset_of "$text")" ] && echo 1)" "$text"
    xdotool key space
    sleep 0.3
    plain=$(judge frame)
    report "SPACE again removes it" "$([ -n "$(offset_of "$plain")" ] && echo 1)" "$plain"
}

# report_idle NAME SECONDS: reports whether $pid used at most one clock tick over SECONDS.
report_idle() {
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$2"
    after=$(cpu_ticks "$pid")
    report "$1" "$([ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -le 1 ] && echo 1)" \
        "$((${after:-0} - ${before:-0})) ticks"
}
