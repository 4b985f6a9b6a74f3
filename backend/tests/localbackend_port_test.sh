#!/usr/bin/env bash
# scripts/localbackend up keeps a DIR's port across down and up (and --reset), so that a client
# left running reconnects; it takes a free port when that one is taken, and --port sets it.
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

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
