-- Thoughts: a note is read by its author and accepted followers until it expires, with its media
-- row; nobody else reads, writes or deletes it. Run as the database owner against a migrated
-- database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/notes_visibility_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

\ir expect.sql

-- Runs p_sql as p_caller (no session when null) and answers its row count, or the SQLSTATE it
-- failed with.
CREATE FUNCTION pg_temp.run_as(p_caller text, p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_role text := CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END;
  v_rows bigint;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_strip_nulls(json_build_object('role', v_role, 'sub', p_caller))::text,
                     true);
  PERFORM set_config('role', v_role, true);
  BEGIN
    EXECUTE p_sql;
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    PERFORM set_config('role', 'none', true);
    RETURN v_rows::text;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

-- The ids of the fixture's notes p_caller reads, in name order.
CREATE FUNCTION pg_temp.seen(p_caller text, p_table text DEFAULT 'notes') RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_names text;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_strip_nulls(json_build_object(
                       'role', CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END,
                       'sub', p_caller))::text, true);
  PERFORM set_config('role', CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END,
                     true);
  EXECUTE format('SELECT string_agg(x.content, '','' ORDER BY x.content) FROM ('
                 '  SELECT n.content FROM public.notes n WHERE %L = ''notes'' '
                 '    AND n.id = ANY (ARRAY[%L, %L, %L, %L])'
                 '  UNION ALL'
                 '  SELECT ''media:'' || m.media_url FROM public.notes_media m WHERE %L = ''media'' '
                 '    AND m.note_id = ANY (ARRAY[%L, %L, %L, %L])) x',
                 p_table, pg_temp.v('fresh'), pg_temp.v('expired'), pg_temp.v('old'),
                 pg_temp.v('cats'), p_table, pg_temp.v('fresh'), pg_temp.v('expired'),
                 pg_temp.v('old'), pg_temp.v('cats'))
  INTO v_names;
  PERFORM set_config('role', 'none', true);
  RETURN coalesce(v_names, '');
END
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ava', 'ben', 'cat', 'dan', 'eve', 'fresh', 'expired', 'old', 'cats']) AS n;

INSERT INTO public.followers (follower_id, following_id, status)
VALUES (pg_temp.v('ben'), pg_temp.v('ava'), 'accepted'),
       (pg_temp.v('dan'), pg_temp.v('ava'), 'pending'),
       (pg_temp.v('ava'), pg_temp.v('cat'), 'accepted');
-- eve signs in under an auth id linked to a profile that follows ava.
INSERT INTO public.user_accounts (profile_id, auth_user_id, user_id, installation_id)
VALUES (pg_temp.v('eve') || '-profile', pg_temp.v('eve'), pg_temp.v('eve'), 'install');
INSERT INTO public.followers (follower_id, following_id, status)
VALUES (pg_temp.v('eve') || '-profile', pg_temp.v('ava'), 'accepted');

INSERT INTO public.notes (id, user_id, content, expires_at, created_at)
VALUES (pg_temp.v('fresh'), pg_temp.v('ava'), 'fresh', now() + interval '23 hours', now()),
       (pg_temp.v('expired'), pg_temp.v('ava'), 'expired', now() - interval '1 second',
        now() - interval '2 hours'),
       (pg_temp.v('old'), pg_temp.v('ava'), 'old', NULL, now() - interval '24 hours 1 second'),
       (pg_temp.v('cats'), pg_temp.v('cat'), 'cats', now() + interval '1 hour', now());
INSERT INTO public.notes_media (note_id, media_type, media_url, preview_url, metadata)
VALUES (pg_temp.v('fresh'), 'gif', 'a.gif', 'a.gif', '{}'),
       (pg_temp.v('cats'), 'gif', 'c.gif', 'c.gif', '{}');

-- Trust mode is the default; the rule does not depend on it.
SELECT pg_temp.expect('author reads own live note and whom she follows',
                      pg_temp.seen(pg_temp.v('ava')), 'cats,fresh');
SELECT pg_temp.expect('accepted follower', pg_temp.seen(pg_temp.v('ben')), 'fresh');
SELECT pg_temp.expect('follower through a linked id', pg_temp.seen(pg_temp.v('eve')), 'fresh');
SELECT pg_temp.expect('pending follower', pg_temp.seen(pg_temp.v('dan')), '');
SELECT pg_temp.expect('stranger', pg_temp.seen(pg_temp.v('cat') || 'x'), '');
SELECT pg_temp.expect('no session', pg_temp.seen(NULL), '');
SELECT pg_temp.expect('the follow goes one way', pg_temp.seen(pg_temp.v('cat')), 'cats');
SELECT pg_temp.expect('follower reads the media row', pg_temp.seen(pg_temp.v('ben'), 'media'),
                      'media:a.gif');
SELECT pg_temp.expect('stranger reads no media row', pg_temp.seen(pg_temp.v('dan'), 'media'), '');

SELECT pg_temp.expect('writing as someone else',
  pg_temp.run_as(pg_temp.v('ben'), format('INSERT INTO public.notes (user_id, content, expires_at) '
                                          'VALUES (%L, ''x'', now() + interval ''1 day'')',
                                          pg_temp.v('ava'))), '42501');
SELECT pg_temp.expect('writing as oneself',
  pg_temp.run_as(pg_temp.v('ben'), format('INSERT INTO public.notes (user_id, content, expires_at) '
                                          'VALUES (%L, ''x'', now() + interval ''1 day'')',
                                          pg_temp.v('ben'))), '1');
SELECT pg_temp.expect('no session writes nothing',
  pg_temp.run_as(NULL, format('INSERT INTO public.notes (user_id, content) VALUES (%L, ''x'')',
                              pg_temp.v('ava'))), '42501');
SELECT pg_temp.expect('media row on another''s note',
  pg_temp.run_as(pg_temp.v('ben'), format('INSERT INTO public.note_media (note_id, media_url) '
                                          'VALUES (%L, ''b.gif'')', pg_temp.v('fresh'))), '42501');

SELECT pg_temp.expect('follower deletes nothing',
  pg_temp.run_as(pg_temp.v('ben'), format('DELETE FROM public.notes WHERE id = %L',
                                          pg_temp.v('fresh'))), '0');
SELECT pg_temp.expect('follower keeps the media row',
  pg_temp.run_as(pg_temp.v('ben'), format('DELETE FROM public.notes_media WHERE note_id = %L',
                                          pg_temp.v('fresh'))), '0');
SELECT pg_temp.expect('author deletes the media row',
  pg_temp.run_as(pg_temp.v('ava'), format('DELETE FROM public.notes_media WHERE note_id = %L',
                                          pg_temp.v('fresh'))), '1');
SELECT pg_temp.expect('author deletes the note',
  pg_temp.run_as(pg_temp.v('ava'), format('DELETE FROM public.notes WHERE id = %L',
                                          pg_temp.v('fresh'))), '1');

ROLLBACK;
