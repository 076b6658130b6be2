# Shared by the Windows tests: Windows programs under Wine on a virtual X server, in a Wine
# prefix of the test's own, and the probe that asks Wine's window system what screenshots
# cannot show.
#
# Sourced after session.sh and runs.sh. wine_unusable says why Wine cannot run here (or
# nothing); wine_session starts the X server and Wine; wine_launch runs a program; the rest
# wait for what it shows. The wineserver is ended before session.sh ends the X server.
# shellcheck shell=bash disable=SC2034,SC2154  # variables shared with the sourcing script

# No Mono or Gecko installers, no menu entries, no debug output, and the tests' own settings
# only: a prefix the user named (their own, perhaps) is never used, nor ended at exit, and
# nothing is written into the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
unset WINEPREFIX WINEARCH WINESERVER WINELOADER
export HOME=$work/home
mkdir -p "$HOME"

# wine_unusable: prints why the Windows tests cannot run on this machine, or nothing.
wine_unusable() {
    # Debian's Wine runs 64-bit Windows programs only on an x86-64 host.
    if [ "$(uname -m)" != x86_64 ]; then
        echo "Wine runs x86-64 Windows programs only on an x86-64 host, this is $(uname -m)"
        return
    fi
    local tool
    for tool in wine wineboot wineserver Xvfb xdotool xwd xwininfo /usr/bin/convert; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is missing (scripts/test installs it)"
            return
        fi
    done
}

# wine_skip_unless_usable: exits 77 (skipped) with the reason where Wine cannot run; under CI
# (CI set) that is a failure instead, since there the test must run.
wine_skip_unless_usable() {
    local reason
    reason=$(wine_unusable)
    [ -z "$reason" ] && return 0
    if [ -n "${CI:-}" ]; then
        echo "FAIL cannot run under CI: $reason"
        exit 1
    fi
    echo "skipped: $reason"
    exit 77
}

wine_cleanup() {
    [ -n "${WINEPREFIX:-}" ] && timeout 10 wineserver -k 2>/dev/null
    session_cleanup
}
trap wine_cleanup EXIT

# wine_prefix DIR WIDTHxHEIGHT: makes DIR a Wine prefix whose programs share one virtual desktop
# of that size and draw DirectDraw with GDI (exact pixels, little CPU); exports WINEPREFIX. A
# prefix made before by the same Wine is used again, saving wineboot's time.
wine_prefix() {
    export WINEPREFIX=$1
    local settings='REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Direct3D]
"renderer"="gdi"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"'
    local stamp
    stamp="$(wine --version) $(md5sum <<<"$settings")"
    # A wineserver left on this prefix (by a run that was killed) would serve another display.
    timeout 10 wineserver -k 2>/dev/null
    timeout 30 wineserver -w 2>/dev/null
    if [ "$(cat "$WINEPREFIX/.bandroll-stamp" 2>/dev/null)" != "$stamp" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        printf '%s\n' "$settings" >"$work/settings.reg"
        timeout 120 wineboot -u >"$work/wine.log" 2>&1 &&
            timeout 30 wine regedit /S "$work/settings.reg" >>"$work/wine.log" 2>&1 &&
            echo "$stamp" >"$WINEPREFIX/.bandroll-stamp"
    fi
    if [ "$(cat "$WINEPREFIX/.bandroll-desktop" 2>/dev/null)" != "$2" ]; then
        timeout 30 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$2" /f \
            >>"$work/wine.log" 2>&1 && echo "$2" >"$WINEPREFIX/.bandroll-desktop"
        # The desktop's settings take effect once the wineserver that read them has ended.
        timeout 10 wineserver -k 2>/dev/null
        timeout 30 wineserver -w 2>/dev/null
    fi
    if [ ! -f "$WINEPREFIX/.bandroll-stamp" ] || [ ! -f "$WINEPREFIX/.bandroll-desktop" ]; then
        echo "FAIL the Wine prefix could not be made: $(tail -3 "$work/wine.log" | tr '\n' '|')"
        exit 1
    fi
}

# desktop_size: the Wine desktop's size now, as WIDTHxHEIGHT.
desktop_size() {
    xwininfo -name "Default - Wine desktop" 2>/dev/null |
        awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# wine_session WIDTHxHEIGHT PREFIX_DIR: a virtual X screen and a Wine desktop of that size.
wine_session() {
    start_x "$1"
    wine_prefix "$2" "$1"
}

# wine_launch DIR PROGRAM.exe: runs it under Wine in DIR; sets pid.
wine_launch() {
    local dir=$1 exe=$2
    (cd "$dir" && exec wine "$exe") >"$work/out" 2>"$work/err" &
    pid=$!
    groups+=("$pid")
}

# probe COMMAND TITLE: runs the probe (platform/win32/probe/), whose path is in $probe.
probe() {
    # A console program's lines end in CR LF.
    timeout 10 wine "$probe" "$@" 2>>"$work/probe.err" | tr -d '\r'
}

# wait_frame MODE SECONDS: screenshots until the judge accepts one in MODE or the time is up;
# sets judged to its last answer and took to the milliseconds since t0 (set with now_ms).
wait_frame() {
    local deadline=$(($(now_ms) + $2 * 1000))
    judged=""
    while [ "$(now_ms)" -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || break
        judged=$(judge "$1") && break
        sleep 0.05
    done
    took=$(($(now_ms) - t0))
}

# wait_x_window NAME SECONDS: waits for an X window of that name (Wine gives every top-level
# window one, inside the desktop's); true once it is there.
wait_x_window() {
    local _
    for _ in $(seq $(($2 * 10))); do
        xwininfo -name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# click_ok TITLE: clicks the OK button of the box titled TITLE, as a user would; a box is not
# answered by Return while no window manager gives it the keyboard.
click_ok() {
    local centre
    centre=$(probe ok "$1") || return 1
    # shellcheck disable=SC2086  # two coordinates
    xdotool mousemove $centre click 1
}

# raise TITLE: brings the window titled TITLE back as a user would from a task list: restored
# and in front, and given the X keyboard focus, which Wine leaves where it was when a window
# is brought forward from another program.
raise() {
    probe raise "$1" || return 1
    xdotool windowfocus "$(xdotool search --name "^$1\$" | head -1)"
}
