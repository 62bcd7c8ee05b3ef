#!/usr/bin/env bash
# The main job in one command: sets up the machine, builds the host programs and the AArch64
# images, packs a sample firmware, programs a fresh simulated NAND with VantaFlashFwProg, shows
# the dump, boots it with vantboot and serves sample media with vanta_http_server. The two
# bare-metal programs are the AArch64 images run by vanta_chip_run when they are built, the
# host programs otherwise; the demo says which.
#
# usage: tools/demo.sh [--check] [--no-setup] [--build-dir DIR] [--work-dir DIR]
#   --check          do not wait: fetch each sample URL once, check the answers, stop the
#                    server, remove every artefact; exit status 0 only when all went well
#   --no-setup       skip the package set-up (tools/setup.sh)
#   --build-dir DIR  take the host programs from this build tree as they are (no build)
#   --work-dir DIR   where the artefacts go (default ./demo-run; with --check a new
#                    temporary directory)
set -euo pipefail

usage() { sed -n '6,12s/^# \{0,1\}//p' "$0"; }

check=0
setup=1
build_dir=""
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --no-setup) setup=0 ;;
    --build-dir) build_dir=$(realpath "${2:?--build-dir needs a directory}"); shift ;;
    --work-dir) work=$(realpath -m "${2:?--work-dir needs a directory}"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$work" ]; then
  if [ "$check" = 1 ]; then work=$(mktemp -d -t vanta-demo-XXXXXX); else work=$PWD/demo-run; fi
fi
cd "$(dirname "$0")/.."
repo=$PWD

# The sample firmware: every image carries this version and date; load addresses per image.
KEYS=(bst bld pba atf sys dsp rom lnx dtb rfs)
VERSION=1.0
DATE=2024/06/01
declare -A MEM_ADDR=([bst]=0x0 [bld]=0x10000000 [pba]=0x1000000 [atf]=0x4000 [sys]=0x20000
                     [dsp]=0x0 [rom]=0x0 [lnx]=0x80000 [dtb]=0x0 [rfs]=0x0)
CHIP_VANTBOOT=$repo/build/aarch64/bootloader/vantboot.bin
CHIP_VANTBOOT_ELF=$repo/build/aarch64/bootloader/vantboot.elf
CHIP_FWPROG_ELF=$repo/build/aarch64/ssp/fwprog/VantaFlashFwProg.elf
RECORDING=DCIM/0001AA.MP4
PHOTO=DCIM/0002.JPG

# What a run leaves in the work directory; a new run starts without them.
ARTEFACTS=(images demo.nand fwprog-console.txt fwprog-result.bin fwprog-events.json
           boot-console.txt boot.dram boot-events.json sample media log config.ini
           server-console.txt fetched)
dump=$work/demo.nand

section() { printf '\n=== %s\n\n' "$*"; }
fail() { echo "demo: FAILED: $*" >&2; exit 1; }

remove_artefacts() {
  local name
  for name in "${ARTEFACTS[@]}"; do rm -rf "${work:?}/$name"; done
}

server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"
    wait "$server_pid" || true
  fi
  remove_artefacts
  rmdir "$work" 2>/dev/null || true
}
if [ "$check" = 1 ]; then
  trap cleanup EXIT
  trap 'exit 130' INT TERM
fi

# Prints the end-of-run record (JSON) of a host program, one word a line.
show_end_record() {
  python3 - "$1" <<'EOF'
import json
import sys

with open(sys.argv[1]) as f:
    end = json.load(f)
print("  run ended: %s (exit status %d), address 0x%x%s" % (
    end["kind"], end["exit_status"], end["addr"],
    ", " + end["detail"] if end.get("detail") else ""))
for name, value in end["words"].items():
    print("    %-20s 0x%08x %12d" % (name, value, value))
EOF
}

