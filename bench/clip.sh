#!/usr/bin/env bash
# Times `kestrel-cli clip` of 30 s (15 s before and after the moment where two 1-minute 1080p
# recordings meet) against a plain copy of the same bytes with the flush the clip does
# (cat CLIP > OUT; sync OUT) and against FFmpeg cutting the same span with stream copy
# (ffmpeg -ss 45 -f concat -i LIST -t 30 -c copy, its output flushed too), in one run, all
# files on one disk, the inputs in the page cache.
# Builds nothing: give the build directory (default: build).
#
# Usage: bench/clip.sh [BUILD_DIR] [RUNS] [WORK_DIR]
#   WORK_DIR (default bench/results/clip) keeps the generated recordings between runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
work=${3:-$here/results/clip}
cli=$build/bin/kestrel-cli
mkrec=$build/bin/kestrel-mkrec
for exe in "$cli" "$mkrec"; do
    if [ ! -x "$exe" ]; then
        echo "clip.sh: $exe is missing; build the project first" >&2
        exit 1
    fi
done
command -v ffmpeg >/dev/null || { echo "clip.sh: ffmpeg is missing" >&2; exit 1; }
mkdir -p "$work/source" "$work/out"
cd "$work"

# Two consecutive minutes of a drive at a dashcam's bit rate (about 12 Mbit/s), with sound.
for i in 0 1; do
    name=$(printf 'source/240501_10%02d00_A.MOV' "$i")
    if [ ! -f "$name" ]; then
        echo "making $name (a few minutes) ..."
        "$mkrec" movie "$name" --seconds 60 --size 1920x1080 --dense \
            --start "$(printf '2024-05-01 10:%02d:00' "$i")" >/dev/null
    fi
done
printf "file '%s'\nfile '%s'\n" "$PWD/source/240501_100000_A.MOV" \
    "$PWD/source/240501_100100_A.MOV" >concat.txt
cat source/*.MOV >/dev/null # warm the page cache
at="2024-05-01 10:01:00"

now() { date +%s.%N; }
# Runs the command once after the previous outputs are gone and written back, and prints
# its time in seconds.
timed() {
    rm -rf out/* out.cat out.ffmpeg.MOV
    sync
    local start end
    start=$(now)
    "$@"
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
run_clip() { "$cli" clip source --at "$at" --before 15 --after 15 -o out >/dev/null 2>&1; }
run_cat() { cat reference.MOV >out.cat && sync out.cat; }
run_ffmpeg() {
    ffmpeg -v error -ss 45 -f concat -safe 0 -i concat.txt -t 30 -c copy -y out.ffmpeg.MOV &&
        sync out.ffmpeg.MOV
}

# The clip once, kept as the bytes the copy copies.
rm -rf out/* out.cat out.ffmpeg.MOV
if ! "$cli" clip source --at "$at" --before 15 --after 15 -o out >clip.log 2>&1; then
    cat clip.log >&2
    exit 1
fi
clip=$(ls out/*.MOV)
cp "$clip" reference.MOV
bytes=$(stat -c %s reference.MOV)
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$clip")
echo "clip: $(basename "$clip"), $((bytes / 1048576)) MiB, $frames pictures, in $PWD"
cat reference.MOV >/dev/null

best() { printf '%s\n' "$@" | sort -g | head -1; }
clips=() cats=() ffmpegs=()
for ((r = 1; r <= runs; r++)); do
    clips+=("$(timed run_clip)")
    cats+=("$(timed run_cat)")
    ffmpegs+=("$(timed run_ffmpeg)")
done
rm -rf out/* out.cat out.ffmpeg.MOV

k=$(best "${clips[@]}")
c=$(best "${cats[@]}")
f=$(best "${ffmpegs[@]}")
echo "best of $runs runs (seconds):"
printf '  kestrel-cli clip                %.3f\n' "$k"
printf '  cat CLIP > OUT; sync OUT        %.3f\n' "$c"
printf '  ffmpeg -ss -t -c copy; sync     %.3f\n' "$f"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "clip / (cat + sync) = $(ratio "$k" "$c") (goal: at most 1)"
echo "clip / ffmpeg       = $(ratio "$k" "$f")"
