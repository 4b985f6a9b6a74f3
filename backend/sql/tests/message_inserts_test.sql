-- What a new message may carry: with a session in both modes, the column rules an edit is held
-- to; for every client the server's time, an id that is no pending copy's, and a mini chat
-- message between its chat's two people. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/message_inserts_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

SELECT pg_temp.ids(ARRAY['priv', 'mine', 'dm', 'dm_msg', 'uuid_id']);
-- A private community with one-day disappearing messages.
INSERT INTO public.communities (id, owner_id, name, is_public, settings)
VALUES (pg_temp.v('priv'), pg_temp.v('owner'), 'Private', false, '{"disappearing_seconds": 86400}');
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('priv'), pg_temp.v('owner'), 'owner', 'active'),
       (pg_temp.v('priv'), pg_temp.v('admin'), 'admin', 'active'),
       (pg_temp.v('priv'), pg_temp.v('member'), 'member', 'active');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('mine'), pg_temp.v('priv'), pg_temp.v('member'), 'mine');
INSERT INTO public.mini_chats (id, participant_low, participant_high, created_by)
VALUES (pg_temp.v('dm'), least(pg_temp.v('stranger'), pg_temp.v('member')),
        greatest(pg_temp.v('stranger'), pg_temp.v('member')), pg_temp.v('stranger'));
INSERT INTO public.mini_chat_messages (id, chat_id, sender_id, receiver_id, message_text)
VALUES (pg_temp.v('dm_msg'), pg_temp.v('dm'), pg_temp.v('stranger'), pg_temp.v('member'), 'hi');

CREATE FUNCTION pg_temp.post(p_columns text, p_values text) RETURNS text
LANGUAGE sql AS $$
  SELECT format('INSERT INTO public.community_messages (community_id, sender_id, message_text, %s) '
                'VALUES (:priv, %s)', p_columns, p_values)
$$;

SELECT pg_temp.cases(ARRAY[
  -- what an edit refuses, a new message may not carry either
  ['member', pg_temp.post('is_pinned, pinned_by', ':member, ''x'', true, :owner'), '42501'],
  ['member', pg_temp.post('deleted_for_user_ids', ':member, ''x'', jsonb_build_array(:owner::text)'), '42501'],
  ['member', pg_temp.post('deleted_for_user_ids', ':member, ''x'', jsonb_build_array(:member::text, :owner::text)'), '42501'],
  ['member', pg_temp.post('deleted_by_admin, is_deleted', ':member, ''x'', true, true'), '42501'],
  ['admin', pg_temp.post('is_pinned, pinned_by', ':admin, ''x'', true, :owner'), '42501'],
  ['admin', pg_temp.post('deleted_for_user_ids', ':admin, ''x'', jsonb_build_array(:member::text)'), '42501'],
  -- an upsert that inserts meets the same rules; one that lands on a stored row, an edit's
  ['member', pg_temp.post('id, pinned_by', ':member, ''x'', gen_random_uuid()::text, :owner') || ' ON CONFLICT (id) DO NOTHING', '42501'],
  ['member', pg_temp.post('id, created_at', ':member, ''upserted'', :mine, ''2099-01-01T00:00:00Z''') || ' ON CONFLICT (id) DO UPDATE SET message_text = excluded.message_text, created_at = excluded.created_at', 'ok 1'],
  -- the forms of the client's pending copies are no stored message's id
  ['member', pg_temp.post('id', ':member, ''x'', ''local_1700000000000000'''), '42501'],
  ['member', pg_temp.post('id', ':member, ''x'', ''gif_1700000000000000'''), '42501'],
  ['member', pg_temp.post('id', ':member, ''x'', ''file_1700000000000_42'''), '42501'],
  ['member', 'UPDATE public.community_messages SET id = ''local_1'' WHERE id = :mine', '42501'],
  -- what the client's sends carry, and what the sender or an admin may set on their own
  ['member', pg_temp.post('message_type, created_at', ':member, ''late'', ''text'', ''2099-01-01T00:00:00Z'''), 'ok 1'],
  ['member', pg_temp.post('message_type, is_forwarded, metadata', ':member, ''fwd'', ''text'', true, ''{"forwarded_label": "Forwarded message"}'''), 'ok 1'],
  ['member', pg_temp.post('is_pinned, pinned_by, pinned_at', ':member, ''pinned'', true, :member, now()'), 'ok 1'],
  ['member', pg_temp.post('deleted_for_user_ids', ':member, ''hidden'', jsonb_build_array(:member::text)'), 'ok 1'],
  ['admin', pg_temp.post('is_pinned, pinned_by, deleted_by_admin', ':admin, ''by admin'', true, :admin, true'), 'ok 1'],
  -- an edit keeps the time and the expiry
  ['member', 'UPDATE public.community_messages SET created_at = ''2099-01-01T00:00:00Z'', expires_at = NULL WHERE id = :mine', 'ok 1'],
  -- a mini chat's message goes between its two people, at the server's time
  ['stranger', 'INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text) VALUES (:dm, :stranger, :owner, ''x'')', '42501'],
  ['stranger', 'INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text) VALUES (:dm, :stranger, :stranger, ''x'')', '42501'],
  ['stranger', 'INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text, created_at) VALUES (:dm, :stranger, :member, ''late'', ''2099-01-01T00:00:00Z'')', 'ok 1'],
  ['stranger', 'UPDATE public.mini_chat_messages SET created_at = ''2099-01-01T00:00:00Z'' WHERE id = :dm_msg', 'ok 1']
], ARRAY['on', 'off']);

