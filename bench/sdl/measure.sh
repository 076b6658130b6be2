#!/usr/bin/env bash
# The running program's figures beside their floors, all in the same run: bandroll against
# xshm_floor (the minimal Xlib + MIT-SHM program: whole image, band only, and --two-pass, the
# floor of bandroll's design) and present_floor (the bare SDL loop) under Xvfb at 640x480, 1280x960, 1920x1080 and 3840x2160, then on a
# nested weston, where bandroll (on its wl_shm path there: no GPU) and wlshm_present (the frame
# path through the wl_shm present alone) run beside wlshm_floor (the minimal wl_shm client) and
# wlshm_floor --two-pass (the floor of bandroll's design: the frame in its own buffer, then
# copied row by row into the wl_shm buffer).
# Rounds are interleaved (each round runs every program once) and medians reported.
#
#   bench/sdl/measure.sh [BUILD_DIR [ROUNDS [x11 | wayland | wlshm]]]
#
# Defaults: build-bench (configured Release if missing), 5 rounds, both display servers;
# wlshm: only the wl_shm programs and bandroll on weston. BASELINE=PATH names another bandroll
# binary (an earlier build, with its libbandroll-nogl.so beside it) that runs as "baseline" in
# the same rounds, on X11 and on weston. X11_SIZES and WAYLAND_SIZES pick the screens (say
# X11_SIZES="640x480 1920x1080"), X11_DEPTH the X screen's depth (24; at 16 the xshm_floor rows
# are left out, as it draws 32-bit images only); WAYLAND_PROGRAMS names the programs run on
# weston (say WAYLAND_PROGRAMS="bandroll baseline wlshm-2pass") and X11_PROGRAMS those on Xvfb
# (say X11_PROGRAMS="bandroll baseline xshm-2pass", for a longer A/B).
#
# CPU is read from /proc/PID/task/*/schedstat (nanoseconds on a CPU) of the program and of the
# display server; frames are counted from the band's roll, which every program advances one
# row per frame, in screenshots taken just outside the CPU window. First frames are timed by
# polling one screen pixel; peak memory is VmHWM. Prints a table per screen and one line per
# goal; exits 77 when Xvfb or the screenshot tools are missing.
set -u
cd "$(dirname "$0")/../.." || exit 1
build=${1:-build-bench}
rounds=${2:-5}
only=${3:-}
warm_s=1
window_s=2
pacing_s=10
band_period=247

for tool in Xvfb xwd /usr/bin/convert strace; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/deps.sh lists it)"
        exit 77
    fi
done
if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
cmake --build "$build" -j6 --target bandroll present_floor xshm_floor first_frame e2e_frames \
    effect_bench wlshm_present >/dev/null || exit 1
# The floor needs wayland-protocols; without it the pair is left out.
cmake --build "$build" -j6 --target wlshm_floor >/dev/null 2>&1
bandroll=$(realpath "$build/bandroll")
floor=$(realpath "$build/bench/sdl/present_floor")
xshm=$(realpath "$build/bench/sdl/xshm_floor")
first_frame=$(realpath "$build/bench/sdl/first_frame")
frames=$(realpath "$build/tests/e2e/e2e_frames")
effect_bench=$(realpath "$build/bench/effect/effect_bench")
wlshm_present=$(realpath "$build/bench/sdl/wlshm_present")
wlshm_floor=$(realpath "$build/bench/sdl/wlshm_floor" 2>/dev/null)

# shellcheck source=tests/e2e/session.sh
. tests/e2e/session.sh
have_weston=0
if [ -f tests/e2e/weston.sh ]; then
    # shellcheck source=tests/e2e/weston.sh
    . tests/e2e/weston.sh
    [ -z "$(weston_missing)" ] && command -v weston-screenshooter >/dev/null && have_weston=1
fi
mkdir -p "$work/pic"
"$frames" picture "$work/pic/image.raw" || exit 1

