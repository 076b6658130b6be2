#!/usr/bin/env bash
# The X11 room's shared images on Xvfb: each way of sharing shows our pattern, and where the
# server runs in an IPC namespace of its own, with another client's segments lying under the
# ids ours get, nothing of theirs is shown and no X error ends the rig.
#
#   images.sh X11_IMAGES_RIG E2E_FRAMES
#
# Prints one line per check and a closing "N passed, N failed"; exits 77 (skipped) without
# Xvfb, or where a new IPC namespace cannot be had (not root).
set -u

rig=$(realpath "$1")
frames=$(realpath "$2")

if ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is missing (scripts/test installs it)"
    exit 77
fi
if ! unshare --ipc true 2>/dev/null; then
    echo "skipped: no IPC namespace of our own (unshare --ipc needs root)"
    exit 77
fi

# shellcheck source=tests/e2e/session.sh
. "$(dirname "$0")/../e2e/session.sh"

# Each row: where the server is (the rig apart too, in a fresh namespace) | the rig's option |
# how it must share.
rows=(
    "here||descriptor"
    "here|--segments|segment id"
    "apart, no segments||descriptor"
    "apart, no segments|--segments|none"
    "apart 1228800||descriptor"
    "apart 1228800|--segments|none"
    "apart 4096|--segments|none"
)
for row in "${rows[@]}"; do
    IFS='|' read -r where option want <<<"$row"
    apart=(unshare --ipc)
    case $where in
        here)
            apart=()
            start_x 640x480
            ;;
        "apart, no segments") start_x_apart 0 ;;
        *) start_x_apart "${where#apart }" ;;
    esac
    # shellcheck disable=SC2086  # no option, or one
    out=$("${apart[@]}" "$rig" $option 2>&1)
    code=$?
    report "server $where${option:+, $option}: shares by $want, shows our pattern" \
        "$([ "$code" = 0 ] && grep -qx "sharing $want" <<<"$out" && grep -qx shown <<<"$out" && echo 1)" \
        "exit $code, $(tr '\n' '|' <<<"$out")"
    stop_x
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
