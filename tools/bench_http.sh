#!/usr/bin/env bash
# Benchmark of vanta_http_server against nginx (one worker, sendfile) on loopback, over the
# same root, measured with wrk (two threads, so that wrk itself is not the limit) at 4 and 16
# connections: requests/s for a 4 KiB file, MB/s for a 64 MiB file and for a 32 MiB range of
# it, and per server the CPU seconds per GB served (utime + stime of its processes over the
# large-file runs) and its peak RSS; then the server's CPU time for one request dribbled in
# 1,000 segments, and the system calls per request of both servers for the 4 KiB file
# (strace -c -f over a short wrk run). Both servers close the connection after each answer
# (nginx with keepalive_timeout 0), as the camera's server always does. Both are started from
# generated configurations in a temporary directory, as the current user, on free ports, and
# stopped at the end. The numbers are for reading; this is not a pass/fail test.
#
# Usage: tools/bench_http.sh [path/to/vanta_http_server] [seconds per run]
# Needs wrk, nginx and strace (Debian packages wrk, nginx-light, strace).
set -euo pipefail

BINARY="${1:-build/host/http_server/vanta_http_server}"
DURATION="${2:-5}"
MAX_CONNECTIONS=64
PACKET_LEN=16384
PACKET_COUNT=$((MAX_CONNECTIONS * 4))

for tool in wrk nginx python3 strace; do
  command -v "$tool" >/dev/null || { echo "bench_http: $tool is missing" >&2; exit 1; }
done
[ -x "$BINARY" ] || { echo "bench_http: no server binary at $BINARY" >&2; exit 1; }

WORK="$(mktemp -d /tmp/bench_http.XXXXXX)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

wait_listening() {
  for _ in $(seq 100); do
    if python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', $1), 1)" \
        2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "bench_http: nothing listens on port $1" >&2
  exit 1
}

mkdir -p "$WORK/root" "$WORK/nginx"
head -c 4096 /dev/urandom > "$WORK/root/small.jpg"
head -c $((64 * 1024 * 1024)) /dev/urandom > "$WORK/root/large.mp4"
RANGE="bytes=1048576-34603007"  # 32 MiB from the middle of the large file

VANTA_PORT="$(free_port)"
cat > "$WORK/vanta.ini" <<CONFIG
[basic]
root=$WORK/root
bind_port=$VANTA_PORT
max_connections=$MAX_CONNECTIONS
max_packet_len=$PACKET_LEN
max_packet_count=$PACKET_COUNT
CONFIG
"$BINARY" -debug "$WORK/vanta.ini" > "$WORK/vanta.out" 2>&1 &
VANTA_PID=$!
PIDS+=("$VANTA_PID")

NGINX_PORT="$(free_port)"
USER_LINE=""
if [ "$(id -u)" -eq 0 ]; then USER_LINE="user root;"; fi
cat > "$WORK/nginx/nginx.conf" <<CONFIG
$USER_LINE
worker_processes 1;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  types { video/mp4 mp4; image/jpeg jpg; }
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/root;
  }
}
CONFIG
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/error.log" &
NGINX_PID=$!
PIDS+=("$NGINX_PID")

wait_listening "$VANTA_PORT"
wait_listening "$NGINX_PORT"

# The processes of a server: the one started and its children (nginx's worker).
server_pids() {
  echo "$1"
  pgrep -P "$1" || true
}

# utime + stime, in clock ticks, of a server's processes.
cpu_ticks() {
  local total=0 pid fields
  for pid in $(server_pids "$1"); do
    read -r -a fields < <(sed 's/.*) //' "/proc/$pid/stat")
    total=$((total + fields[11] + fields[12]))
  done
  echo "$total"
}

