#!/usr/bin/env bash
# A demo backend serves its own pictures: after `up --demo` no text in any table names an outside
# host, and a demo picture's URL answers with image bytes from the local storage.
#   demo_offline_test.sh SCRIPT DIR
set -euo pipefail
script=$1 dir=$2
trap 'bash "$script" down "$dir"' EXIT
bash "$script" up "$dir" --reset --demo --port 0 >/dev/null
set -a
# shellcheck disable=SC1091
. "$dir/client.env"
set +a

# Every text-like column of every table outside the system schemas. Community links are the
# product's own invite addresses (shared, never fetched), so they are allowed.
outside=$(psql -X -q -tA -v ON_ERROR_STOP=1 2>&1 <<'SQL'
DO $$
DECLARE
  col record;
  hits text := '';
  found text;
BEGIN
  FOR col IN
    SELECT table_schema, table_name, column_name FROM information_schema.columns
    WHERE table_schema NOT IN ('pg_catalog', 'information_schema')
      AND data_type IN ('text', 'character varying', 'jsonb', 'json')
  LOOP
    EXECUTE format(
      'SELECT string_agg(m[1], '' '') FROM %I.%I, '
      'regexp_matches(%I::text, ''(https?://[^\s"'''',]+)'', ''g'') AS m '
      'WHERE m[1] !~ ''^https?://(127\.0\.0\.1|localhost)[:/]'' '
      'AND m[1] !~ ''^https://communities\.korvantis\.com/c/''',
      col.table_schema, col.table_name, col.column_name) INTO found;
    IF found IS NOT NULL THEN
      hits := hits || format('%s.%s.%s: %s', col.table_schema, col.table_name,
                             col.column_name, found) || E'\n';
    END IF;
  END LOOP;
  RAISE NOTICE '%', hits;
END $$;
SQL
)
outside=$(printf '%s' "$outside" | sed 's/^NOTICE: *//' | grep -v '^\s*$' || true)
if [ -n "$outside" ]; then
  echo "FAIL: outside addresses in the demo data:" >&2
  echo "$outside" >&2
  exit 1
fi

# Every demo row's picture is served; one is checked byte for byte.
count=$(psql -X -tA -c "SELECT count(*) FROM public.profiles WHERE avatar_url LIKE 'http://127.0.0.1:%/demo/%'")
[ "$count" -ge 3 ] || { echo "FAIL: $count demo avatars point at the local storage" >&2; exit 1; }
url=$(psql -X -tA -c "SELECT avatar_url FROM public.profiles WHERE username = 'ava'")
case $url in "$SUPABASE_URL"/storage/v1/object/public/*) ;; *)
  echo "FAIL: ava's avatar is $url, not on $SUPABASE_URL" >&2; exit 1 ;;
esac
body=$(mktemp)
trap 'rm -f "$body"; bash "$script" down "$dir"' EXIT
status=$(curl -s -o "$body" -w '%{http_code} %{content_type}' "$url")
[ "$status" = "200 image/png" ] || { echo "FAIL: $url answered $status" >&2; exit 1; }
cmp -s "$body" "$(dirname "$script")/../backend/demo/storage/korvantis_public/demo/avatars/ava.png" ||
  { echo "FAIL: $url did not answer the demo picture's bytes" >&2; exit 1; }
echo "demo data is offline; $url answers the picture"