calc() { awk "BEGIN {print $1}"; }
median() { sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "nan"}'; }
now_s() { date +%s.%N; }

cpu_ns() {  # cpu_ns PID...: nanoseconds on a CPU of every thread of the processes so far
    local pid sum=0 ns
    for pid in "$@"; do
        for ns in $(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{print $1}'); do
            sum=$((sum + ns))
        done
    done
    echo "$sum"
}

hwm_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# The band's roll on the screen now. Under weston, the X server it draws its one output on
# shows the same pixels (weston-screenshooter gave black frames with the pixman renderer).
offset_now() {
    if [ "$server_kind" = wayland ]; then
        DISPLAY=$weston_x shot "$work/shot.rgb"
    else
        shot "$work/shot.rgb"
    fi
    # At 16 bits the screenshot's channels are a few steps off the picture's.
    E2E_CHANNEL_SLACK=$([ "${X11_DEPTH:-24}" = 24 ] && echo 0 || echo 8) \
        "$frames" check "$work/shot.rgb" "$screen_width" "$screen_height" "$work/pic/image.raw" band |
        sed -n 's/^offset //p'
}

# launch NAME: starts that program in the picture's directory; sets pid (the program's own).
launch() {
    local command
    case $1 in
        bandroll) command=("$bandroll") ;;
        bandroll-*) command=(env SDL_RENDER_DRIVER="${1#bandroll-}" "$bandroll") ;;
        baseline) command=("$BASELINE") ;;
        xshm) command=("$xshm") ;;
        xshm-band) command=("$xshm" --band) ;;
        xshm-2pass) command=("$xshm" --two-pass) ;;
        floor) command=("$floor") ;;
        floor-*) command=(env SDL_RENDER_DRIVER="${1#floor-}" "$floor") ;;
        wlshm) command=("$wlshm_present") ;;
        wlshm-libdecor) command=(env SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=1 "$wlshm_present") ;;
        wlshm-floor) command=("$wlshm_floor") ;;
        wlshm-2pass) command=("$wlshm_floor" --two-pass) ;;
    esac
    (cd "$work/pic" && exec "${wrap[@]}" "${command[@]}") >"$work/out" 2>&1 &
    pid=$!
    groups+=("$pid")
}

# round NAME: one run; appends "fps client_ms server_ms hwm_kb" per frame to $work/NAME.
round() {
    local name=$1 o1 o2 ta tb c1 c2 s1 s2 t1 t2 hwm
    launch "$name"
    sleep "$warm_s"
    ta=$(now_s)
    o1=$(offset_now)
    # A loaded machine may take longer to show a renderer's first frame.
    if [ -z "$o1" ]; then
        sleep "$warm_s"
        ta=$(now_s)
        o1=$(offset_now)
    fi
    t1=$(now_s)
    c1=$(cpu_ns "$pid")
    # shellcheck disable=SC2086  # one or more server processes
    s1=$(cpu_ns $server)
    sleep "$window_s"
    c2=$(cpu_ns "$pid")
    # shellcheck disable=SC2086
    s2=$(cpu_ns $server)
    t2=$(now_s)
    tb=$(now_s)
    o2=$(offset_now)
    hwm=$(hwm_kb "$pid")
    kill -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ -z "$o1" ] || [ -z "$o2" ]; then
        echo "  ($name: the band could not be read from the screen: [$o1] [$o2])" >&2
        return
    fi
    # Whole roll cycles cannot be told apart: the window stays well under 247 frames.
    local shown=$(((o2 - o1 + band_period) % band_period))
    local fps
    fps=$(calc "$shown / ($tb - $ta)")
    calc "$fps, 1e-6 * ($c2 - $c1) / ($fps * ($t2 - $t1)), 1e-6 * ($s2 - $s1) / ($fps * ($t2 - $t1)), $hwm" |
        tr -d , >>"$work/$name"
}

