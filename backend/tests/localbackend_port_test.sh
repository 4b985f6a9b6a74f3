#!/usr/bin/env bash
# scripts/localbackend up keeps a DIR's port across down and up (and --reset), so that a client
# left running reconnects; it takes a free port when that one is taken, and --port sets it. The
# gateway ends on SIGTERM, and up tells a gateway that has exited from a running one.
#   localbackend_port_test.sh WORK_DIR   (KORVANTIS_LOCALBACKEND_BIN names the gateway)
set -euo pipefail

script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/localbackend
work=$1
a=$work/a
b=$work/b
passes=0 failures=0

cleanup() {
  for d in "$a" "$b"; do
    bash "$script" down "$d" >/dev/null 2>&1 || true
    [ -f "$d/pg.location" ] && rm -rf "$(cat "$d/pg.location")"
  done
  rm -rf "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$work"

port_of() { tr -d '[:space:]' <"$1/gateway.port"; }
check() { # name expected actual
  if [ "$2" = "$3" ]; then
    echo "PASS: $1"
    passes=$((passes + 1))
  else
    echo "FAIL: $1: expected $2, got $3"
    failures=$((failures + 1))
  fi
}
alive() { # pid: the process exists and has not exited (a zombie has)
  kill -0 "$1" 2>/dev/null && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]
}
listening() { # port: whether anything accepts connections there
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && echo yes || echo no
}

bash "$script" up "$a" >/dev/null
first=$(port_of "$a")
url=$(sed -n 's/^SUPABASE_URL=//p' "$a/client.env")
check "first start listens on the port the env names" "http://127.0.0.1:$first" "$url"

bash "$script" down "$a"
check "down stops the gateway" no "$(listening "$first")"
bash "$script" up "$a" >/dev/null
check "up after down keeps the port" "$first" "$(port_of "$a")"
check "a client's address answers again" yes "$(listening "$first")"

bash "$script" up "$a" --reset >/dev/null
check "--reset keeps the port" "$first" "$(port_of "$a")"

# Another backend takes the port while this one is down.
bash "$script" down "$a"
bash "$script" up "$b" --port "$first" >/dev/null
check "--port sets the port" "$first" "$(port_of "$b")"
bash "$script" up "$a" >/dev/null 2>"$work/up.err"
moved=$(port_of "$a")
check "a taken port gives way to a free one" yes "$([ "$moved" != "$first" ] && echo yes || echo no)"
check "and says so" yes "$(grep -q "could not listen on port $first" "$work/up.err" && echo yes || echo no)"
bash "$script" down "$a"
bash "$script" up "$a" >/dev/null
check "the new port is remembered" "$moved" "$(port_of "$a")"

bash "$script" down "$a"
bash "$script" up "$a" --port 0 >/dev/null
check "--port 0 takes a free port" yes "$([ "$(port_of "$a")" != "$first" ] && echo yes || echo no)"

# SIGTERM ends the gateway by itself, without the SIGKILL that down falls back on.
pid=$(cat "$a/gateway.pid")
kill -TERM "$pid"
gone=no
for _ in $(seq 10); do
  alive "$pid" || { gone=yes; break; }
  sleep 0.1
done
check "SIGTERM ends the gateway within a second" yes "$gone"

# A gateway that has exited but was not reaped keeps its pid as a zombie: up starts a new one
# rather than taking it for a running one.
bash -c 'sleep 0 & echo $! >"$1"; exec sleep 30' _ "$work/zombie.pid" &
holder=$!
for _ in $(seq 50); do
  [ -s "$work/zombie.pid" ] && [ "$(sed 's/.*) //' "/proc/$(cat "$work/zombie.pid")/stat" | cut -c1)" = Z ] && break
  sleep 0.1
done
cp "$work/zombie.pid" "$a/gateway.pid"
bash "$script" up "$a" >/dev/null
check "up over an exited gateway starts one" yes "$(listening "$(port_of "$a")")"
kill "$holder"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
