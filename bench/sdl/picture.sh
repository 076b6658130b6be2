#!/usr/bin/env bash
# The user's own picture, measured under Xvfb at 640x480, in interleaved rounds: the time from
# start to the first frame of `bandroll photo.jpg` (a 4000 x 3000 JPEG) beside the same for an
# image.raw run, and ImageMagick's README line making that image.raw from the photo; then the
# peak memory (VmHWM) of both runs.
#
#   bench/sdl/picture.sh [BUILD_DIR [ROUNDS]]
#
# Defaults: build-bench (configured Release if missing), 7 rounds. The picture's cost is the
# photo's first frame less the raw one's; the goals: under half of ImageMagick's time, and
# under 64 MB of peak memory above the raw run. Exits 77 when Xvfb or ImageMagick is missing.
set -u
cd "$(dirname "$0")/../.." || exit 1
build=${1:-build-bench}
rounds=${2:-7}

for tool in Xvfb /usr/bin/convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/deps.sh lists it)"
        exit 77
    fi
done
if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
cmake --build "$build" -j6 --target bandroll first_frame >/dev/null || exit 1
bandroll=$(realpath "$build/bandroll")
first_frame=$(realpath "$build/bench/sdl/first_frame")

# shellcheck source=tests/e2e/session.sh
. tests/e2e/session.sh
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/raw" "$work/photo"

# A camera-sized photo: detail everywhere (a plasma), a flat white corner whose first pixels
# tell when the first frame is on the screen.
/usr/bin/convert -size 4000x3000 plasma:fractal -seed 7 \
    -fill white -draw 'rectangle 0,0 999,749' -quality 90 "$work/photo/photo.jpg"
convert_line=(/usr/bin/convert photo.jpg -resize 640x480 -background black -gravity center
    -extent 640x480 rgb:"$work/raw/image.raw")
(cd "$work/photo" && "${convert_line[@]}")
echo "photo.jpg: 4000x3000, $(($(stat -c %s "$work/photo/photo.jpg") / 1024)) KB"

calc() { awk "BEGIN {print $1}"; }
median() { sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "nan"}'; }
now_ms() { date +%s.%N | awk '{printf "%.1f", $1 * 1000}'; }

start_x 640x480
: >"$work/first-raw"
: >"$work/first-photo"
: >"$work/convert"
for _ in $(seq "$rounds"); do
    (cd "$work/raw" && "$first_frame" 20 20 FFFFFF "$bandroll") 2>/dev/null |
        sed -n 's/^first_frame_ms //p' >>"$work/first-raw"
    (cd "$work/photo" && "$first_frame" 20 20 FFFFFF "$bandroll" photo.jpg) 2>/dev/null |
        sed -n 's/^first_frame_ms //p' >>"$work/first-photo"
    t0=$(now_ms)
    (cd "$work/photo" && "${convert_line[@]}")
    t1=$(now_ms)
    calc "$t1 - $t0" >>"$work/convert"
done
raw_ms=$(median <"$work/first-raw")
photo_ms=$(median <"$work/first-photo")
convert_ms=$(median <"$work/convert")
picture_ms=$(calc "$photo_ms - $raw_ms")

# Peak memory: each run left a second on its first frame, then ended.
hwm_of() {  # hwm_of DIR ARG...: VmHWM in MB of bandroll started in DIR
    (cd "$1" && exec "$bandroll" "${@:2}") >/dev/null 2>&1 &
    local pid=$! kb
    sleep 1.5
    kb=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    calc "${kb:-0} / 1024"
}
raw_mb=$(hwm_of "$work/raw")
photo_mb=$(hwm_of "$work/photo" photo.jpg)
stop_x

printf '%-34s %10s\n' "median of $rounds rounds" "ms"
printf '%-34s %10.1f\n' "bandroll, image.raw: first frame" "$raw_ms" \
    "bandroll photo.jpg: first frame" "$photo_ms" \
    "  of it, decoding and fitting" "$picture_ms" \
    "convert (the README's line)" "$convert_ms"
printf 'goal: decode and fit %.1f ms, %.2fx ImageMagick'"'"'s %.1f ms (under 0.5x)\n' \
    "$picture_ms" "$(calc "$picture_ms / $convert_ms")" "$convert_ms"
printf 'goal: VmHWM %.1f MB on photo.jpg, %.1f MB on image.raw: %.1f MB above (under 64 MB)\n' \
    "$photo_mb" "$raw_mb" "$(calc "$photo_mb - $raw_mb")"
