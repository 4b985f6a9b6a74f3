-- Sign-in and home procedures, their grants and the values the backend keeps.
-- Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/signin_home_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids,
-- so runs in parallel with other tests do not meet each other's rows.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

-- Fails unless p_sql raises SQLSTATE p_state.
CREATE FUNCTION pg_temp.expect_error(p_sql text, p_state text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE p_sql;
  RAISE EXCEPTION 'no error';
EXCEPTION WHEN OTHERS THEN
  IF SQLSTATE <> p_state THEN
    RAISE EXCEPTION 'expected SQLSTATE % from [%], got % (%)', p_state, p_sql, SQLSTATE, SQLERRM;
  END IF;
END
$$;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

CREATE FUNCTION pg_temp.as_caller(p_role text, p_sub text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_sub IS NULL THEN json_build_object('role', p_role)::text
                          ELSE json_build_object('role', p_role, 'sub', p_sub)::text END, true);
END
$$;

CREATE FUNCTION pg_temp.home_row(p_profile text, p_community text) RETURNS jsonb
LANGUAGE sql AS $$
  SELECT x FROM jsonb_array_elements(public.get_launcher_communities(p_profile, 50)) x
  WHERE x->>'id' = p_community
$$;

-- Fixture: profiles (one e-mail-code account whose id is its auth uid),
-- communities and memberships, all with fresh ids.
SELECT set_config('t.ava', gen_random_uuid()::text, true),
       set_config('t.ben', gen_random_uuid()::text, true),
       set_config('t.eve', gen_random_uuid()::text, true),
       set_config('t.ava_name', 'ava_' || substr(md5(random()::text), 1, 10), true),
       set_config('t.ben_name', 'Ben_' || substr(md5(random()::text), 1, 10), true),
       set_config('t.inst', gen_random_uuid()::text, true),
       set_config('t.inst2', gen_random_uuid()::text, true),
       set_config('t.own', gen_random_uuid()::text, true),
       set_config('t.joined', gen_random_uuid()::text, true),
       set_config('t.left', gen_random_uuid()::text, true),
       set_config('t.other', gen_random_uuid()::text, true),
       set_config('t.chat', gen_random_uuid()::text, true);

INSERT INTO public.profiles (id, username, avatar_url, is_verified)
VALUES (pg_temp.v('ava'), pg_temp.v('ava_name'), 'https://example.com/a.png', true),
       (pg_temp.v('ben'), pg_temp.v('ben_name'), NULL, false),
       (pg_temp.v('eve'), NULL, NULL, false);

INSERT INTO public.communities (id, owner_id, name, slug, is_public, created_at)
VALUES (pg_temp.v('own'), pg_temp.v('ava'), 'Own', pg_temp.v('own'), true, now() - interval '5 days'),
       (pg_temp.v('joined'), pg_temp.v('ben'), 'Joined', pg_temp.v('joined'), true, now() - interval '5 days'),
       (pg_temp.v('left'), pg_temp.v('ben'), 'Left', pg_temp.v('left'), true, now() - interval '5 days'),
       (pg_temp.v('other'), pg_temp.v('ben'), 'Other', pg_temp.v('other'), false, now() - interval '5 days');

INSERT INTO public.community_members (community_id, user_id, role, status, is_important, joined_at)
VALUES (pg_temp.v('joined'), pg_temp.v('ava'), 'member', 'active', true, now() - interval '4 days'),
       (pg_temp.v('left'), pg_temp.v('ava'), 'member', 'left', false, now() - interval '4 days'),
       (pg_temp.v('joined'), pg_temp.v('ben'), 'owner', 'active', false, now() - interval '5 days');

-- Sign-in: requests, approval, bindings ---------------------------------------

SET LOCAL ROLE anon;
SELECT pg_temp.as_caller('anon', NULL);

DO $$
BEGIN
  ASSERT public.check_launcher_accounts(pg_temp.v('inst')) = '[]'::jsonb,
    'a fresh installation lists no accounts';
  ASSERT public.check_launcher_accounts('') = '[]'::jsonb, 'a blank installation id lists nothing';
  ASSERT public.check_launcher_accounts(NULL) = '[]'::jsonb, 'a null installation id lists nothing';
  PERFORM public.create_launcher_auth_request(pg_temp.v('inst'), 'n0000001', 'Unknown Device');
  PERFORM public.create_launcher_auth_request(pg_temp.v('inst2'), 'n0000002', 'Unknown Device');
END
$$;
SELECT pg_temp.expect_error(format('SELECT public.create_launcher_auth_request(%L, %L, %L)',
                                   pg_temp.v('inst'), '  ', 'Unknown Device'), '22023');
SELECT pg_temp.expect_error(format('SELECT public.create_launcher_auth_request(%L, %L, %L)',
                                   '', 'n0000001', 'Unknown Device'), '22023');
-- Only the owner approves; clients never see pending requests.
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'n0000001', pg_temp.v('ava_name')), '42501');
SELECT pg_temp.expect_error('SELECT count(*) FROM public.launcher_auth_requests', '42501');
SELECT pg_temp.expect_error('SELECT count(*) FROM public.community_read_states', '42501');

