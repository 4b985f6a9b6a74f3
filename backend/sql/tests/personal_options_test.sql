-- A member's own options: favourite and mute write the caller's membership rows only; clearing
-- the chat hides the community's present messages from the caller alone and keeps the others'
-- hidden-for lists; a report with a session names the session's user. Run as the database owner
-- against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/personal_options_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_sql as the caller (authenticated with p_sub, or anon when p_sub is null) with
-- :owner, :ann, ... replaced by the fixture's ids; 'ok' with the rows written, or the SQLSTATE.
CREATE FUNCTION pg_temp.run(p_sub text, p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_name text;
  v_rows bigint;
  v_role text := CASE WHEN p_sub IS NULL THEN 'anon' ELSE 'authenticated' END;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['owner', 'max', 'mia', 'out', 'com', 'm1', 'm2'] LOOP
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

CREATE FUNCTION pg_temp.expect(p_what text, p_got text, p_want text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_got IS DISTINCT FROM p_want THEN
    RAISE EXCEPTION '%: got %, expected %', p_what, p_got, p_want;
  END IF;
END
$$;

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

CREATE FUNCTION pg_temp.member(p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce((SELECT coalesce(is_favorite::text, '') || ',' || coalesce(muted::text, '')
                   || ',' || coalesce(notification_level, '')
                   FROM public.community_members
                   WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v(p_user)), 'gone')
$$;

CREATE FUNCTION pg_temp.hidden(p_message text) RETURNS text
LANGUAGE sql AS $$
  SELECT deleted_for_user_ids::text FROM public.community_messages WHERE id = pg_temp.v(p_message)
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['owner', 'max', 'mia', 'out', 'com', 'm1', 'm2']) AS n;

INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['owner', 'max', 'mia', 'out']) AS n;
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'Com', pg_temp.v('com'), true);
INSERT INTO public.community_members (community_id, user_id, role, status, notification_level)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'owner', 'active', NULL),
       (pg_temp.v('com'), pg_temp.v('max'), 'member', 'active', NULL),
       (pg_temp.v('com'), pg_temp.v('mia'), 'member', 'active', 'none');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text,
                                       deleted_for_user_ids)
VALUES (pg_temp.v('m1'), pg_temp.v('com'), pg_temp.v('owner'), 'hello', NULL),
       (pg_temp.v('m2'), pg_temp.v('com'), pg_temp.v('mia'), 'hi', jsonb_build_array(pg_temp.v('mia')));

SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.cases(ARRAY[
  ['max', 'SELECT public.community_set_favorite(:com, true)', 'ok 1'],
  ['max', 'SELECT public.community_set_my_notification_level(:com, true)', 'ok 1'],
  ['mia', 'SELECT public.community_set_my_notification_level(:com, false)', 'ok 1'],
  ['max', 'SELECT public.community_set_favorite(:com, NULL)', '22023'],
  -- nobody outside the community, and nobody without a session in strict mode
  ['out', 'SELECT public.community_set_favorite(:com, true)', '42501'],
  ['out', 'SELECT public.community_clear_chat_for_me(:com)', '42501'],
  ['', 'SELECT public.community_set_favorite(:com, true, :mia)', '42501'],
  ['max', 'SELECT public.community_set_favorite(gen_random_uuid()::text, true)', 'P0002']
]);
SELECT pg_temp.expect('max favourite and muted', pg_temp.member('max'), 'true,false,none');
-- an old "none" no longer silences after unmuting
SELECT pg_temp.expect('mia unmuted', pg_temp.member('mia'), 'false,false,all');
SELECT pg_temp.expect('owner untouched', pg_temp.member('owner'), 'false,false,');

-- Clearing twice hides each message once for max and keeps mia's own hiding.
SELECT pg_temp.cases(ARRAY[
  ['max', 'SELECT public.community_clear_chat_for_me(:com)', 'ok 1'],
  ['max', 'SELECT public.community_clear_chat_for_me(:com)', 'ok 1']
]);
SELECT pg_temp.expect('m1 hidden for max', pg_temp.hidden('m1'),
                      jsonb_build_array(pg_temp.v('max'))::text);
SELECT pg_temp.expect('m2 hidden for mia and max', pg_temp.hidden('m2'),
                      jsonb_build_array(pg_temp.v('mia'), pg_temp.v('max'))::text);
INSERT INTO public.community_messages (community_id, sender_id, message_text)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'after');
SELECT pg_temp.expect('a later message stays', (
  SELECT deleted_for_user_ids::text FROM public.community_messages
  WHERE community_id = pg_temp.v('com') AND message_text = 'after'), '[]');

-- Reports: with a session the reporter is the session's user; without one it stays as sent.
SELECT pg_temp.cases(ARRAY[
  ['max', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, NULL, ''a'')', 'ok 1'],
  ['max', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, :mia, ''b'')', 'ok 1'],
  ['', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, NULL, ''c'')', 'ok 1'],
  ['', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, :mia, ''d'')', '42501']
]);
SELECT pg_temp.expect('reporters', (
  SELECT string_agg(reason || '=' || coalesce(replace(reporter_id, pg_temp.v('max'), 'max'), '-'),
                    ' ' ORDER BY reason)
  FROM public.community_reports WHERE community_id = pg_temp.v('com')), 'a=max b=max c=-');

-- Trust mode without a session: the caller the client names.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT public.community_set_favorite(:com, true, :mia)', 'ok 1'],
  ['', 'SELECT public.community_set_favorite(:com, true)', '42501'],
  ['', 'SELECT public.community_clear_chat_for_me(:com, :owner)', 'ok 1']
]);
SELECT pg_temp.expect('mia favourite', pg_temp.member('mia'), 'true,false,all');
SELECT pg_temp.expect('m1 hidden for max and owner', pg_temp.hidden('m1'),
                      jsonb_build_array(pg_temp.v('max'), pg_temp.v('owner'))::text);

ROLLBACK;
