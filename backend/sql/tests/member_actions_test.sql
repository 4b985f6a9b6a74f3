-- Member moderation by procedure: the owner alone changes roles; admins mute, kick and rename
-- members (other admins while the community allows it); members only where the community lets
-- them; nobody touches the owner or their own row this way. With a session, direct writes of
-- another member's row change nothing; a membership turning "left" posts one system line; no
-- client posts one. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/member_actions_test.sql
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
  FOREACH v_name IN ARRAY ARRAY['owner', 'ann', 'abe', 'max', 'mia', 'out', 'com'] LOOP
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

CREATE FUNCTION pg_temp.member(p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce((SELECT role || ',' || coalesce(muted::text, '') || ',' || coalesce(nickname, '')
                   || ',' || status
                   FROM public.community_members
                   WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v(p_user)), 'gone')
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

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['owner', 'ann', 'abe', 'max', 'mia', 'out', 'com']) AS n;

INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['owner', 'ann', 'abe', 'max', 'mia', 'out']) AS n;
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'Com', pg_temp.v('com'), true);
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'owner', 'active'),
       (pg_temp.v('com'), pg_temp.v('ann'), 'admin', 'active'),
       (pg_temp.v('com'), pg_temp.v('abe'), 'admin', 'active'),
       (pg_temp.v('com'), pg_temp.v('max'), 'member', 'active'),
       (pg_temp.v('com'), pg_temp.v('mia'), 'member', 'active'),
       (pg_temp.v('com'), pg_temp.v('out'), 'admin', 'left');

SELECT pg_temp.cases(ARRAY[
  -- members and admins change no roles; a left admin is nobody
  ['max', 'SELECT public.community_remove_member(:com, :mia)', '42501'],
  ['max', 'SELECT public.community_set_member_muted(:com, :mia, true)', '42501'],
  ['ann', 'SELECT public.community_set_member_role(:com, :max, ''admin'')', '42501'],
  ['out', 'SELECT public.community_set_member_muted(:com, :max, true)', '42501'],
  -- the owner promotes and mutes; nobody edits the owner or themselves
  ['owner', 'SELECT public.community_set_member_role(:com, :max, ''admin'')', 'ok 1'],
  ['owner', 'SELECT public.community_set_member_role(:com, :max, ''owner'')', '22023'],
  ['owner', 'SELECT public.community_set_member_muted(:com, :mia, true)', 'ok 1'],
  ['owner', 'SELECT public.community_remove_member(:com, :owner)', '42501'],
  ['ann', 'SELECT public.community_remove_member(:com, :owner)', '42501'],
  ['ann', 'SELECT public.community_set_member_muted(:com, :ann, true)', '42501'],
  ['ann', 'SELECT public.community_set_member_nickname(:com, :owner, ''boss'')', '42501'],
  -- admins edit members and, by default, other admins
  ['ann', 'SELECT public.community_set_member_nickname(:com, :mia, ''  Mimi  '')', 'ok 1'],
  ['ann', 'SELECT public.community_set_member_muted(:com, :abe, true)', 'ok 1'],
  ['ann', 'SELECT public.community_remove_member(:com, :out)', 'P0002'],
  -- without a session the nickname has no caller
  ['', 'SELECT public.community_set_member_nickname(:com, :mia, ''x'')', '42501']
]);
SELECT pg_temp.expect('max promoted', pg_temp.member('max'), 'admin,false,,active');
SELECT pg_temp.expect('mia muted and named', pg_temp.member('mia'), 'member,true,Mimi,active');
SELECT pg_temp.expect('abe muted', pg_temp.member('abe'), 'admin,true,,active');

UPDATE public.communities
   SET settings = '{"admins_can_edit_admins": false, "members_can_edit_members": "true"}'
 WHERE id = pg_temp.v('com');
SELECT pg_temp.cases(ARRAY[
  ['ann', 'SELECT public.community_set_member_muted(:com, :max, false)', '42501'],
  ['ann', 'SELECT public.community_set_member_nickname(:com, :mia, '''')', 'ok 1'],
  -- only a JSON true lets members edit members
  ['mia', 'SELECT public.community_set_member_muted(:com, :max, true)', '42501']
]);
SELECT pg_temp.expect('blank nickname clears', pg_temp.member('mia'), 'member,true,,active');

UPDATE public.communities SET settings = '{"members_can_edit_members": true}'
 WHERE id = pg_temp.v('com');
UPDATE public.community_members SET role = 'member'
 WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v('max');
SELECT pg_temp.cases(ARRAY[
  ['mia', 'SELECT public.community_set_member_muted(:com, :max, true)', 'ok 1'],
  ['mia', 'SELECT public.community_remove_member(:com, :ann)', '42501'],
  -- with a session, another member's row does not change directly, not even an admin's write
  ['ann', 'UPDATE public.community_members SET role = ''admin'' WHERE community_id = :com AND user_id = :max', 'ok 0'],
  ['ann', 'DELETE FROM public.community_members WHERE community_id = :com AND user_id = :max', 'ok 0'],
  ['ann', 'INSERT INTO public.community_members (community_id, user_id, role) VALUES (:com, gen_random_uuid()::text, ''member'')', '42501'],
  ['max', 'UPDATE public.community_members SET meme_autoplay_enabled = false WHERE community_id = :com AND user_id = :max', 'ok 1'],
  -- no client posts a system line, signed in or not
  ['max', 'INSERT INTO public.community_messages (community_id, sender_id, message_text, is_system_event) VALUES (:com, :max, ''x'', true)', '42501'],
  ['', 'INSERT INTO public.community_messages (community_id, sender_id, message_text, is_system_event) VALUES (:com, :max, ''x'', true)', '42501']
]);
SELECT pg_temp.expect('max untouched by direct writes', pg_temp.member('max'), 'member,true,,active');

-- Trust mode without a session: the caller the client names, and only with its standing.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT public.community_remove_member(:com, :max, :out)', '42501'],
  ['', 'SELECT public.community_remove_member(:com, :max)', '42501'],
  ['', 'SELECT public.community_remove_member(:com, :max, :owner)', 'ok 1']
]);
SELECT pg_temp.expect('max kicked', pg_temp.member('max'), 'gone');
SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT public.community_remove_member(:com, :mia, :owner)', '42501']
]);

-- Leaving posts one line under the leaver with the times the backend stamped (the client's are
-- ignored: the rejoin delay is 10 minutes from the leaving time); leaving again posts nothing.
SELECT pg_temp.cases(ARRAY[
  ['mia', 'UPDATE public.community_members SET status = ''left'', left_at = ''2026-01-02T03:04:05Z'', rejoin_after = ''2026-01-02T03:14:05Z'' WHERE community_id = :com AND user_id = :mia', 'ok 1'],
  ['mia', 'UPDATE public.community_members SET status = ''left'' WHERE community_id = :com AND user_id = :mia', 'ok 1']
]);
SELECT pg_temp.expect('one line', (
  SELECT count(*)::text || ' ' || min(sender_id) || ' ' || min(message_text) || ' '
         || min(message_type) || ' '
         || (min((event_metadata ->> 'rejoin_after')::timestamptz)
             - min((event_metadata ->> 'left_at')::timestamptz))::text
         || ' ' || min(event_metadata ->> 'username')
  FROM public.community_messages
  WHERE community_id = pg_temp.v('com') AND event_type = 'member_left' AND is_system_event),
  '1 ' || pg_temp.v('mia') || ' mia left the community system 00:10:00 mia');

ROLLBACK;
