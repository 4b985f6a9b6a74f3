-- The own profile's editable rows: with ids tied to the session, only the owner adds, renames
-- and removes their links, replaces their song and changes their profile; a song change leaves
-- exactly one active row. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/profile_settings_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_sql as the caller (authenticated with p_sub, or anon when p_sub is null) with :me,
-- :other and :link replaced by the fixture's ids; 'ok' with the rows written, or the SQLSTATE.
CREATE FUNCTION pg_temp.run(p_sub text, p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_name text;
  v_rows bigint;
  v_role text := CASE WHEN p_sub IS NULL THEN 'anon' ELSE 'authenticated' END;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['me', 'other', 'link'] LOOP
    p_sql := replace(p_sql, ':' || v_name, quote_literal(pg_temp.v(v_name)));
  END LOOP;
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', v_role, 'sub', p_sub)::text, true);
  PERFORM set_config('role', v_role, true);
  BEGIN
    EXECUTE p_sql;
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    PERFORM set_config('role', 'none', true);
    RETURN 'ok ' || v_rows;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

-- Each case: caller (a fixture name, '' for anon), statement, expected answer.
CREATE FUNCTION pg_temp.cases(p_cases text[][]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_i int;
BEGIN
  FOR v_i IN 1 .. array_length(p_cases, 1) LOOP
    PERFORM pg_temp.expect(p_cases[v_i][1] || ': ' || p_cases[v_i][2],
                           pg_temp.run(CASE WHEN p_cases[v_i][1] = '' THEN NULL
                                            ELSE pg_temp.v(p_cases[v_i][1]) END,
                                       p_cases[v_i][2]),
                           p_cases[v_i][3]);
  END LOOP;
END
$$;

CREATE FUNCTION pg_temp.links() RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce(string_agg(coalesce(title, '-') || '=' || url, ' ' ORDER BY sort_order), '')
  FROM public.profile_links WHERE user_id = pg_temp.v('me')
$$;

CREATE FUNCTION pg_temp.songs() RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce(string_agg(song_title || ':' || is_active::text, ' ' ORDER BY song_title), '')
  FROM public.profile_music WHERE user_id = pg_temp.v('me')
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['me', 'other', 'link']) AS n;
INSERT INTO public.profiles (id, username, bio)
SELECT pg_temp.v(n), n || '_' || left(pg_temp.v(n), 8), 'old' FROM unnest(ARRAY['me', 'other']) AS n;
INSERT INTO public.profile_links (id, user_id, title, url, sort_order)
VALUES (pg_temp.v('link'), pg_temp.v('me'), 'Site', 'https://a.example', 0);

SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.cases(ARRAY[
  -- another account, and nobody without a session, leaves my links alone
  ['other', 'INSERT INTO public.profile_links (user_id, title, url, sort_order) VALUES (:me, ''x'', ''https://x.example'', 5)', '42501'],
  ['other', 'UPDATE public.profile_links SET url = ''https://evil.example'' WHERE id = :link', 'ok 0'],
  ['other', 'DELETE FROM public.profile_links WHERE id = :link', 'ok 0'],
  ['', 'UPDATE public.profile_links SET url = ''https://evil.example'' WHERE id = :link', 'ok 0'],
  ['', 'INSERT INTO public.profile_links (user_id, title, url, sort_order) VALUES (:me, ''x'', ''https://x.example'', 5)', '42501'],
  -- nor my song or my profile
  ['other', 'SELECT public.set_profile_music(:me, ''1'', ''Theirs'', ''A'', '''', '''')', '42501'],
  ['', 'SELECT public.set_profile_music(:me, ''1'', ''Theirs'', ''A'', '''', '''')', '42501'],
  ['other', 'UPDATE public.profiles SET bio = ''hacked'' WHERE id = :me', 'ok 0'],
  -- the owner does all of it
  ['me', 'INSERT INTO public.profile_links (user_id, title, url, sort_order) VALUES (:me, NULL, ''https://b.example'', 1)', 'ok 1'],
  ['me', 'UPDATE public.profile_links SET title = ''Home'' WHERE id = :link', 'ok 1'],
  ['me', 'SELECT public.set_profile_music(:me, ''1'', ''First'', ''A'', '''', '''')', 'ok 1'],
  ['me', 'SELECT public.set_profile_music(:me, ''2'', ''Second'', ''B'', '''', '''')', 'ok 1'],
  ['me', 'UPDATE public.profiles SET bio = ''new'', is_private = true WHERE id = :me', 'ok 1'],
  ['me', 'UPDATE public.profiles SET is_verified = true WHERE id = :me', '42501']
]);
SELECT pg_temp.expect('links', pg_temp.links(), 'Home=https://a.example -=https://b.example');
-- the second song replaced the first
SELECT pg_temp.expect('songs', pg_temp.songs(), 'Second:true');
SELECT pg_temp.expect('bio', (SELECT bio || ',' || is_private FROM public.profiles
                              WHERE id = pg_temp.v('me')), 'new,true');

SELECT pg_temp.cases(ARRAY[
  ['me', 'DELETE FROM public.profile_links WHERE id = :link', 'ok 1']
]);
SELECT pg_temp.expect('links after removal', pg_temp.links(), '-=https://b.example');

ROLLBACK;
