-- A member's own options: favourite and mute write the caller's membership rows only; clearing
-- the chat hides the community's present messages from the caller alone and keeps the others'
-- hidden-for lists; a report with a session names the session's user. Run as the database owner
-- against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/personal_options_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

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

SELECT pg_temp.ids(ARRAY['mia', 'm1', 'm2']);
INSERT INTO public.profiles (id, username) VALUES (pg_temp.v('mia'), 'mia');
INSERT INTO public.community_members (community_id, user_id, role, status, notification_level)
VALUES (pg_temp.v('com'), pg_temp.v('mia'), 'member', 'active', 'none');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text,
                                       deleted_for_user_ids)
VALUES (pg_temp.v('m1'), pg_temp.v('com'), pg_temp.v('owner'), 'hello', NULL),
       (pg_temp.v('m2'), pg_temp.v('com'), pg_temp.v('mia'), 'hi', jsonb_build_array(pg_temp.v('mia')));

SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.cases(ARRAY[
  ['member', 'SELECT public.community_set_favorite(:com, true)', 'ok 1'],
  ['member', 'SELECT public.community_set_my_notification_level(:com, true)', 'ok 1'],
  ['mia', 'SELECT public.community_set_my_notification_level(:com, false)', 'ok 1'],
  ['member', 'SELECT public.community_set_favorite(:com, NULL)', '22023'],
  -- nobody outside the community, and nobody without a session in strict mode
  ['stranger', 'SELECT public.community_set_favorite(:com, true)', '42501'],
  ['stranger', 'SELECT public.community_clear_chat_for_me(:com)', '42501'],
  ['', 'SELECT public.community_set_favorite(:com, true, :mia)', '42501'],
  ['member', 'SELECT public.community_set_favorite(gen_random_uuid()::text, true)', 'P0002']
]);
SELECT pg_temp.expect('member favourite and muted', pg_temp.member('member'), 'true,false,none');
-- an old "none" no longer silences after unmuting
SELECT pg_temp.expect('mia unmuted', pg_temp.member('mia'), 'false,false,all');
SELECT pg_temp.expect('owner untouched', pg_temp.member('owner'), 'false,false,');

-- Clearing twice hides each message once for the member and keeps mia's own hiding.
SELECT pg_temp.cases(ARRAY[
  ['member', 'SELECT public.community_clear_chat_for_me(:com)', 'ok 1'],
  ['member', 'SELECT public.community_clear_chat_for_me(:com)', 'ok 1']
]);
SELECT pg_temp.expect('m1 hidden for member', pg_temp.hidden('m1'),
                      jsonb_build_array(pg_temp.v('member'))::text);
SELECT pg_temp.expect('m2 hidden for mia and member', pg_temp.hidden('m2'),
                      jsonb_build_array(pg_temp.v('mia'), pg_temp.v('member'))::text);
INSERT INTO public.community_messages (community_id, sender_id, message_text)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'after');
SELECT pg_temp.expect('a later message stays', (
  SELECT deleted_for_user_ids::text FROM public.community_messages
  WHERE community_id = pg_temp.v('com') AND message_text = 'after'), '[]');

-- Reports: with a session the reporter is the session's user; without one it stays as sent.
SELECT pg_temp.cases(ARRAY[
  ['member', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, NULL, ''a'')', 'ok 1'],
  ['member', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, :mia, ''b'')', 'ok 1'],
  ['', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, NULL, ''c'')', 'ok 1'],
  ['', 'INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:com, :mia, ''d'')', '42501']
]);
SELECT pg_temp.expect('reporters', (
  SELECT string_agg(reason || '=' || coalesce(replace(reporter_id, pg_temp.v('member'), 'member'), '-'),
                    ' ' ORDER BY reason)
  FROM public.community_reports WHERE community_id = pg_temp.v('com')), 'a=member b=member c=-');

-- Trust mode without a session: the caller the client names.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT public.community_set_favorite(:com, true, :mia)', 'ok 1'],
  ['', 'SELECT public.community_set_favorite(:com, true)', '42501'],
  ['', 'SELECT public.community_clear_chat_for_me(:com, :owner)', 'ok 1']
]);
SELECT pg_temp.expect('mia favourite', pg_temp.member('mia'), 'true,false,all');
SELECT pg_temp.expect('m1 hidden for member and owner', pg_temp.hidden('m1'),
                      jsonb_build_array(pg_temp.v('member'), pg_temp.v('owner'))::text);

ROLLBACK;