RESET ROLE;
DO $$
BEGIN
  -- Case and "@" in the username do not matter.
  ASSERT public.local_approve_launcher_request('n0000001', '@' || upper(pg_temp.v('ava_name')) || ' ')
         = pg_temp.v('ava'), 'approval answers the bound profile id';
  ASSERT (SELECT status FROM public.launcher_auth_requests
          WHERE installation_id = pg_temp.v('inst') AND nonce = 'n0000001') = 'approved';

  -- A new request of the same installation supersedes its pending ones.
  PERFORM public.create_launcher_auth_request(pg_temp.v('inst2'), 'n0000003', NULL);
  ASSERT (SELECT status FROM public.launcher_auth_requests
          WHERE installation_id = pg_temp.v('inst2') AND nonce = 'n0000002') = 'superseded';

  -- Without a nonce the newest pending request is approved.
  UPDATE public.launcher_auth_requests SET created_at = now() + interval '1 day'
  WHERE installation_id = pg_temp.v('inst2') AND nonce = 'n0000003';
  ASSERT public.local_approve_launcher_request(NULL, pg_temp.v('ben_name')) = pg_temp.v('ben');
END
$$;
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'n0000001', pg_temp.v('ava_name')), 'P0002');
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'n0000002', pg_temp.v('ava_name')), 'P0002');
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'nosuchnonce', pg_temp.v('ava_name')), 'P0002');
DO $$
BEGIN
  PERFORM public.create_launcher_auth_request(pg_temp.v('inst2'), 'n0000004', NULL);
END
$$;
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'n0000004', 'nobody_' || md5(random()::text)), 'P0002');
SELECT pg_temp.expect_error(format('SELECT public.local_approve_launcher_request(%L, %L)',
                                   'n0000004', ' @ '), '22023');

SET LOCAL ROLE anon;
DO $$
DECLARE
  v jsonb := public.check_launcher_accounts(pg_temp.v('inst'));
BEGIN
  ASSERT jsonb_array_length(v) = 1, 'one account is bound: ' || v::text;
  ASSERT v->0->>'profile_id' = pg_temp.v('ava');
  ASSERT v->0->>'username' = pg_temp.v('ava_name');
  ASSERT v->0->>'avatar_url' = 'https://example.com/a.png';
  ASSERT v->0->'is_verified' = 'true'::jsonb;
  ASSERT v->0->>'login_type' = 'korvantis';
  ASSERT v->0 ? 'auth_user_id' AND v->0 ? 'banner_url' AND v->0 ? 'above_name'
         AND v->0 ? 'profile_url', 'every saved-account key is present';
  ASSERT public.check_launcher_accounts(' ' || pg_temp.v('inst') || ' ') = v,
    'the installation id is trimmed';
END
$$;

-- register_google_launcher_account needs the session of the auth user it names.
SELECT pg_temp.expect_error(format('SELECT public.register_google_launcher_account(%L, %L, %L, %L)',
                                   pg_temp.v('inst'), pg_temp.v('eve'), pg_temp.v('eve'), 'Unknown Device'),
                            '42501');
SET LOCAL ROLE authenticated;
SELECT pg_temp.as_caller('authenticated', pg_temp.v('eve'));
SELECT pg_temp.expect_error(format('SELECT public.register_google_launcher_account(%L, %L, %L, %L)',
                                   pg_temp.v('inst'), pg_temp.v('ben'), pg_temp.v('eve'), 'Unknown Device'),
                            '42501');