# column NAME N: the median of field N of NAME's rounds.
column() { awk -v n="$2" '{print $n}' "$work/$1" | median; }

table() {  # table NAME...: one line per program
    local name
    printf '  %-20s %7s %12s %12s %12s %9s %8s\n' program fps "client ms" "server ms" \
        "total ms" "client %" "VmHWM MB"
    for name in "$@"; do
        [ -s "$work/$name" ] || continue
        local fps client server
        fps=$(column "$name" 1)
        client=$(column "$name" 2)
        server=$(column "$name" 3)
        printf '  %-20s %7.1f %12.3f %12.3f %12.3f %8.1f%% %8.1f\n' "$name" "$fps" "$client" \
            "$server" "$(calc "$client + $server")" "$(calc "$client * $fps / 10")" \
            "$(calc "$(column "$name" 4) / 1024")"
    done
}

total() { calc "$(column "$1" 2) + $(column "$1" 3)"; }

# ratio A B: the median over the rounds of A's total over B's in the same round; steadier than
# the ratio of the medians where the machine's load drifts between rounds.
ratio() {
    paste -d' ' "$work/$1" "$work/$2" | awk '{print ($2 + $3) / ($6 + $7)}' | median
}

# pacing NAME [wayland]: the flip intervals over $pacing_s s, from when each pacer sleep ends
# (just before the frame is sent): strace stamps a call's entry, its end adds the time it took.
# On Wayland, where the compositor's frame callbacks pace the frames, from each commit's
# sendmsg instead. Traced from its start, so that only those calls stop it (seccomp); the
# warm-up is left out.
pacing() {
    local call=clock_nanosleep match=TIMER_ABSTIME
    if [ "${2:-}" = wayland ]; then
        call=sendmsg
        match=sendmsg
    fi
    wrap=(strace -qq --seccomp-bpf -e trace=$call -e signal=none -ttt -T -o "$work/pacing")
    launch "$1"
    wrap=()
    sleep "$((warm_s + pacing_s))"
    kill -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    grep "$match" "$work/pacing" | grep -v unfinished |
        awk '{d = $NF; gsub(/[<>]/, "", d); printf "%.6f\n", $1 + d}' |
        awk -v warm="$warm_s" 'NR == 1 {start = $1} $1 - start >= warm' |
        awk 'NR > 1 {print 1000 * ($1 - last)} {last = $1}' | sort -g |
        awk '{v[NR] = $1} END {
            p99 = v[int(0.99 * NR + 0.999)]
            printf "%d, median %.2f ms, 99th percentile %.2f ms (period %+.2f), max %.2f ms", NR, v[int((NR + 1) / 2)], p99, p99 - 1000 / 60, v[NR]
        }'
}

declare -A goals
wrap=()

