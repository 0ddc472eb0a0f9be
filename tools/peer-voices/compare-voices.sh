#!/usr/bin/env bash
# Voices per core of the engine against the peer sample player, case by case.
# Builds the peer's harness (fluid_bench.c, against Debian's libfluidsynth-dev,
# installed here for the measurement only: nothing of the product links it)
# and the engine's comparison benchmark, runs both on one pinned core, one
# right after the other, and prints our voices per core over the peer's.
# The peer's voices are mono: a stereo sample costs it two voices.
#
# Usage: tools/peer-voices/compare-voices.sh [build-dir] [core] [runs]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
core="${2:-2}"
runs="${3:-1}"
voices=256
work="$build/peer-voices"
mkdir -p "$work"

if ! pkg-config --exists fluidsynth 2>/dev/null; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get install -y libfluidsynth-dev pkg-config
fi
cc -O2 -o "$work/fluid_bench" "$here/fluid_bench.c" $(pkg-config --cflags --libs fluidsynth) -lm

python3 "$here/sf2write.py" "$work/sine.sf2" --wav "$work/sine.wav" >/dev/null
# The same sample in both channels of a stereo WAV, for the stereo cases.
python3 - "$work/sine.wav" "$work/sine-stereo.wav" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
out, pos = [], 12
while pos + 8 <= len(data):
    ckid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if ckid == b"fmt ":
        tag, ch, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        body = struct.pack("<HHIIHH", tag, 2, rate, rate * 4, 4, bits)
    elif ckid == b"data":
        frames = struct.unpack("<%dh" % (size // 2), body)
        body = struct.pack("<%dh" % (2 * len(frames)), *[v for f in frames for v in (f, f)])
    out.append(ckid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b""))
    pos += 8 + size + (size % 2)
payload = b"WAVE" + b"".join(out)
open(sys.argv[2], "wb").write(b"RIFF" + struct.pack("<I", len(payload)) + payload)
PY

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVWIN_BENCH=ON
fi
cmake --build "$build" --target kovwin_bench_engine --parallel 3

export KOVWIN_PEER_WAV="$work/sine.wav" KOVWIN_PEER_WAV_STEREO="$work/sine-stereo.wav"
for run in $(seq 1 "$runs"); do
    taskset -c "$core" "$work/fluid_bench" "$work/sine.sf2" --interp 4th --voices "$voices" --seconds 3 \
        >"$work/peer.json"
    taskset -c "$core" "$build/bench/kovwin_bench_engine" --benchmark_filter='^BM_Peer' \
        --benchmark_min_time=2 --benchmark_format=json >"$work/ours.json" 2>/dev/null
    python3 - "$work/peer.json" "$work/ours.json" "$run" <<'PY'
import json, sys
peer = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
peer_voices = 1.0 / (peer["ns_per_voice_sample"] * 1e-9 * 48000.0)
ours = json.load(open(sys.argv[2]))["benchmarks"]
print("run %s: peer %.0f mono voices per core" % (sys.argv[3], peer_voices))
print("| case | our voices per core | peer | ratio |")
print("|---|---|---|---|")
for b in ours:
    if "error_message" in b:
        print("| %s | error: %s | | |" % (b["name"], b["error_message"]))
        continue
    stereo = "Stereo" in b["name"]
    theirs = peer_voices / 2 if stereo else peer_voices
    mine = b["voices_per_core_48k"]
    print("| %s | %.0f | %.0f | %.2fx |" % (b["name"].split("/")[0][len("BM_Peer"):], mine, theirs, mine / theirs))
PY
done