# Prints the programmer's 96-byte result record for the host.
show_result_record() {
  python3 - "$1" <<'EOF'
import struct
import sys

with open(sys.argv[1], "rb") as f:
    words = struct.unpack("<24I", f.read(96))
print("  result record: magic 0x%08x, bad-block mask 0x%08x" % words[:2])
print("  result words ((|code| << 24) | region length):")
for row in range(0, 22, 6):
    print("   " + "".join(" %2d: 0x%08x" % (i, words[2 + i]) for i in range(row, min(row + 6, 22))))
EOF
}

end_kind() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["kind"])' "$1"; }

# ---------------------------------------------------------------------------------------------
if [ "$setup" = 1 ]; then
  section "Set-up: Debian packages"
  bash tools/setup.sh
fi
if [ -z "$build_dir" ]; then
  section "Build: host preset"
  cmake --preset host > /dev/null
  cmake --build --preset host -j "$(nproc)" --target VantaFlashFwProg vantboot nand_dump_reader \
    vanta_image_pack vanta_http_server vanta_chip_run
  build_dir=$repo/build/host
  section "Build: the chip images (aarch64 preset); vantboot's is also packed below as image BLD"
  cmake --preset aarch64 > /dev/null
  cmake --build --preset aarch64 -j "$(nproc)" --target vantboot VantaFlashFwProg
fi
PACKER=$build_dir/tools/vanta_image_pack
FWPROG=$build_dir/ssp/fwprog/VantaFlashFwProg
DUMP_READER=$build_dir/tools/nand_dump_reader
VANTBOOT=$build_dir/bootloader/vantboot
SERVER=$build_dir/http_server/vanta_http_server
CHIP_RUN=$build_dir/sim/chip/vanta_chip_run
for program in "$PACKER" "$FWPROG" "$DUMP_READER" "$VANTBOOT" "$SERVER"; do
  [ -x "$program" ] || fail "$program is not built"
done
# The programs that program and boot: the shipped images on the chip runner when both are built.
if [ -x "$CHIP_RUN" ] && [ -f "$CHIP_FWPROG_ELF" ] && [ -f "$CHIP_VANTBOOT_ELF" ]; then
  RUN_FWPROG=("$CHIP_RUN" "$CHIP_FWPROG_ELF")
  RUN_VANTBOOT=("$CHIP_RUN" "$CHIP_VANTBOOT_ELF")
  RUNS_ON="the AArch64 images on the chip runner (vanta_chip_run)"
else
  RUN_FWPROG=("$FWPROG")
  RUN_VANTBOOT=("$VANTBOOT")
  RUNS_ON="the host programs (the AArch64 images or vanta_chip_run are not built)"
fi

mkdir -p "$work"
remove_artefacts
echo "work directory: $work"
echo "VantaFlashFwProg and vantboot run as $RUNS_ON"

# ---------------------------------------------------------------------------------------------
section "1. Pack a sample firmware (ten images, version $VERSION, date $DATE)"
python3 tools/make_sample_bodies.py "$work/images"
if [ -f "$CHIP_VANTBOOT" ]; then
  cp "$CHIP_VANTBOOT" "$work/images/bld.body"
  echo "BLD: the chip image of vantboot, $CHIP_VANTBOOT"
else
  echo "BLD: a sample body ($CHIP_VANTBOOT is not built; the aarch64 preset builds it)"
fi
echo "DTB: a minimal flattened device tree; the other images: sample bodies"
image_args=()
for key in "${KEYS[@]}"; do
  image=$work/images/$key.img
  "$PACKER" --version "$VERSION" --date "$DATE" --mem-addr "${MEM_ADDR[$key]}" \
    "$work/images/$key.body" "$image"
  printf '  %-4s %-40s %8d bytes, load address %s\n' "${key^^}" "$image" "$(stat -c %s "$image")" \
    "${MEM_ADDR[$key]}"
  image_args+=(--image "$key=$image")
done