SELECT pg_temp.expect_error(format('SELECT public.register_google_launcher_account(%L, %L, %L, %L)',
                                   pg_temp.v('inst'), gen_random_uuid(), pg_temp.v('eve'), 'Unknown Device'),
                            'P0002');
DO $$
DECLARE
  v jsonb;
BEGIN
  PERFORM public.register_google_launcher_account(pg_temp.v('inst'), pg_temp.v('eve'),
                                                  pg_temp.v('eve'), 'Unknown Device');
  -- A second call only refreshes the binding.
  PERFORM public.register_google_launcher_account(pg_temp.v('inst'), pg_temp.v('eve'),
                                                  pg_temp.v('eve'), 'Unknown Device');
  v := public.check_launcher_accounts(pg_temp.v('inst'));
  ASSERT jsonb_array_length(v) = 2, 'both accounts are bound: ' || v::text;
  ASSERT v->0->>'profile_id' = pg_temp.v('ava'), 'oldest binding first';
  ASSERT v->1->>'profile_id' = pg_temp.v('eve');
  ASSERT v->1->>'login_type' = 'google';
  ASSERT v->1->>'auth_user_id' = pg_temp.v('eve');
  ASSERT v->1->'username' = 'null'::jsonb, 'an unfinished sign-up has no username';
END
$$;

-- Home procedures ------------------------------------------------------------

RESET ROLE;
-- Messages: one of ava's own, two from ben (one hidden from ava), one deleted,
-- and one in a community ava left.
INSERT INTO public.community_messages (community_id, sender_id, message_text, message_type,
                                       is_deleted, deleted_for_user_ids, created_at)
VALUES (pg_temp.v('joined'), pg_temp.v('ben'), 'first', 'text', false, '[]', now() - interval '3 days'),
       (pg_temp.v('joined'), pg_temp.v('ava'), 'mine', 'text', false, '[]', now() - interval '2 days'),
       (pg_temp.v('joined'), pg_temp.v('ben'), 'hidden', 'text', false,
        jsonb_build_array(pg_temp.v('ava')), now() - interval '36 hours'),
       (pg_temp.v('joined'), pg_temp.v('ben'), 'gone', 'text', true, '[]', now() - interval '30 hours'),
       (pg_temp.v('joined'), pg_temp.v('ben'), '  ', 'image', false, '[]', now() - interval '1 day'),
       (pg_temp.v('left'), pg_temp.v('ben'), 'elsewhere', 'text', false, '[]', now() - interval '1 day');

SET LOCAL ROLE anon;
SELECT pg_temp.as_caller('anon', NULL);
DO $$
DECLARE
  v jsonb := public.get_launcher_communities(pg_temp.v('ava'), 50);
  j jsonb := pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('joined'));
  o jsonb := pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('own'));
BEGIN
  ASSERT jsonb_typeof(v) = 'array';
  ASSERT (SELECT array_agg(x->>'id' ORDER BY x->>'id') FROM jsonb_array_elements(v) x)
         = (SELECT array_agg(id ORDER BY id) FROM unnest(ARRAY[pg_temp.v('own'), pg_temp.v('joined')]) id),
    'owned and active communities only: ' || v::text;
  ASSERT v->0->>'id' = pg_temp.v('joined'), 'most recently active first';
  ASSERT j->>'name' = 'Joined' AND j->>'owner_id' = pg_temp.v('ben') AND j ? 'card_asset'
         AND j ? 'member_count' AND j ? 'is_public', 'community columns are carried';
  ASSERT j->'is_member' = 'true'::jsonb AND j->>'membership_status' = 'active';
  ASSERT j->'is_important' = 'true'::jsonb AND j->'is_saved' = 'false'::jsonb;
  ASSERT j->'unread_count' = '2'::jsonb, 'others'' visible messages since joining: ' || j::text;
  ASSERT j->>'last_message' = 'Sent a photo', 'a blank text previews by its kind';
  ASSERT o->'is_member' = 'true'::jsonb AND o->'is_important' = 'false'::jsonb;
  ASSERT o->'unread_count' = '0'::jsonb AND o->'last_message' = 'null'::jsonb;
  ASSERT jsonb_array_length(public.get_launcher_communities(pg_temp.v('ava'), 1)) = 1, 'p_limit';
  ASSERT public.get_launcher_communities('', 50) = '[]'::jsonb;
  ASSERT public.get_launcher_communities(NULL, 50) = '[]'::jsonb;

  PERFORM public.mark_community_read(pg_temp.v('joined'), pg_temp.v('ava'));
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('joined'))->'unread_count' = '0'::jsonb,
    'mark read clears the count';

  ASSERT public.toggle_save_community(pg_temp.v('joined'), pg_temp.v('ava')) IS TRUE;
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('joined'))->'is_saved' = 'true'::jsonb;
  ASSERT public.toggle_save_community(pg_temp.v('joined'), pg_temp.v('ava')) IS FALSE;
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('joined'))->'is_saved' = 'false'::jsonb;
  -- Any community can be saved, member or not.
  ASSERT public.toggle_save_community(pg_temp.v('other'), pg_temp.v('ava')) IS TRUE;
