-- What a member may change of memberships and messages: with a session in both modes, the
-- column rules of a community's admins, senders and members; in every mode a message stays in
-- its community or mini chat with its sender. Run as the database owner against a migrated
-- database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/member_rows_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

SELECT pg_temp.ids(ARRAY['mut', 'ban', 'out', 'pal', 'priv', 'pub', 'msg_own', 'msg_mem',
                          'msg_out', 'leave_line', 'chat_str', 'chat_own', 'dm']);
INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['mut', 'ban', 'out', 'pal']) AS n;
INSERT INTO public.communities (id, owner_id, name, is_public)
VALUES (pg_temp.v('priv'), pg_temp.v('owner'), 'Private', false),
       (pg_temp.v('pub'), pg_temp.v('owner'), 'Open', true);
INSERT INTO public.community_members (community_id, user_id, role, status, muted)
VALUES (pg_temp.v('priv'), pg_temp.v('owner'), 'owner', 'active', false),
       (pg_temp.v('priv'), pg_temp.v('admin'), 'admin', 'active', false),
       (pg_temp.v('priv'), pg_temp.v('member'), 'member', 'active', false),
       (pg_temp.v('priv'), pg_temp.v('mut'), 'member', 'active', false),
       (pg_temp.v('priv'), pg_temp.v('ban'), 'member', 'banned', false),
       (pg_temp.v('pub'), pg_temp.v('out'), 'member', 'active', false);
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('msg_own'), pg_temp.v('priv'), pg_temp.v('owner'), 'hello'),
       (pg_temp.v('msg_mem'), pg_temp.v('priv'), pg_temp.v('member'), 'mine'),
       (pg_temp.v('msg_out'), pg_temp.v('pub'), pg_temp.v('out'), 'open');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, is_system_event,
                                       event_type)
VALUES (pg_temp.v('leave_line'), pg_temp.v('priv'), pg_temp.v('member'), 'mem left the community',
        true, 'member_left');
INSERT INTO public.mini_chats (id, participant_low, participant_high, created_by)
VALUES (pg_temp.v('chat_str'), least(pg_temp.v('stranger'), pg_temp.v('pal')),
        greatest(pg_temp.v('stranger'), pg_temp.v('pal')), pg_temp.v('stranger')),
       (pg_temp.v('chat_own'), least(pg_temp.v('owner'), pg_temp.v('admin')),
        greatest(pg_temp.v('owner'), pg_temp.v('admin')), pg_temp.v('owner'));
INSERT INTO public.mini_chat_messages (id, chat_id, sender_id, receiver_id, message_text)
VALUES (pg_temp.v('dm'), pg_temp.v('chat_str'), pg_temp.v('stranger'), pg_temp.v('pal'), 'hi');

-- The owner mutes one member through the procedure; the other was banned.
SELECT pg_temp.expect('owner mutes',
  pg_temp.run('owner', 'SELECT public.community_set_member_muted(:priv, :mut, true)', 'on'), 'ok 1');
-- A member kicked from the open community still holds their old message there.
UPDATE public.community_members SET status = 'removed'
 WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('out');

