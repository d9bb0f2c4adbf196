#!/usr/bin/env bash
# The viewer and the command line on a folder of 3,000 one-minute recordings, each figure
# against the same on a folder of 6 in the same run: start to the list filled, to the window
# shown, to the first picture and to the route taken (viewer_big_card, on a virtual X server),
# and `kestrel-cli list`, `csv` and `track` against track_baseline, a plain program that walks
# each file's top-level boxes and reads its "udat" box. The recordings are hard links to three
# generated ones under recorder names a minute apart.
# Builds nothing: give the build directory (default: build).
#
# Usage: bench/big-card.sh [BUILD_DIR] [COUNT] [RUNS]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
count=${2:-3000}
runs=${3:-3}
for exe in kestrel-cli kestrel-mkrec viewer_big_card track_baseline; do
    if [ ! -x "$build/bin/$exe" ]; then
        echo "big-card.sh: $build/bin/$exe is missing; build the project first" >&2
        exit 1
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-big-card.XXXXXX")
trap 'rm -rf "$work"' EXIT

for i in 0 1 2; do
    "$build/bin/kestrel-mkrec" movie "$work/seed$i.MOV" --seconds 60 --size 160x90 >/dev/null
done
make_folder() { # FOLDER COUNT
    mkdir -p "$1"
    for ((i = 0; i < $2; i++)); do
        printf -v name '2406%02d_%02d%02d00_A.MOV' $((1 + i / 1440)) $((i / 60 % 24)) $((i % 60))
        ln "$work/seed$((i % 3)).MOV" "$1/$name"
    done
}
make_folder "$work/small" 6
make_folder "$work/big" "$count"

ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The viewer: RUNS starts on each folder, the median of each phase.
viewer() { # FOLDER ROWS
    local out="$work/viewer-$2"
    : > "$out"
    for ((r = 0; r < runs; r++)); do
        mkdir -p "$work/cwd"
        (cd "$work/cwd" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TZ=${TZ:-Asia/Tokyo} \
            KESTREL_TILE_URL='http://127.0.0.1:9/{z}/{x}/{y}.png' \
            xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" "$build/bin/viewer_big_card" "$1" "$2" \
            2>/dev/null | sed -n 's/^result //p' >> "$out")
        rm -rf "$work/cwd"
    done
    for col in 1 2 3 4; do cut -d' ' -f$col "$out" | median; done | tr '\n' ' '
}
read -r s_list s_shown s_pic s_route <<< "$(viewer "$work/small" 6)"
read -r b_list b_shown b_pic b_route <<< "$(viewer "$work/big" "$count")"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "viewer, ms from start (6 recordings -> $count, ratio; median of $runs):"
echo "  list filled:   $s_list -> $b_list ($(ratio "$b_list" "$s_list")x)"
echo "  window shown:  $s_shown -> $b_shown ($(ratio "$b_shown" "$s_shown")x; goal <= 1.5x)"
echo "  first picture: $s_pic -> $b_pic ($(ratio "$b_pic" "$s_pic")x)"
echo "  route taken:   $s_route -> $b_route ($(ratio "$b_route" "$s_route")x)"

# The command line against the plain reading program, RUNS times each, medians.
timed() { # COMMAND...
    local t=()
    for ((r = 0; r < runs; r++)); do
        local a; a=$(ms)
        "$@" >/dev/null 2>&1
        t+=($(( $(ms) - a )))
    done
    printf '%s\n' "${t[@]}" | median
}
for folder in small big; do
    base=$(timed "$build/bin/track_baseline" "$work/$folder")
    list=$(timed "$build/bin/kestrel-cli" list "$work/$folder" --flat)
    mkdir -p "$work/csv-$folder"
    csv=$(timed "$build/bin/kestrel-cli" csv "$work/$folder" -o "$work/csv-$folder" --force)
    track=$(timed "$build/bin/kestrel-cli" track "$work/$folder" --format gpx -o "$work/$folder.gpx" --force)
    echo "kestrel-cli over $folder ($(ls "$work/$folder" | wc -l) files), ms: plain reading $base;" \
        "list $list ($(ratio "$list" "$base")x), csv $csv ($(ratio "$csv" "$base")x)," \
        "track $track ($(ratio "$track" "$base")x; goal <= 4x)"
done