END
$$;
SELECT pg_temp.expect_error(format('SELECT public.toggle_save_community(%L, %L)',
                                   gen_random_uuid(), pg_temp.v('ava')), 'P0002');
SELECT pg_temp.expect_error(format('SELECT public.mark_community_read(%L, %L)',
                                   gen_random_uuid(), pg_temp.v('ava')), 'P0002');
SELECT pg_temp.expect_error(format('SELECT public.mark_community_read(%L, %L)',
                                   pg_temp.v('joined'), ''), '22023');

-- A message stamped ahead of the server clock is read once marked; a later one is not.
RESET ROLE;
INSERT INTO public.community_messages (community_id, sender_id, message_text, message_type, created_at)
VALUES (pg_temp.v('own'), pg_temp.v('ben'), 'from the future', 'text', now() + interval '2 minutes');
SET LOCAL ROLE anon;
DO $$
BEGIN
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('own'))->'unread_count' = '1'::jsonb;
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('own'))->>'last_message' = 'from the future';
  PERFORM public.mark_community_read(pg_temp.v('own'), pg_temp.v('ava'));
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('own'))->'unread_count' = '0'::jsonb;
END
$$;
RESET ROLE;
INSERT INTO public.community_messages (community_id, sender_id, message_text, message_type, created_at)
VALUES (pg_temp.v('own'), pg_temp.v('ben'), 'later', 'text', now() + interval '3 minutes');
SET LOCAL ROLE anon;
DO $$
BEGIN
  ASSERT pg_temp.home_row(pg_temp.v('ava'), pg_temp.v('own'))->'unread_count' = '1'::jsonb;
END
$$;

-- With client-named ids no longer trusted, only the session's own ids count.
SELECT set_config('app.trust_client_ids', 'off', true);
SELECT pg_temp.expect_error(format('SELECT public.toggle_save_community(%L, %L)',
                                   pg_temp.v('own'), pg_temp.v('ava')), '42501');
SELECT pg_temp.expect_error(format('SELECT public.get_launcher_communities(%L, 50)', pg_temp.v('ava')),
                            '42501');
SET LOCAL ROLE authenticated;
SELECT pg_temp.as_caller('authenticated', pg_temp.v('ava'));
DO $$
BEGIN
  ASSERT public.toggle_save_community(pg_temp.v('own'), pg_temp.v('ava')) IS TRUE;
  PERFORM public.mark_community_read(pg_temp.v('own'), pg_temp.v('ava'));
END
$$;
SELECT pg_temp.expect_error(format('SELECT public.mark_community_read(%L, %L)',
                                   pg_temp.v('own'), pg_temp.v('ben')), '42501');
-- An id linked to the session through user_accounts counts as the caller's.
SELECT pg_temp.as_caller('authenticated', pg_temp.v('eve'));
SELECT pg_temp.expect_error(format('SELECT public.mark_community_read(%L, %L)',
                                   pg_temp.v('own'), pg_temp.v('ava')), '42501');
RESET ROLE;
UPDATE public.user_accounts SET auth_user_id = pg_temp.v('eve')
WHERE installation_id = pg_temp.v('inst') AND profile_id = pg_temp.v('ava');
SET LOCAL ROLE authenticated;
DO $$
BEGIN
  PERFORM public.mark_community_read(pg_temp.v('own'), pg_temp.v('ava'));