# ---- X11: CPU per frame, peak memory ----------------------------------------------------------
server_kind=x11
x11_programs=(bandroll xshm xshm-band floor-software)
[ "${X11_DEPTH:-24}" = 24 ] || x11_programs=(bandroll floor-software)
[ -n "${BASELINE:-}" ] && x11_programs+=(baseline)
[ -n "${X11_PROGRAMS:-}" ] && read -r -a x11_programs <<<"$X11_PROGRAMS"
read -r -a x11_sizes <<<"${X11_SIZES:-640x480 1280x960 1920x1080 3840x2160}"
[ "$only" = wayland ] || [ "$only" = wlshm ] && x11_sizes=()
for size in "${x11_sizes[@]}"; do
    start_x "$size" "${X11_DEPTH:-24}"
    server=$xvfb
    rm -f "$work"/bandroll "$work"/baseline "$work"/xshm* "$work"/floor*
    # The floor of bandroll's own design runs too: its two passes, nothing around them.
    programs=("${x11_programs[@]}")
    [ "${X11_DEPTH:-24}" = 24 ] && [ -z "${X11_PROGRAMS:-}" ] && programs+=(xshm-2pass)
    for _ in $(seq "$rounds"); do
        for name in "${programs[@]}"; do
            round "$name"
        done
    done
    echo "== Xvfb $size at depth ${X11_DEPTH:-24}: per frame, medians of $rounds interleaved rounds =="
    table "${programs[@]}"
    if [ "$size" != 1280x960 ] && [ -s "$work/xshm" ]; then
        goals[2-$size]=$(printf 'goal 2, %s: bandroll %.3f ms/frame (client + X server) against xshm_floor %.3f: %.2fx (goal 1.25x at most at 640x480), against xshm_floor --band %.3f: %.2fx (goal 1.10x at most above); VmHWM %.1f MB, xshm_floor --band %.1f MB (goal 30 MB at most at 3840x2160)' \
            "$size" "$(total bandroll)" "$(total xshm)" "$(calc "$(total bandroll) / $(total xshm)")" \
            "$(total xshm-band)" "$(calc "$(total bandroll) / $(total xshm-band)")" \
            "$(calc "$(column bandroll 4) / 1024")" "$(calc "$(column xshm-band 4) / 1024")")
    fi
    if [ -s "$work/xshm-2pass" ] && [ -s "$work/xshm" ]; then
        goals[2-$size]+=$(printf '; round by round %.2fx xshm_floor, the floor of the design %.2fx xshm_floor' \
            "$(ratio bandroll xshm)" "$(ratio xshm-2pass xshm)")
    fi
    if [ -s "$work/xshm-2pass" ] && [ -s "$work/bandroll" ]; then
        goals[12-$size]=$(printf 'goal 12, %s: the floor of the design (xshm_floor --two-pass: the frame made in its own buffer, copied row by row into the back buffer, only the band sent) %.3f ms/frame (client + X server); bandroll %.3f, %.2fx it round by round (goal 1.10x at most at 640x480)' \
            "$size" "$(total xshm-2pass)" "$(total bandroll)" "$(ratio bandroll xshm-2pass)")
        [ -s "$work/baseline" ] && goals[12-$size]+=$(printf '; baseline %.3f, %.2fx it; bandroll %.2fx baseline round by round' \
            "$(total baseline)" "$(ratio baseline xshm-2pass)" "$(ratio bandroll baseline)")
    fi
    if [ -s "$work/baseline" ] && [ -s "$work/xshm" ]; then
        goals[2-$size]+=$(printf '; baseline %.3f ms/frame (%.2fx xshm_floor, %.2fx xshm_floor --band), VmHWM %.1f MB; bandroll %.2fx baseline round by round' \
            "$(total baseline)" "$(calc "$(total baseline) / $(total xshm)")" \
            "$(calc "$(total baseline) / $(total xshm-band)")" "$(calc "$(column baseline 4) / 1024")" \
            "$(ratio bandroll baseline)")
    elif [ -s "$work/baseline" ] && [ -s "$work/floor-software" ]; then
        goals[2-$size]=$(printf 'depth %s, %s: bandroll %.3f ms/frame (client + X server), baseline %.3f: %.2fx round by round; SDL'"'"'s software renderer alone (present_floor) %.3f' \
            "${X11_DEPTH:-24}" "$size" "$(total bandroll)" "$(total baseline)" \
            "$(ratio bandroll baseline)" "$(total floor-software)")
    fi
    if [ "$size" = 640x480 ] && [ -s "$work/xshm" ]; then
        goals[3]=$(printf 'goal 3, 640x480: bandroll VmHWM %.1f MB, xshm_floor %.1f MB, present_floor %.1f MB (goal 25 MB at most)' \
            "$(calc "$(column bandroll 4) / 1024")" "$(calc "$(column xshm 4) / 1024")" \
            "$(calc "$(column floor-software 4) / 1024")")
        # First frames: the picture's pixel (20, 20), outside the band, where it lands.
        rm -f "$work"/first-*
        for _ in $(seq "$rounds"); do
            for name in bandroll xshm; do
                case $name in
                    bandroll) command=("$bandroll") ;;
                    xshm) command=("$xshm") ;;
                esac
                (cd "$work/pic" && "$first_frame" 20 20 141440 "${command[@]}") 2>/dev/null |
                    sed -n 's/^first_frame_ms //p' >>"$work/first-$name"
            done
        done
        ff_b=$(median <"$work/first-bandroll")
        ff_x=$(median <"$work/first-xshm")
        goals[4]=$(printf 'goal 4, 640x480: first frame bandroll %.1f ms, xshm_floor %.1f ms: %+.1f ms (goal +40 ms at most; medians of %d)' \
            "$ff_b" "$ff_x" "$(calc "$ff_b - $ff_x")" "$rounds")
        # Not in a command substitution: a subshell would run the session's clean-up.
        pacing bandroll >"$work/pacing-bandroll"
        pacing xshm >"$work/pacing-xshm"
        goals[5]="goal 5, 640x480, flip intervals over $pacing_s s: $(cat "$work/pacing-bandroll") (goal: 99th percentile within 1 ms of the period); xshm_floor's: $(cat "$work/pacing-xshm")"
        if [ -n "${BASELINE:-}" ]; then
            pacing baseline >"$work/pacing-baseline"
            goals[5]+="; baseline's: $(cat "$work/pacing-baseline")"
        fi
    fi
    stop_x
