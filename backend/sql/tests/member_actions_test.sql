-- Member moderation by procedure: the owner alone changes roles; admins mute, kick and rename
-- members (other admins while the community allows it); members only where the community lets
-- them; nobody touches the owner or their own row this way. With a session, direct writes of
-- another member's row change nothing; a membership turning "left" posts one system line; no
-- client posts one. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/member_actions_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

CREATE FUNCTION pg_temp.member(p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce((SELECT role || ',' || coalesce(muted::text, '') || ',' || coalesce(nickname, '')
                   || ',' || status
                   FROM public.community_members
                   WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v(p_user)), 'gone')
$$;

SELECT pg_temp.ids(ARRAY['abe', 'mia', 'out']);
INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['abe', 'mia', 'out']) AS n;
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('com'), pg_temp.v('abe'), 'admin', 'active'),
       (pg_temp.v('com'), pg_temp.v('mia'), 'member', 'active'),
       (pg_temp.v('com'), pg_temp.v('out'), 'admin', 'left');

SELECT pg_temp.cases(ARRAY[
  -- members and admins change no roles; a left admin is nobody
  ['member', 'SELECT public.community_remove_member(:com, :mia)', '42501'],
  ['member', 'SELECT public.community_set_member_muted(:com, :mia, true)', '42501'],
  ['admin', 'SELECT public.community_set_member_role(:com, :member, ''admin'')', '42501'],
  ['out', 'SELECT public.community_set_member_muted(:com, :member, true)', '42501'],
  -- the owner promotes and mutes; nobody edits the owner or themselves
  ['owner', 'SELECT public.community_set_member_role(:com, :member, ''admin'')', 'ok 1'],
  ['owner', 'SELECT public.community_set_member_role(:com, :member, ''owner'')', '22023'],
  ['owner', 'SELECT public.community_set_member_muted(:com, :mia, true)', 'ok 1'],
  ['owner', 'SELECT public.community_remove_member(:com, :owner)', '42501'],
  ['admin', 'SELECT public.community_remove_member(:com, :owner)', '42501'],
  ['admin', 'SELECT public.community_set_member_muted(:com, :admin, true)', '42501'],
  ['admin', 'SELECT public.community_set_member_nickname(:com, :owner, ''boss'')', '42501'],
  -- admins edit members and, by default, other admins
  ['admin', 'SELECT public.community_set_member_nickname(:com, :mia, ''  Mimi  '')', 'ok 1'],
  ['admin', 'SELECT public.community_set_member_muted(:com, :abe, true)', 'ok 1'],
  ['admin', 'SELECT public.community_remove_member(:com, :out)', 'P0002'],
  -- without a session the nickname has no caller
  ['', 'SELECT public.community_set_member_nickname(:com, :mia, ''x'')', '42501']
]);
SELECT pg_temp.expect('member promoted', pg_temp.member('member'), 'admin,false,,active');
SELECT pg_temp.expect('mia muted and named', pg_temp.member('mia'), 'member,true,Mimi,active');
SELECT pg_temp.expect('abe muted', pg_temp.member('abe'), 'admin,true,,active');

UPDATE public.communities
   SET settings = '{"admins_can_edit_admins": false, "members_can_edit_members": "true"}'
 WHERE id = pg_temp.v('com');
SELECT pg_temp.cases(ARRAY[
  ['admin', 'SELECT public.community_set_member_muted(:com, :member, false)', '42501'],
  ['admin', 'SELECT public.community_set_member_nickname(:com, :mia, '''')', 'ok 1'],
  -- only a JSON true lets members edit members
  ['mia', 'SELECT public.community_set_member_muted(:com, :member, true)', '42501']
]);
SELECT pg_temp.expect('blank nickname clears', pg_temp.member('mia'), 'member,true,,active');

UPDATE public.communities SET settings = '{"members_can_edit_members": true}'
 WHERE id = pg_temp.v('com');
UPDATE public.community_members SET role = 'member'
 WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v('member');
SELECT pg_temp.cases(ARRAY[
  ['mia', 'SELECT public.community_set_member_muted(:com, :member, true)', 'ok 1'],
  ['mia', 'SELECT public.community_remove_member(:com, :admin)', '42501'],
  -- with a session, another member's row does not change directly, not even an admin's write
  ['admin', 'UPDATE public.community_members SET role = ''admin'' WHERE community_id = :com AND user_id = :member', 'ok 0'],
  ['admin', 'DELETE FROM public.community_members WHERE community_id = :com AND user_id = :member', 'ok 0'],
  ['admin', 'INSERT INTO public.community_members (community_id, user_id, role) VALUES (:com, gen_random_uuid()::text, ''member'')', '42501'],
  ['member', 'UPDATE public.community_members SET meme_autoplay_enabled = false WHERE community_id = :com AND user_id = :member', 'ok 1'],
  -- no client posts a system line, signed in or not
  ['member', 'INSERT INTO public.community_messages (community_id, sender_id, message_text, is_system_event) VALUES (:com, :member, ''x'', true)', '42501'],
  ['', 'INSERT INTO public.community_messages (community_id, sender_id, message_text, is_system_event) VALUES (:com, :member, ''x'', true)', '42501']
]);
SELECT pg_temp.expect('member untouched by direct writes', pg_temp.member('member'), 'member,true,,active');

-- Trust mode without a session: the caller the client names, and only with its standing.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT public.community_remove_member(:com, :member, :out)', '42501'],
  ['', 'SELECT public.community_remove_member(:com, :member)', '42501'],
  ['', 'SELECT public.community_remove_member(:com, :member, :owner)', 'ok 1']
]);
SELECT pg_temp.expect('member kicked', pg_temp.member('member'), 'gone');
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