END
$$;
SELECT set_config('app.trust_client_ids', '', true);

-- Client writes under the anon key ---------------------------------------------

SET LOCAL ROLE anon;
SELECT pg_temp.as_caller('anon', NULL);
DO $$
BEGIN
  ASSERT (SELECT count(*) FROM public.communities_config) >= 0, 'the maintenance row is readable';

  -- Sign-up upsert merges: columns not sent are kept.
  INSERT INTO public.profiles (id, username, profile_platform, updated_at)
  VALUES (pg_temp.v('eve'), 'eve_' || substr(md5(random()::text), 1, 10), 'communities', '2025-01-02T03:04:05.678')
  ON CONFLICT (id) DO UPDATE
  SET username = excluded.username, profile_platform = excluded.profile_platform,
      updated_at = excluded.updated_at;
  ASSERT (SELECT profile_platform FROM public.profiles WHERE id = pg_temp.v('eve')) = 'communities';

  -- Push token upsert on its conflict column.
  INSERT INTO public.fcm_tokens (token, user_id, app_name, is_active, device_id, device_model, platform, updated_at)
  VALUES (pg_temp.v('chat'), pg_temp.v('ava'), 'app', true, 'd', 'Android device', 'android', now())
  ON CONFLICT (token) DO UPDATE SET user_id = excluded.user_id, updated_at = excluded.updated_at;
  INSERT INTO public.fcm_tokens (token, user_id, app_name, is_active, device_id, device_model, platform, updated_at)
  VALUES (pg_temp.v('chat'), pg_temp.v('ava'), 'app', true, 'd', 'Android device', 'android', now())
  ON CONFLICT (token) DO UPDATE SET user_id = excluded.user_id, updated_at = excluded.updated_at;

  -- The home page's Important insert for a community without a membership row.
  INSERT INTO public.community_members (community_id, user_id, role, status, is_important)
  VALUES (pg_temp.v('own'), pg_temp.v('ava'), 'owner', 'active', true);
END
$$;
-- Strict mode: a non-admin may not make itself owner, nor join a private community.
SELECT set_config('app.trust_client_ids', 'off', true);
SET LOCAL ROLE authenticated;
SELECT pg_temp.as_caller('authenticated', pg_temp.v('eve'));
SELECT pg_temp.expect_error(format('INSERT INTO public.community_members (community_id, user_id, role) VALUES (%L, %L, %L)',
                                   pg_temp.v('joined'), pg_temp.v('eve'), 'owner'), '42501');
SELECT pg_temp.expect_error(format('INSERT INTO public.community_members (community_id, user_id) VALUES (%L, %L)',
                                   pg_temp.v('other'), pg_temp.v('eve')), '42501');
SELECT pg_temp.expect_error(format('INSERT INTO public.fcm_tokens (token, user_id) VALUES (%L, %L)',
                                   gen_random_uuid(), pg_temp.v('ben')), '42501');
DO $$
BEGIN
  INSERT INTO public.community_members (community_id, user_id) VALUES (pg_temp.v('joined'), pg_temp.v('eve'));
  ASSERT NOT EXISTS (SELECT 1 FROM public.community_messages WHERE community_id = pg_temp.v('other')),
    'a private community''s messages stay hidden from non-members';
END
$$;
SELECT set_config('app.trust_client_ids', '', true);

-- Every table takes the client's own operations under the anon key -----------

RESET ROLE;
INSERT INTO public.notifications (id, receiver_id, type, message)
VALUES (pg_temp.v('chat'), pg_temp.v('ava'), 'new_follower', 'ben: hi');
INSERT INTO public.communities_notifier (id, creator_id, title, message)
VALUES (pg_temp.v('chat'), pg_temp.v('ava'), 't', 'm');
SET LOCAL ROLE anon;
SELECT pg_temp.as_caller('anon', NULL);
DO $$
DECLARE
  ava text := pg_temp.v('ava');
  ben text := pg_temp.v('ben');
  community text;
  message text;
  moment text;
  poll text;
  opt text;
  link text;