# ---------------------------------------------------------------------------------------------
section "2. Program a fresh simulated NAND with VantaFlashFwProg"
echo "($RUNS_ON)"
echo "\$ ${RUN_FWPROG[*]} --nand $dump ${image_args[*]} --result ... --events ..."
status=0
"${RUN_FWPROG[@]}" --nand "$dump" "${image_args[@]}" --result "$work/fwprog-result.bin" \
  --events "$work/fwprog-events.json" | tee "$work/fwprog-console.txt" || status=$?
echo
show_end_record "$work/fwprog-events.json"
show_result_record "$work/fwprog-result.bin"
[ "$status" = 0 ] || fail "VantaFlashFwProg ended with status $status"
grep -q "Program Terminated: SUCCESS" "$work/fwprog-console.txt" || fail "the programmer's report is not SUCCESS"

# ---------------------------------------------------------------------------------------------
section "3. The dump, as the dump reader sees it"
"$DUMP_READER" "$dump" || fail "the dump reader found a fault"

# ---------------------------------------------------------------------------------------------
section "4. Boot the dump with vantboot (no key within the 32 ms auto-boot window)"
echo "($RUNS_ON)"
echo "\$ ${RUN_VANTBOOT[*]} --nand $dump --dram $work/boot.dram --events ... < /dev/null"
status=0
"${RUN_VANTBOOT[@]}" --nand "$dump" --dram "$work/boot.dram" --events "$work/boot-events.json" \
  < /dev/null | tee "$work/boot-console.txt" || status=$?
echo
show_end_record "$work/boot-events.json"
kind=$(end_kind "$work/boot-events.json")
[ "$kind" = jump-atf ] || fail "vantboot ended with $kind (status $status), not with the hand-off to ATF"

# ---------------------------------------------------------------------------------------------
section "5. Serve sample media with vanta_http_server"
media=$work/media
mkdir -p "$work/sample" "$media/DCIM" "$media/tmp/thumb" "$work/log"
ffmpeg_quiet=(ffmpeg -hide_banner -loglevel error -y)
"${ffmpeg_quiet[@]}" -f lavfi -i testsrc=duration=3:size=640x360:rate=25 -f lavfi -i sine=duration=3 \
  -c:v mpeg4 -c:a aac "$work/sample/recording.mp4"
"${ffmpeg_quiet[@]}" -f lavfi -i testsrc=size=160x90 -frames:v 1 "$work/sample/thumb.jpg"
python3 tools/mp4_cust_box.py "$work/sample/recording.mp4" "$work/sample/thumb.jpg" "$media/$RECORDING"
"${ffmpeg_quiet[@]}" -f lavfi -i testsrc=size=1280x720 -frames:v 1 "$media/$PHOTO"
# Served when a recording has no thumbnail.
"${ffmpeg_quiet[@]}" -f lavfi -i color=gray:size=160x90 -frames:v 1 "$media/tmp/thumb/corrupted_file.jpg"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/config.ini" <<EOF
[basic]
root = $media
bind_port = $port
max_connections = 20
max_speed = 4194304
max_packet_len = 16384
max_packet_count = 80
logpath = $work/log
loglevel = 4
max_log_size = 102400
EOF
echo "media root $media:"
(cd "$media" && find . -type f -printf '  %P (%s bytes)\n' | sort)
echo "configuration $work/config.ini:"
sed 's/^/  /' "$work/config.ini"

url=http://127.0.0.1:$port
cat <<EOF

URLs to try (the server listens on every interface, port $port):
  the recording (also in a video player):        curl -o rec.mp4 $url/$RECORDING
  a Range request (206, 1000 bytes):             curl -r 100-1099 -o part.bin $url/$RECORDING
  the thumbnail from its moov/udta/CUST box:     curl -o thumb.jpg '$url/$RECORDING?fmt=thumb'
  the photo:                                     curl -o photo.jpg $url/$PHOTO
  the server's current log file:                 curl '$url/__command__?log'

