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

# judge MODE: screenshot now and check it; prints what the checker says.
judge() {
    shot "$work/shot.rgb"
    "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/pic/image.raw" "$1"
}

offset_of() { sed -n 's/^offset //p' <<<"$1"; }
