#!/usr/bin/env bash
# Benchmark of vanta_http_server against nginx (one worker) on loopback, over the same root,
# measured with wrk: requests/s for a small file, MB/s for a large file and for a range of it.
# Both servers close the connection after each answer (nginx with keepalive_timeout 0), as
# the camera's server always does. Both are started from generated configurations in a
# temporary directory, as the current user, on free ports, and stopped at the end.
#
# Usage: tools/bench_http.sh [path/to/vanta_http_server] [seconds per run]
# Needs wrk and nginx (Debian packages wrk, nginx).
set -euo pipefail

BINARY="${1:-build/host/http_server/vanta_http_server}"
DURATION="${2:-5}"
CONNECTIONS=16

for tool in wrk nginx python3; do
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
RANGE="bytes=1048576-33554431"  # 32 MiB from the middle of the large file

VANTA_PORT="$(free_port)"
cat > "$WORK/vanta.ini" <<EOF
[basic]
root=$WORK/root
bind_port=$VANTA_PORT
max_connections=$((CONNECTIONS * 4))
EOF
"$BINARY" -debug "$WORK/vanta.ini" > "$WORK/vanta.out" 2>&1 &
PIDS+=($!)

NGINX_PORT="$(free_port)"
USER_LINE=""
if [ "$(id -u)" -eq 0 ]; then USER_LINE="user root;"; fi
cat > "$WORK/nginx/nginx.conf" <<EOF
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
EOF
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/error.log" &
PIDS+=($!)

wait_listening "$VANTA_PORT"
wait_listening "$NGINX_PORT"

# wrk reports its totals through this script: requests/s, MB/s, and the error answers.
cat > "$WORK/report.lua" <<'EOF'
done = function(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("REPORT %.1f %.1f %d\n", summary.requests / seconds,
                         summary.bytes / seconds / 1048576, summary.errors.status))
end
EOF

# Prints the requests/s or the MB/s of one wrk run.
measure() {
  local what="$1" port="$2" path="$3"
  shift 3
  local report per_second megabytes errors
  report="$(wrk -t1 -c"$CONNECTIONS" -d"${DURATION}s" -s "$WORK/report.lua" "$@" \
    "http://127.0.0.1:$port$path" | awk '/^REPORT/ { print $2, $3, $4 }')"
  read -r per_second megabytes errors <<<"$report"
  if [ "$errors" != 0 ]; then
    echo "bench_http: $errors error answers from port $port" >&2
    exit 1
  fi
  if [ "$what" = requests ]; then echo "$per_second"; else echo "$megabytes"; fi
}

printf "%-28s %14s %14s %8s\n" "case" "vanta" "nginx" "ratio"
row() {
  local name="$1" what="$2"
  shift 2
  local vanta nginx
  vanta="$(measure "$what" "$VANTA_PORT" "$@")"
  nginx="$(measure "$what" "$NGINX_PORT" "$@")"
  printf "%-28s %14s %14s %8s\n" "$name" "$vanta" "$nginx" \
    "$(awk -v a="$vanta" -v b="$nginx" 'BEGIN { printf "%.2f", a / b }')"
}
row "small file (requests/s)" requests /small.jpg
row "large file (MB/s)" rate /large.mp4
row "range of large file (MB/s)" rate /large.mp4 -H "Range: $RANGE"