BEGIN
  INSERT INTO public.user_presence (user_id, online, current_chat_id, last_seen)
  VALUES (ava, true, pg_temp.v('own'), now())
  ON CONFLICT (user_id) DO UPDATE SET online = excluded.online, last_seen = excluded.last_seen;

  INSERT INTO public.communities (owner_id, name, slug, description, is_public, member_count,
                                  post_count, last_activity_at, status, metadata, tags)
  VALUES (ava, 'Made', 'made-' || md5(random()::text), '', true, 1, 0, '2025-01-01T10:00:00',
          'active', '{}', '["General"]')
  RETURNING id INTO community;
  UPDATE public.communities SET settings = '{"only_admins_can_send": true}', updated_at = now()
  WHERE id = community;
  INSERT INTO public.community_members (community_id, user_id, role, status)
  VALUES (community, ava, 'owner', 'active');
  UPDATE public.community_members SET role = 'admin' WHERE community_id = community AND user_id = ava;

  INSERT INTO public.community_messages (community_id, sender_id, message_text, message_type)
  VALUES (community, ava, 'hi', 'text') RETURNING id INTO message;
  UPDATE public.community_messages SET is_pinned = true, pinned_at = now(), pinned_by = ben
  WHERE id = message;
  UPDATE public.community_messages SET deleted_for_user_ids = '["x"]' WHERE id = message;
  INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (message, ben, '❤️');
  DELETE FROM public.community_message_reactions WHERE message_id = message AND user_id = ben;
  INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
  VALUES (message, community, ben, 'reply');
  ASSERT (SELECT count(*) FROM public.message_threads WHERE message_id = message) = 1;

  -- Saved messages, bank accounts and partner requests need the owner's session
  -- (owner_sessions_test covers them).

  INSERT INTO public.user_reports (reporter_id, reported_user_id, content_type, content_id,
                                   community_id, category, custom_note)
  VALUES (ava, ben, 'community_message', message, community, 'spam', '');
  INSERT INTO public.community_events (community_id, creator_id, title, description, start_at, location_text)
  VALUES (community, ava, 'Meetup', '', now(), 'Park');
  INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (community, NULL, '');

  -- The badge and the unlock are the backend's (owner_sessions_test).
  INSERT INTO public.creator_partner_programs (creator_id, is_active, updated_at)
  VALUES (ava, true, now())
  ON CONFLICT (creator_id) DO UPDATE SET is_active = excluded.is_active;
  ASSERT (SELECT program_tier FROM public.creator_partner_programs WHERE creator_id = ava) = 'standard';

  INSERT INTO public.mini_chat_read_states (chat_id, user_id, last_read_at)
  VALUES (pg_temp.v('chat'), ava, now())
  ON CONFLICT (chat_id, user_id) DO UPDATE SET last_read_at = excluded.last_read_at;

  INSERT INTO public.moments (user_id, caption, is_processing, media_url, media_type, moment_type)
  VALUES (ava, '', false, '', 'image', 'image') RETURNING id INTO moment;
  UPDATE public.moments SET processing_status = 'ready', bg_style = 2 WHERE id = moment;
  INSERT INTO public.moment_assets (moment_id, user_id, asset_type, r2_key, bucket, layer_index)
  VALUES (moment, ava, 'image', 'k', 'moments-media', 0);
  INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count, max_required_count, unlock_mode)
  VALUES (moment, ava, 2, 2, 'monetize')
  ON CONFLICT (moment_id) DO UPDATE SET required_count = excluded.required_count;
  INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, sender_id, monetize_count, unlock_required_count)
  VALUES (moment, ben, ava, 1, 2)
  ON CONFLICT (moment_id, viewer_id) DO UPDATE SET monetize_count = excluded.monetize_count;
  INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, ad_network, reward_id, zap_delta)
  VALUES (ava, ben, ben, 'admob', 'admob:' || moment || ':1', 1);

  INSERT INTO public.community_polls (community_id, creator_id, question, description)
  VALUES (community, NULL, 'Q?', NULL) RETURNING id INTO poll;
  INSERT INTO public.community_poll_options (poll_id, option_text, position)
  VALUES (poll, 'a', 0), (poll, 'b', 1);
  SELECT id INTO opt FROM public.community_poll_options WHERE poll_id = poll AND position = 1;
  DELETE FROM public.community_poll_votes WHERE poll_id = poll AND user_id = ben;
  INSERT INTO public.community_poll_votes (poll_id, option_id, user_id) VALUES (poll, opt, ben);

  UPDATE public.notifications SET is_read = true WHERE id = pg_temp.v('chat');
  DELETE FROM public.notifications WHERE id = pg_temp.v('chat');
  UPDATE public.communities_notifier SET is_read = true WHERE id = pg_temp.v('chat');
  DELETE FROM public.communities_notifier WHERE id = pg_temp.v('chat');

  INSERT INTO public.followers (follower_id, following_id, status) VALUES (ben, ava, 'pending');
  UPDATE public.followers SET status = 'accepted' WHERE follower_id = ben AND following_id = ava;
  DELETE FROM public.followers WHERE follower_id = ben AND following_id = ava;

  -- Notes are written only with a session (notes_visibility_test covers them).

  DELETE FROM public.profile_music WHERE user_id = ava AND is_active;
  INSERT INTO public.profile_music (user_id, apple_music_id, song_title, is_active, selected_at)
  VALUES (ava, '', 'Song', true, now());
  INSERT INTO public.profile_links (user_id, title, url, sort_order) VALUES (ava, '', 'https://e.x', 1)
  RETURNING id INTO link;
  UPDATE public.profile_links SET title = 'Site' WHERE id = link;
  DELETE FROM public.profile_links WHERE id = link;

  INSERT INTO public.velto_help_centre_requests (user_id, category, subject, problem_text,
                                                 requested_backup, status, priority, source, metadata)
  VALUES (ava, 'Account', 'Account', 'twelve chars+', false, 'open', 'normal', 'app_settings',
          '{"email": null}');

  PERFORM count(*) FROM public.creator_wallets WHERE creator_id = ava;
  PERFORM count(*) FROM public.creator_zap_scores WHERE creator_id = ava;
  PERFORM count(*) FROM public.creator_daily_earnings WHERE creator_id = ava;
  PERFORM count(*) FROM public.withdrawal_requests WHERE user_id = ava;
  PERFORM count(*) FROM public.scheduled_notifications WHERE receiver_id = ava AND NOT delivered;
  PERFORM count(*) FROM public.community_join_requests WHERE community_id = community;
  UPDATE public.user_accounts SET avatar_url = 'https://e.x/a.png' WHERE profile_id = ava;

  PERFORM set_config('t.poll', poll, true);
  PERFORM set_config('t.moment', moment, true);