-- Without a session trust mode keeps the hosted freedom of columns, but not of time or ids.
SELECT pg_temp.cases(ARRAY[
  ['', pg_temp.post('created_at', ':member, ''anon late'', ''2099-01-01T00:00:00Z'''), 'ok 1'],
  ['', pg_temp.post('id', ':member, ''x'', ''voice_1700000000000000'''), '42501'],
  ['', pg_temp.post('id', ':member, ''uuid'', :uuid_id'), 'ok 1'],
  ['', 'INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text) VALUES (:dm, :owner, :member, ''x'')', '42501'],
  ['', 'INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text, created_at) VALUES (:dm, :member, :stranger, ''anon late'', ''2099-01-01T00:00:00Z'')', 'ok 1']
], ARRAY['on']);

SELECT pg_temp.expect('every message at the server''s time, expiring a day on',
  (SELECT string_agg(DISTINCT (created_at = now())::text || ','
                             || (expires_at IS NOT DISTINCT FROM now() + interval '1 day')::text, ';')
   FROM public.community_messages WHERE community_id = pg_temp.v('priv')),
  'true,true');
SELECT pg_temp.expect('stored messages',
  (SELECT count(*) FROM public.community_messages WHERE community_id = pg_temp.v('priv'))::text, '13');
SELECT pg_temp.expect('the upsert edited in place',
  (SELECT message_text FROM public.community_messages WHERE id = pg_temp.v('mine')), 'upserted');
SELECT pg_temp.expect('the chat''s last activity',
  (SELECT last_activity_at = now() FROM public.communities WHERE id = pg_temp.v('priv'))::text, 'true');
SELECT pg_temp.expect('the client''s own id kept',
  (SELECT message_text FROM public.community_messages WHERE id = pg_temp.v('uuid_id')), 'uuid');
SELECT pg_temp.expect('mini chat messages at the server''s time',
  (SELECT string_agg(DISTINCT (created_at = now())::text, ';') || ',' || count(*)
   FROM public.mini_chat_messages WHERE chat_id = pg_temp.v('dm')), 'true,4');
SELECT pg_temp.expect('the mini chat''s last message',
  (SELECT last_message || ',' || (last_message_at = now())::text FROM public.mini_chats
   WHERE id = pg_temp.v('dm')), 'anon late,true');

ROLLBACK;