Artefacts in $work:
  images/                 sample bodies (*.body) and packed images (*.img)
  demo.nand               the programmed NAND dump (528 MiB; remove it when done)
  fwprog-console.txt      the programmer's console; fwprog-result.bin, fwprog-events.json
  boot-console.txt        the bootloader's console; boot.dram (model DRAM after the boot), boot-events.json
  sample/                 the recording before its thumbnail went in, and the thumbnail
  media/, config.ini      the served root and the server's configuration; log/httpd.log
EOF

if [ "$check" = 0 ]; then
  echo
  echo "\$ vanta_http_server -debug $work/config.ini"
  echo "Serving $media on $url in debug mode; press Ctrl-C to stop."
  echo
  status=0
  "$SERVER" -debug "$work/config.ini" || status=$?
  echo
  echo "vanta_http_server stopped (status $status). The artefacts stay in $work;"
  echo "the NAND dump is $dump (528 MiB)."
  exit "$status"
fi

# ---------------------------------------------------------------------------------------------
section "6. Check: fetch each URL once"
"$SERVER" -debug "$work/config.ini" > "$work/server-console.txt" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server-console.txt"; fail "the server ended at start"; }
  curl -s -o /dev/null "$url/" && break
  sleep 0.1
done
mkdir -p "$work/fetched"
failures=0

# fetch NAME EXPECTED_STATUS URL [CURL_ARGS...]: the body goes to fetched/NAME.
fetch() {
  local name=$1 expected=$2 target=$3 answer
  shift 3
  answer=$(curl -s -o "$work/fetched/$name" -w '%{http_code} %{content_type}' "$@" "$target") || answer="000 -"
  printf '  %-10s %s -> %s, %d bytes\n' "$name" "$target" "$answer" "$(stat -c %s "$work/fetched/$name" 2>/dev/null || echo 0)"
  [ "${answer%% *}" = "$expected" ] || { echo "    expected status $expected"; return 1; }
}
# same NAME FILE: the fetched body equals FILE.
same() { cmp -s "$work/fetched/$1" "$2" || { echo "    $1: the bytes differ from $2"; return 1; }; }
# is_jpeg NAME: the fetched body starts with a JPEG start-of-image marker.
is_jpeg() {
  [ "$(head -c 2 "$work/fetched/$1" | od -An -tx1 | tr -d ' ')" = ffd8 ] || { echo "    $1 is not a JPEG"; return 1; }
}
# holds NAME TEXT: the fetched body contains TEXT.
holds() { grep -qF -- "$2" "$work/fetched/$1" || { echo "    $1 does not hold $2"; return 1; }; }

dd if="$media/$RECORDING" of="$work/sample/range.bin" iflag=skip_bytes,count_bytes skip=100 count=1000 \
  status=none
fetch recording 200 "$url/$RECORDING" && same recording "$media/$RECORDING" || failures=$((failures + 1))
fetch range 206 "$url/$RECORDING" -r 100-1099 && same range "$work/sample/range.bin" || failures=$((failures + 1))
fetch thumbnail 200 "$url/$RECORDING?fmt=thumb" && is_jpeg thumbnail &&
  same thumbnail "$work/sample/thumb.jpg" || failures=$((failures + 1))
fetch photo 200 "$url/$PHOTO" && same photo "$media/$PHOTO" || failures=$((failures + 1))
fetch log 200 "$url/__command__?log" && holds log "_+_+_+_+_+_+_httpd start_+_+_+_+_+_+_" ||
  failures=$((failures + 1))

kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=""
echo
echo "server console (debug mode):"
grep -v '^$' "$work/server-console.txt" | sed 's/^/  | /'
[ "$status" = 0 ] || fail "vanta_http_server ended with status $status on SIGTERM"
[ "$failures" = 0 ] || fail "$failures of 5 answers were wrong"
echo
echo "demo check: programmed, read back, booted to the ATF hand-off, and all 5 answers as expected"