SELECT pg_temp.cases(ARRAY[
  -- another's message: only a thread mark and hiding it for oneself
  ['member', 'UPDATE public.community_messages SET message_text = ''forged'' WHERE id = :msg_own', '42501'],
  ['member', 'UPDATE public.community_messages SET is_deleted_for_everyone = true WHERE id = :msg_own', '42501'],
  ['member', 'UPDATE public.community_messages SET is_pinned = true, pinned_by = :member WHERE id = :msg_own', '42501'],
  ['member', 'UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:owner::text) WHERE id = :msg_own', '42501'],
  ['member', 'UPDATE public.community_messages SET has_thread = true WHERE id = :msg_own', 'ok 1'],
  ['member', 'UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:member::text) WHERE id = :msg_own', 'ok 1'],
  -- one's own message: edited and pinned in place, never handed to another sender or pinner
  ['member', 'UPDATE public.community_messages SET sender_id = :owner WHERE id = :msg_mem', '42501'],
  ['member', 'UPDATE public.community_messages SET is_pinned = true, pinned_by = :owner WHERE id = :msg_mem', '42501'],
  ['member', 'UPDATE public.community_messages SET community_id = :pub WHERE id = :msg_mem', '42501'],
  ['member', 'UPDATE public.community_messages SET message_text = ''edited'' WHERE id = :msg_mem', 'ok 1'],
  ['member', 'UPDATE public.community_messages SET is_pinned = true, pinned_by = :member, pinned_at = now() WHERE id = :msg_mem', 'ok 1'],
  ['member', 'UPDATE public.community_messages SET message_text = ''mem was made admin'' WHERE id = :leave_line', '42501'],
  -- an admin pins and removes others' messages, under their own name
  ['admin', 'UPDATE public.community_messages SET is_pinned = true, pinned_by = :admin, pinned_at = now() WHERE id = :msg_own', 'ok 1'],
  ['admin', 'UPDATE public.community_messages SET is_pinned = true, pinned_by = :owner WHERE id = :msg_mem', '42501'],
  ['admin', 'UPDATE public.community_messages SET deleted_by_admin = true WHERE id = :msg_mem', 'ok 1'],
  ['admin', 'UPDATE public.community_messages SET community_id = :pub WHERE id = :msg_own', '42501'],
  -- moves into a community or chat one does not belong to
  ['out', 'UPDATE public.community_messages SET community_id = :priv WHERE id = :msg_out', '42501'],
  ['stranger', 'UPDATE public.mini_chat_messages SET chat_id = :chat_own WHERE id = :dm', '42501'],
  ['stranger', 'UPDATE public.mini_chat_messages SET sender_id = :pal, receiver_id = :stranger WHERE id = :dm', '42501'],
  ['stranger', 'UPDATE public.mini_chat_messages SET message_text = ''edited'' WHERE id = :dm', 'ok 1'],
  -- mute, ban and role are the admins'; a member's personal options stay theirs
  ['mut', 'UPDATE public.community_members SET muted = false WHERE community_id = :priv AND user_id = :mut', '42501'],
  ['mut', 'SELECT public.community_set_my_notification_level(:priv, false)', 'ok 1'],
  ['mut', 'DELETE FROM public.community_members WHERE community_id = :priv AND user_id = :mut', 'ok 0'],
  ['mut', 'INSERT INTO public.community_messages (community_id, sender_id, message_text) VALUES (:priv, :mut, ''unmuted?'')', '42501'],
  ['ban', 'UPDATE public.community_members SET status = ''active'', is_banned = false WHERE community_id = :priv AND user_id = :ban', '42501'],
  ['ban', 'UPDATE public.community_members SET status = ''left'' WHERE community_id = :priv AND user_id = :ban', '42501'],
  ['ban', 'DELETE FROM public.community_members WHERE community_id = :priv AND user_id = :ban', 'ok 0'],
  ['member', 'UPDATE public.community_members SET role = ''admin'' WHERE community_id = :priv AND user_id = :member', '42501'],
  ['member', 'UPDATE public.community_members SET nickname = ''Owner'' WHERE community_id = :priv AND user_id = :member', '42501'],
  ['member', 'UPDATE public.community_members SET is_important = true, meme_autoplay_enabled = false WHERE community_id = :priv AND user_id = :member', 'ok 1'],
  ['member', 'SELECT public.community_set_my_notification_level(:priv, true)', 'ok 1']
], ARRAY['on', 'off']);

-- Without a session trust mode cannot tell callers apart, but nobody moves a message.
SELECT pg_temp.expect(c.what, pg_temp.run('', c.stmt, 'on'), '42501')
FROM (VALUES
  ('anon moves a message', 'UPDATE public.community_messages SET community_id = :pub WHERE id = :msg_own'),
  ('anon re-sends a message', 'UPDATE public.community_messages SET sender_id = :member WHERE id = :msg_own'),
  ('anon moves a mini chat message', 'UPDATE public.mini_chat_messages SET chat_id = :chat_own WHERE id = :dm')
) AS c(what, stmt);

SELECT pg_temp.expect('owner''s message kept',
  (SELECT message_text || ',' || sender_id || ',' || community_id || ',' || coalesce(pinned_by, '-')
   FROM public.community_messages WHERE id = pg_temp.v('msg_own')),
  'hello,' || pg_temp.v('owner') || ',' || pg_temp.v('priv') || ',' || pg_temp.v('admin'));
SELECT pg_temp.expect('member''s message kept',
  (SELECT sender_id || ',' || community_id || ',' || pinned_by
   FROM public.community_messages WHERE id = pg_temp.v('msg_mem')),
  pg_temp.v('member') || ',' || pg_temp.v('priv') || ',' || pg_temp.v('member'));
SELECT pg_temp.expect('kicked member''s message stays open',
  (SELECT community_id FROM public.community_messages WHERE id = pg_temp.v('msg_out')), pg_temp.v('pub'));
