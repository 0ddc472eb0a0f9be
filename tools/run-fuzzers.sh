#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build tree (default build-fuzz) for
# SECONDS each (default 60), on a fresh corpus copied from the seeds its seed
# writer makes and from the inputs earlier runs found
# (tests/fuzz/regressions/NAME/, kept so that a later run starts from them
# rather than find them again by chance), with the target's dictionary where
# tests/fuzz has one. Runs
# as many targets at once as there are cores. Prints each target's run count;
# fails when any target finds a crash, a leak or a timeout (the input is kept
# in BUILD/fuzz-run/NAME/).
set -euo pipefail
build="${1:-build-fuzz}"
seconds="${2:-60}"
cd "$(dirname "$0")/.."
fuzz="$build/tests/fuzz"
run="$build/fuzz-run"
rm -rf "$run"
mkdir -p "$run/seeds"
for seeds in "$fuzz"/kovwin_fuzz_*seeds; do
    if [ -x "$seeds" ]; then "$seeds" "$run/seeds"; fi
done

# target name (without kovwin_fuzz_) and its dictionary, if any.
declare -A dictionaries=([wave_file]=wave.dict [player_layout]=layout.dict [soundfont]=soundfont.dict [sfz]=sfz.dict)
targets=()
for program in "$fuzz"/kovwin_fuzz_*; do
    name="${program##*/kovwin_fuzz_}"
    case "$name" in *seeds) continue ;; esac
    targets+=("$name")
done

fuzz_one() {
    local name="$1" dir="$run/$1"
    mkdir -p "$dir/corpus"
    if [ -d "$run/seeds/$name" ]; then cp "$run/seeds/$name"/* "$dir/corpus/"; fi
    if [ -d "tests/fuzz/regressions/$name" ]; then cp "tests/fuzz/regressions/$name"/* "$dir/corpus/"; fi
    local options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$dir/")
    if [ -n "${dictionaries[$name]:-}" ]; then options+=(-dict="tests/fuzz/${dictionaries[$name]}"); fi
    if "$fuzz/kovwin_fuzz_$name" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1; then
        echo 0 >"$dir/status"
    else
        echo 1 >"$dir/status"
    fi
}

jobs="${FUZZ_JOBS:-$(nproc)}"
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
    dir="$run/$name"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
    printf '%-16s %10s inputs (%s a second)\n' "$name" "${runs:-?}" "${rate:-?}"
    if [ "$(cat "$dir/status")" != 0 ]; then
        echo "kovwin_fuzz_$name failed; its log ends:" >&2
        tail -n 60 "$dir/log" >&2
        failed=1
    fi
done
exit "$failed"