# Peak resident set of a server's processes in KiB (the sum of each one's peak).
peak_rss_kib() {
  local total=0 pid
  for pid in $(server_pids "$1"); do
    total=$((total + $(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")))
  done
  echo "$total"
}

# wrk reports its totals through this script: requests/s, MB/s, error answers, bytes.
cat > "$WORK/report.lua" <<'SCRIPT'
done = function(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("REPORT %.1f %.1f %d %d %d\n", summary.requests / seconds,
                         summary.bytes / seconds / 1048576, summary.errors.status,
                         summary.bytes, summary.requests))
end
SCRIPT

# One wrk run; prints requests/s, MB/s, the bytes served and the number of requests.
run_wrk() {
  local port="$1" path="$2" connections="$3"
  shift 3
  local report per_second megabytes errors bytes requests
  report="$(wrk -t2 -c"$connections" -d"${WRK_DURATION:-$DURATION}s" -s "$WORK/report.lua" \
    "$@" "http://127.0.0.1:$port$path" | awk '/^REPORT/ { print $2, $3, $4, $5, $6 }')"
  read -r per_second megabytes errors bytes requests <<<"$report"
  if [ "$errors" != 0 ]; then
    echo "bench_http: $errors error answers from port $port" >&2
    exit 1
  fi
  echo "$per_second $megabytes $bytes $requests"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

TICKS="$(getconf CLK_TCK)"
declare -A LARGE_TICKS=([vanta]=0 [nginx]=0) LARGE_BYTES=([vanta]=0 [nginx]=0)

# One line of the table: the case run against both servers, one after the other.
row() {
  local name="$1" what="$2" connections="$3" path="$4"
  shift 4
  local server port pid before after per_second megabytes bytes requests
  declare -A values
  for server in vanta nginx; do
    if [ "$server" = vanta ]; then port=$VANTA_PORT pid=$VANTA_PID; else
      port=$NGINX_PORT pid=$NGINX_PID; fi
    before="$(cpu_ticks "$pid")"
    read -r per_second megabytes bytes requests <<<"$(run_wrk "$port" "$path" "$connections" "$@")"
    after="$(cpu_ticks "$pid")"
    if [ "$what" = requests ]; then
      values[$server]="$per_second"
    else
      values[$server]="$megabytes"
      LARGE_TICKS[$server]=$((LARGE_TICKS[$server] + after - before))
      LARGE_BYTES[$server]=$((LARGE_BYTES[$server] + bytes))
    fi
  done
  printf "%-36s %12s %12s %7s\n" "$name, $connections conn." "${values[vanta]}" \
    "${values[nginx]}" "$(ratio "${values[vanta]}" "${values[nginx]}")"
}

cpu_per_gb() {
  awk -v t="${LARGE_TICKS[$1]}" -v hz="$TICKS" -v b="${LARGE_BYTES[$1]}" \
    'BEGIN { if (b > 0) printf "%.3f", t / hz / (b / 1e9); else print "-" }'
}

printf "%-36s %12s %12s %7s\n" "case" "vanta" "nginx" "ratio"
for connections in 4 16; do
  row "4 KiB file (requests/s)" requests "$connections" /small.jpg
  row "64 MiB file (MB/s)" rate "$connections" /large.mp4
  row "32 MiB range (MB/s)" rate "$connections" /large.mp4 -H "Range: $RANGE"
done
vanta_cpu="$(cpu_per_gb vanta)"
nginx_cpu="$(cpu_per_gb nginx)"
printf "%-36s %12s %12s %7s\n" "CPU s per GB (large-file runs)" "$vanta_cpu" "$nginx_cpu" \
  "$(ratio "$vanta_cpu" "$nginx_cpu")"
printf "%-36s %12s %12s\n" "peak RSS (KiB)" "$(peak_rss_kib "$VANTA_PID")" \
  "$(peak_rss_kib "$NGINX_PID")"
printf "%-36s %12s\n" "vanta pool + 2 MiB (KiB)" $((PACKET_LEN * PACKET_COUNT / 1024 + 2048))

# CPU time (ns) a process has spent on a CPU so far.
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }

# One request sent in 1,000 segments of one byte or more, each pushed out on its own.
DRIBBLE_NS="$(
  before="$(cpu_ns "$VANTA_PID")"
  python3 - "$VANTA_PORT" <<'CLIENT'
import socket, sys, time
head = b"GET /small.jpg HTTP/1.1\r\nX-Pad: "
request = head + b"a" * (1000 - len(head) - 4) + b"\r\n\r\n"
with socket.create_connection(("127.0.0.1", int(sys.argv[1]))) as client:
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for i in range(len(request)):
        client.sendall(request[i:i + 1])
        time.sleep(0.0002)
    while client.recv(65536):
        pass
CLIENT
  after="$(cpu_ns "$VANTA_PID")"
  echo $((after - before))
)"
printf "%-36s %12s\n" "dribbled request, 1000 segments (ms)" \
  "$(awk -v ns="$DRIBBLE_NS" 'BEGIN { printf "%.2f", ns / 1e6 }')"

# System calls per request of a server's serving process for the 4 KiB file, by name.
syscalls_per_request() {
  local pid="$1" port="$2" out="$WORK/strace.$1" tracer requests
  strace -c -f -q -o "$out" -p "$pid" &
  tracer=$!
  sleep 0.5
  read -r _ _ _ requests <<<"$(WRK_DURATION=2 run_wrk "$port" /small.jpg 4)"
  kill -INT "$tracer"
  wait "$tracer" 2>/dev/null || true
  awk -v n="$requests" '$NF ~ /^[a-z_0-9]+$/ && $(NF-1) ~ /^[0-9]+$/ && $NF != "total" {
      calls = ($(NF-2) ~ /^[0-9]+$/ && $(NF-1) ~ /^[0-9]+$/ && NF == 6) ? $(NF-2) : $(NF-1)
      printf "%s %.2f\n", $NF, calls / n }' "$out" | sort -k2 -nr
}

NGINX_WORKER="$(pgrep -P "$NGINX_PID" | head -1)"
echo
echo "system calls per request, 4 KiB file, 4 connections"
join -a1 -a2 -e 0 -o 0,1.2,2.2 \
  <(syscalls_per_request "$VANTA_PID" "$VANTA_PORT" | sort) \
  <(syscalls_per_request "$NGINX_WORKER" "$NGINX_PORT" | sort) |
  sort -k2 -nr | awk '{ printf "  %-22s %8s %8s\n", $1, $2, $3; v += $2; n += $3 }
    END { printf "  %-22s %8.2f %8.2f\n", "all", v, n }'