SELECT pg_temp.expect('mini chat message kept',
  (SELECT chat_id || ',' || sender_id FROM public.mini_chat_messages WHERE id = pg_temp.v('dm')),
  pg_temp.v('chat_str') || ',' || pg_temp.v('stranger'));
SELECT pg_temp.expect('still muted, still banned',
  (SELECT string_agg(user_id || ':' || status || ':' || muted, ',' ORDER BY user_id)
   FROM public.community_members
   WHERE community_id = pg_temp.v('priv') AND user_id IN (pg_temp.v('mut'), pg_temp.v('ban'))),
  (SELECT string_agg(u || ':' || s || ':' || m, ',' ORDER BY u)
   FROM (VALUES (pg_temp.v('mut'), 'active', 'true'), (pg_temp.v('ban'), 'banned', 'false')) AS x(u, s, m)));
SELECT pg_temp.expect('member''s own mute kept apart',
  (SELECT muted || ',' || notification_level FROM public.community_members
   WHERE community_id = pg_temp.v('priv') AND user_id = pg_temp.v('member')), 'false,none');

-- Leaving, and rejoining an open community, stay the member's own, in both modes; a private
-- community takes back who left only through a join or an admin.
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('pub'), pg_temp.v('member'), 'member', 'active'),
       (pg_temp.v('priv'), pg_temp.v('pal'), 'member', 'active');
SELECT pg_temp.cases(ARRAY[
  ['member', 'UPDATE public.community_members SET status = ''left'' WHERE community_id = :pub AND user_id = :member', 'ok 1'],
  ['member', 'UPDATE public.community_members SET status = ''active'' WHERE community_id = :pub AND user_id = :member', 'ok 1'],
  ['pal', 'UPDATE public.community_members SET status = ''left'' WHERE community_id = :priv AND user_id = :pal', 'ok 1'],
  ['pal', 'UPDATE public.community_members SET status = ''active'' WHERE community_id = :priv AND user_id = :pal', '42501']
], ARRAY['on', 'off']);
SELECT pg_temp.expect('a member of the open community again',
  (SELECT status FROM public.community_members
   WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('member')), 'active');
SELECT pg_temp.expect('still out of the private community',
  (SELECT status FROM public.community_members
   WHERE community_id = pg_temp.v('priv') AND user_id = pg_temp.v('pal')), 'left');

-- A private community's lock is told to its members only; its row stays readable by everyone.
SELECT pg_temp.expect('owner locks',
  pg_temp.run('owner', 'SELECT public.community_set_lock(:priv, ''number'', ''482915'')', 'on'), 'ok 1');
CREATE FUNCTION pg_temp.seen(p_caller text, p_query text, p_mode text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_state text := pg_temp.run(p_caller, format('SELECT set_config(''t.seen'', (%s)::text, true)',
                                               p_query), p_mode);
BEGIN
  RETURN CASE WHEN v_state LIKE 'ok %' THEN current_setting('t.seen') ELSE v_state END;
END
$$;
SELECT pg_temp.expect(format('%s as %s, trust=%s', c.what, coalesce(nullif(c.who, ''), 'anon'), m.mode),
                      pg_temp.seen(c.who, c.query, m.mode), c.want)
FROM (VALUES ('on'), ('off')) AS m(mode)
CROSS JOIN (VALUES
  ('settings', 'stranger', 'SELECT settings ? ''community_lock'' OR settings ? ''community_lock_type'' FROM public.communities WHERE id = :priv', 'false'),
  ('settings', '', 'SELECT settings ? ''community_lock'' OR settings ? ''community_lock_type'' FROM public.communities WHERE id = :priv', 'false'),
  ('preview facts', 'stranger', 'SELECT is_public FROM public.communities WHERE id = :priv', 'false'),
  ('lock state', 'member', 'SELECT public.community_lock_state(:priv)', '{"community_lock": true, "community_lock_type": "number"}'),
  ('lock state', 'stranger', 'SELECT public.community_lock_state(:priv)', '42501'),
  ('lock state naming a member', 'stranger', 'SELECT public.community_lock_state(:priv, :member)', '42501'),
  ('lock state naming nobody', '', 'SELECT public.community_lock_state(:priv)', '42501')
) AS c(what, who, query, want);
-- A caller without a session names the member it is, as with every procedure.
SELECT pg_temp.expect('lock state for a named member, trust=on',
  pg_temp.seen('', 'SELECT public.community_lock_state(:priv, :member)', 'on'),
  '{"community_lock": true, "community_lock_type": "number"}');

ROLLBACK;