done

# ---- Wayland: the nested weston, its CPU counted as the server's -----------------------------
if [ "$only" = x11 ]; then
    :
elif [ "$have_weston" = 1 ]; then
    server_kind=wayland
    wl_programs=(bandroll bandroll-opengles2 floor)
    [ "$only" = wlshm ] && wl_programs=(bandroll)
    [ -x "$wlshm_floor" ] && wl_programs+=(wlshm wlshm-libdecor wlshm-floor wlshm-2pass)
    [ -n "${BASELINE:-}" ] && wl_programs+=(baseline)
    [ -n "${WAYLAND_PROGRAMS:-}" ] && read -r -a wl_programs <<<"$WAYLAND_PROGRAMS"
    read -r -a wl_sizes <<<"${WAYLAND_SIZES:-640x480 1280x960}"
    for size in "${wl_sizes[@]}"; do
        start_weston --width="${size%x*}" --height="${size#*x}" || continue
        server="$weston $xvfb"  # the compositor and the X server it draws its output on
        rm -f "$work"/bandroll* "$work"/floor* "$work"/wlshm* "$work"/baseline
        for _ in $(seq "$rounds"); do
            for name in "${wl_programs[@]}"; do
                round "$name"
            done
        done
        echo "== weston $size (pixman, nested on Xvfb): per frame, medians of $rounds interleaved rounds =="
        table "${wl_programs[@]}"
        if [ -s "$work/floor" ]; then
            (cd "$work/pic" && timeout 5 "$floor" | head -1 | sed 's/^/  present_floor chose: /')
            goals[6-$size]=$(printf 'goal 6, weston %s: bandroll %.3f ms/frame (client + compositor) against the bare SDL loop %.3f: %.2fx (issue goal 1.2x at most)' \
                "$size" "$(total bandroll)" "$(total floor)" "$(calc "$(total bandroll) / $(total floor)")")
        fi
        if [ -s "$work/bandroll" ] && [ -s "$work/wlshm-floor" ]; then
            goals[8-$size]=$(printf 'goal 8, weston %s: bandroll %.3f ms/frame (client + compositor) against wlshm_floor %.3f: %.2fx (goal 1.3x at most); VmHWM %.1f MB, floor %.1f MB (goal 25 MB at most)' \
                "$size" "$(total bandroll)" "$(total wlshm-floor)" "$(calc "$(total bandroll) / $(total wlshm-floor)")" \
                "$(calc "$(column bandroll 4) / 1024")" "$(calc "$(column wlshm-floor 4) / 1024")")
        fi
        if [ -s "$work/bandroll" ] && [ -s "$work/wlshm-2pass" ]; then
            goals[11-$size]=$(printf 'goal 11, weston %s: the floor of the design (wlshm_floor --two-pass) %.3f ms/frame (client + compositor)' \
                "$size" "$(total wlshm-2pass)")
            if [ -s "$work/wlshm-floor" ]; then
                goals[11-$size]+=$(printf ', %.2fx wlshm_floor round by round' "$(ratio wlshm-2pass wlshm-floor)")
            fi
            goals[11-$size]+=$(printf '; bandroll %.2fx it round by round (goal 1.10x at most at 640x480)' \
                "$(ratio bandroll wlshm-2pass)")
            if [ -s "$work/baseline" ]; then
                goals[11-$size]+=$(printf '; baseline %.2fx it' "$(ratio baseline wlshm-2pass)")
            fi
        fi
        if [ -s "$work/baseline" ] && [ -s "$work/bandroll" ]; then
            goals[10-$size]=$(printf 'weston %s: bandroll %.3f ms/frame (client + compositor), baseline %.3f: %.3fx; VmHWM %.1f MB, baseline %.1f MB' \
                "$size" "$(total bandroll)" "$(total baseline)" "$(calc "$(total bandroll) / $(total baseline)")" \
                "$(calc "$(column bandroll 4) / 1024")" "$(calc "$(column baseline 4) / 1024")")
        fi
        if [ "$size" = 640x480 ] && [ -x "$wlshm_floor" ]; then
            pacing bandroll wayland >"$work/pacing-bandroll"
            pacing wlshm-floor wayland >"$work/pacing-floor"
            goals[9]="goal 9, weston 640x480, commit intervals over $pacing_s s: bandroll $(cat "$work/pacing-bandroll"); wlshm_floor $(cat "$work/pacing-floor")"
        fi
        if [ -s "$work/wlshm" ] && [ -s "$work/wlshm-floor" ]; then
            goals[7-$size]=$(printf 'goal 7, weston %s: wlshm_present %.3f ms/frame (client + compositor) against wlshm_floor %.3f: %.2fx (goal 1.3x at most); VmHWM %.1f MB, floor %.1f MB (goal 25 MB at most)' \
                "$size" "$(total wlshm)" "$(total wlshm-floor)" "$(calc "$(total wlshm) / $(total wlshm-floor)")" \
                "$(calc "$(column wlshm 4) / 1024")" "$(calc "$(column wlshm-floor 4) / 1024")")
        fi
        stop_weston
    done
else
    goals[6]="goal 6: skipped, weston or weston-screenshooter is missing"
fi

# ---- The effect alone, in a hot loop ---------------------------------------------------------
[ "$only" != wlshm ] && goals[1]=$(cd "$work" && "$effect_bench" --benchmark_filter='BM_Update' \
    --benchmark_repetitions=5 2>/dev/null | awk '/^  BM_Update / {printf "goal 1: FFX_Update %s %s against one frame memcpy %s %s: %s (goal 1.10x at most)", $2, $3, $5, $6, $8}')

echo "== goals =="
for key in 1 2-640x480 2-1280x960 2-1920x1080 2-3840x2160 3 4 5 6 6-640x480 6-1280x960 6-1920x1080 \
    7-640x480 7-1280x960 7-1920x1080 8-640x480 8-1280x960 8-1920x1080 9 10-640x480 10-1280x960 \
    10-1920x1080 11-640x480 11-1280x960 11-1920x1080 12-640x480 12-1280x960 12-1920x1080 \
    12-3840x2160; do
    [ -n "${goals[$key]:-}" ] && echo "${goals[$key]}"
done
exit 0