END
$$;
-- A placeholder option id cannot store a vote; a reward counts once; bindings
-- cannot be moved to another installation by the client.
SELECT pg_temp.expect_error(format('INSERT INTO public.community_poll_votes (poll_id, option_id, user_id) VALUES (%L, %L, %L)',
                                   pg_temp.v('poll'), 'preview_0', pg_temp.v('eve')), '23503');
SELECT pg_temp.expect_error(format('INSERT INTO public.zap_score_events (creator_id, actor_id, reward_id) VALUES (%L, %L, %L)',
                                   pg_temp.v('ava'), pg_temp.v('ben'), 'admob:' || pg_temp.v('moment') || ':1'), '23505');
SELECT pg_temp.expect_error(format('UPDATE public.user_accounts SET installation_id = %L WHERE profile_id = %L',
                                   'stolen', pg_temp.v('ava')), '42501');
SELECT pg_temp.expect_error(format('INSERT INTO public.notifications (receiver_id, message) VALUES (%L, %L)',
                                   pg_temp.v('ava'), 'spoofed'), '42501');

-- Values the backend keeps ------------------------------------------------------

RESET ROLE;
DO $$
DECLARE
  c public.communities;
  m public.mini_chats;
BEGIN
  -- Communities follow their newest message; system events are not posts.
  SELECT * INTO c FROM public.communities WHERE id = pg_temp.v('own');
  INSERT INTO public.community_messages (community_id, sender_id, message_type, is_system_event, created_at)
  VALUES (pg_temp.v('own'), pg_temp.v('ben'), 'system', true, now() + interval '1 hour');
  ASSERT (SELECT post_count FROM public.communities WHERE id = pg_temp.v('own')) = c.post_count;
  ASSERT (SELECT last_activity_at FROM public.communities WHERE id = pg_temp.v('own'))
         = now() + interval '1 hour';
  INSERT INTO public.community_messages (community_id, sender_id, message_type, created_at)
  VALUES (pg_temp.v('own'), pg_temp.v('ben'), 'text', now() - interval '1 day');
  ASSERT (SELECT post_count FROM public.communities WHERE id = pg_temp.v('own')) = c.post_count + 1;
  ASSERT (SELECT last_activity_at FROM public.communities WHERE id = pg_temp.v('own'))
         = now() + interval '1 hour', 'an older message does not move the activity back';

  -- Membership mirrors.
  ASSERT (SELECT profile_id FROM public.community_members
          WHERE community_id = pg_temp.v('joined') AND user_id = pg_temp.v('ava')) = pg_temp.v('ava');
  UPDATE public.community_members SET status = 'banned'
  WHERE community_id = pg_temp.v('joined') AND user_id = pg_temp.v('ava');
  ASSERT (SELECT is_banned FROM public.community_members
          WHERE community_id = pg_temp.v('joined') AND user_id = pg_temp.v('ava'));
  UPDATE public.community_members SET status = 'active'
  WHERE community_id = pg_temp.v('joined') AND user_id = pg_temp.v('ava');
  ASSERT NOT (SELECT is_banned FROM public.community_members
              WHERE community_id = pg_temp.v('joined') AND user_id = pg_temp.v('ava'));

  -- Follower counts count accepted follows only.
  INSERT INTO public.followers (follower_id, following_id, status)
  VALUES (pg_temp.v('ben'), pg_temp.v('ava'), 'pending');
  ASSERT (SELECT followers_count FROM public.profiles WHERE id = pg_temp.v('ava')) = 0;
  UPDATE public.followers SET status = 'accepted'
  WHERE follower_id = pg_temp.v('ben') AND following_id = pg_temp.v('ava');
  ASSERT (SELECT followers_count FROM public.profiles WHERE id = pg_temp.v('ava')) = 1;
  ASSERT (SELECT following_count FROM public.profiles WHERE id = pg_temp.v('ben')) = 1;
  DELETE FROM public.followers WHERE follower_id = pg_temp.v('ben') AND following_id = pg_temp.v('ava');
  ASSERT (SELECT followers_count FROM public.profiles WHERE id = pg_temp.v('ava')) = 0;
  ASSERT (SELECT following_count FROM public.profiles WHERE id = pg_temp.v('ben')) = 0;
END
$$;

-- Mini chats show their newest message, whoever inserts it.
SET LOCAL ROLE anon;
DO $$
DECLARE
  lo text := least(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C");
  hi text := greatest(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C");
  m public.mini_chats;
BEGIN
  INSERT INTO public.mini_chats (id, participant_low, participant_high, created_by)
  VALUES (pg_temp.v('chat'), lo, hi, pg_temp.v('ava'));
  INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text, message_type)
  VALUES (pg_temp.v('chat'), pg_temp.v('ben'), pg_temp.v('ava'), 'hello', 'text');
  -- A client's message is stored at the server's time: an older one comes from the backend.
  RESET ROLE;
  INSERT INTO public.mini_chat_messages (chat_id, sender_id, receiver_id, message_text, message_type, created_at)
  VALUES (pg_temp.v('chat'), pg_temp.v('ava'), pg_temp.v('ben'), 'stale', 'text', now() - interval '1 day');
  SET LOCAL ROLE anon;
  SELECT * INTO m FROM public.mini_chats WHERE id = pg_temp.v('chat');
  ASSERT m.last_message = 'hello' AND m.last_message_type = 'text'
         AND m.last_sender_id = pg_temp.v('ben') AND m.last_message_at = now(),
    'an older message does not replace the newest';
END
$$;
SELECT pg_temp.expect_error(format('INSERT INTO public.mini_chats (participant_low, participant_high, created_by) VALUES (%L, %L, %L)',
                                   greatest(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C"),
                                   least(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C"),
                                   pg_temp.v('ava')), '23514');
SELECT pg_temp.expect_error(format('INSERT INTO public.mini_chats (participant_low, participant_high, created_by) VALUES (%L, %L, %L)',
                                   least(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C"),
                                   greatest(pg_temp.v('ava') COLLATE "C", pg_temp.v('ben') COLLATE "C"),
                                   pg_temp.v('ava')), '23505');

ROLLBACK;
\echo signin_home_test: ok
