-- Table privileges and row-level security for anon and authenticated.
--
-- Accounts approved by the mobile app have no auth session: the client writes
-- with the anon key under a profile id it names. By default the policies trust
-- that id (the hosted protocol). A deployment that wants writes tied to the
-- session instead sets
--   ALTER DATABASE <db> SET app.trust_client_ids = 'off';
-- and then an id counts only when it is auth.uid() or linked to it in
-- user_accounts. Every policy goes through the helpers below, so that one
-- setting switches all of them.

SET client_min_messages = warning;

CREATE SCHEMA IF NOT EXISTS app_private;
REVOKE ALL ON SCHEMA app_private FROM PUBLIC;
GRANT USAGE ON SCHEMA app_private TO anon, authenticated, service_role;

CREATE OR REPLACE FUNCTION app_private.trusts_client_ids() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce(current_setting('app.trust_client_ids', true), '') <> 'off'
$$;

-- The caller's own ids: the session user and every id linked to it.
CREATE OR REPLACE FUNCTION app_private.caller_ids() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT auth.uid() WHERE auth.uid() IS NOT NULL
  UNION
  SELECT v.id
  FROM public.user_accounts ua
  CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS v(id)
  WHERE auth.uid() IS NOT NULL
    AND auth.uid() IN (ua.profile_id, ua.auth_user_id, ua.user_id)
    AND v.id IS NOT NULL
$$;

CREATE OR REPLACE FUNCTION app_private.acts_as(p_id text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce(p_id, '') <> ''
     AND (app_private.trusts_client_ids() OR p_id IN (SELECT app_private.caller_ids()))
$$;

CREATE OR REPLACE FUNCTION app_private.is_community_admin(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.trusts_client_ids()
      OR EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND c.owner_id IN (SELECT app_private.caller_ids()))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND m.role IN ('owner', 'admin')
                   AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

CREATE OR REPLACE FUNCTION app_private.is_community_member(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.is_community_admin(p_community_id)
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

CREATE OR REPLACE FUNCTION app_private.can_read_community(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id AND c.is_public IS NOT false)
      OR app_private.is_community_member(p_community_id)
$$;

CREATE OR REPLACE FUNCTION app_private.in_mini_chat(p_chat_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.mini_chats c
                 WHERE c.id = p_chat_id
                   AND (app_private.acts_as(c.participant_low)
                        OR app_private.acts_as(c.participant_high)))
$$;

CREATE OR REPLACE FUNCTION app_private.owns_note(p_note_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.notes n
                 WHERE n.id = p_note_id AND app_private.acts_as(n.user_id))
$$;

-- Polls made without a session carry no creator; anyone may add their options.
CREATE OR REPLACE FUNCTION app_private.owns_poll(p_poll_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_polls p
                 WHERE p.id = p_poll_id
                   AND (p.creator_id IS NULL OR app_private.acts_as(p.creator_id)))
$$;

-- Community admins delete drops posted in their community.
CREATE OR REPLACE FUNCTION app_private.moderates_moment(p_moment_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_messages m
                 WHERE m.moment_id = p_moment_id
                   AND app_private.is_community_admin(m.community_id))
$$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA app_private FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  app_private.trusts_client_ids(), app_private.caller_ids(), app_private.acts_as(text),
  app_private.is_community_admin(text), app_private.is_community_member(text),
  app_private.can_read_community(text), app_private.in_mini_chat(text),
  app_private.owns_note(text), app_private.owns_poll(text), app_private.moderates_moment(text)
  TO anon, authenticated, service_role;

-- Privileges ------------------------------------------------------------------
-- Only the commands the client uses; policies below narrow them to rows.

DO $$
DECLARE
  t text;
  all_tables text[] := ARRAY[
    'communities_config', 'profiles', 'user_accounts', 'fcm_tokens', 'user_presence',
    'communities', 'community_members', 'community_messages', 'creator_partner_programs',
    'mini_chats', 'mini_chat_messages', 'mini_chat_read_states',
    'community_message_reactions', 'message_threads', 'saved_community_resources',
    'user_reports', 'community_events', 'saved_communities', 'scheduled_notifications',
    'moments', 'community_polls', 'community_poll_options', 'community_poll_votes',
    'notifications', 'communities_notifier', 'followers', 'moment_assets',
    'moment_unlock_settings', 'moment_viewer_unlocks', 'zap_score_events',
    'community_join_requests', 'community_reports', 'notes', 'notes_media', 'note_media',
    'profile_music', 'profile_links', 'velto_help_centre_requests', 'creator_wallets',
    'creator_zap_scores', 'creator_daily_earnings', 'withdrawal_requests',
    'saved_bank_accounts', 'creator_connect'];
BEGIN
  FOREACH t IN ARRAY all_tables LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('REVOKE ALL ON public.%I FROM PUBLIC, anon, authenticated', t);
    EXECUTE format('GRANT ALL ON public.%I TO service_role', t);
    EXECUTE format('GRANT SELECT ON public.%I TO anon, authenticated', t);
  END LOOP;
END
$$;

GRANT INSERT, UPDATE ON public.profiles TO anon, authenticated;
GRANT UPDATE (avatar_url, banner_url) ON public.user_accounts TO anon, authenticated;
GRANT INSERT, UPDATE ON public.fcm_tokens, public.user_presence TO anon, authenticated;
GRANT INSERT, UPDATE ON public.communities TO anon, authenticated;
GRANT INSERT, UPDATE, DELETE ON public.community_members, public.community_messages
  TO anon, authenticated;
GRANT INSERT, UPDATE ON public.creator_partner_programs TO anon, authenticated;
GRANT INSERT ON public.mini_chats TO anon, authenticated;
GRANT INSERT, UPDATE, DELETE ON public.mini_chat_messages TO anon, authenticated;
GRANT INSERT, UPDATE ON public.mini_chat_read_states TO anon, authenticated;
GRANT INSERT, DELETE ON public.community_message_reactions, public.message_threads
  TO anon, authenticated;
GRANT INSERT, UPDATE, DELETE ON public.saved_community_resources TO anon, authenticated;
GRANT INSERT ON public.user_reports, public.community_events, public.community_reports,
  public.velto_help_centre_requests TO anon, authenticated;
GRANT INSERT, DELETE ON public.saved_communities TO anon, authenticated;
GRANT INSERT, UPDATE ON public.moments TO anon, authenticated;
GRANT INSERT ON public.community_polls, public.community_poll_options TO anon, authenticated;
GRANT INSERT, DELETE ON public.community_poll_votes TO anon, authenticated;
GRANT UPDATE, DELETE ON public.notifications, public.communities_notifier TO anon, authenticated;
GRANT INSERT, UPDATE, DELETE ON public.followers TO anon, authenticated;
GRANT INSERT ON public.moment_assets TO anon, authenticated;
GRANT INSERT, UPDATE ON public.moment_unlock_settings, public.moment_viewer_unlocks
  TO anon, authenticated;
GRANT INSERT ON public.zap_score_events TO anon, authenticated;
GRANT INSERT, DELETE ON public.notes, public.notes_media, public.note_media TO anon, authenticated;
GRANT INSERT, UPDATE, DELETE ON public.profile_music, public.profile_links TO anon, authenticated;
GRANT INSERT ON public.saved_bank_accounts, public.creator_connect TO anon, authenticated;

-- Policies --------------------------------------------------------------------

DROP POLICY IF EXISTS communities_config_read ON public.communities_config;
CREATE POLICY communities_config_read ON public.communities_config
  FOR SELECT TO anon, authenticated USING (true);

DROP POLICY IF EXISTS profiles_read ON public.profiles;
CREATE POLICY profiles_read ON public.profiles
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS profiles_insert ON public.profiles;
CREATE POLICY profiles_insert ON public.profiles
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(id));
DROP POLICY IF EXISTS profiles_update ON public.profiles;
CREATE POLICY profiles_update ON public.profiles
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(id)) WITH CHECK (app_private.acts_as(id));

-- Bindings name installations, which act as credentials: own rows only.
DROP POLICY IF EXISTS user_accounts_read ON public.user_accounts;
CREATE POLICY user_accounts_read ON public.user_accounts
  FOR SELECT TO anon, authenticated
  USING (app_private.acts_as(profile_id) OR app_private.acts_as(auth_user_id)
         OR app_private.acts_as(user_id));
DROP POLICY IF EXISTS user_accounts_update ON public.user_accounts;
CREATE POLICY user_accounts_update ON public.user_accounts
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(profile_id)) WITH CHECK (app_private.acts_as(profile_id));

DROP POLICY IF EXISTS fcm_tokens_read ON public.fcm_tokens;
CREATE POLICY fcm_tokens_read ON public.fcm_tokens
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(user_id));
DROP POLICY IF EXISTS fcm_tokens_insert ON public.fcm_tokens;
CREATE POLICY fcm_tokens_insert ON public.fcm_tokens
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS fcm_tokens_update ON public.fcm_tokens;
CREATE POLICY fcm_tokens_update ON public.fcm_tokens
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS user_presence_read ON public.user_presence;
CREATE POLICY user_presence_read ON public.user_presence
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS user_presence_insert ON public.user_presence;
CREATE POLICY user_presence_insert ON public.user_presence
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS user_presence_update ON public.user_presence;
CREATE POLICY user_presence_update ON public.user_presence
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

-- Search lists private communities too, so rows stay readable.
DROP POLICY IF EXISTS communities_read ON public.communities;
CREATE POLICY communities_read ON public.communities
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS communities_insert ON public.communities;
CREATE POLICY communities_insert ON public.communities
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(owner_id));
DROP POLICY IF EXISTS communities_update ON public.communities;
CREATE POLICY communities_update ON public.communities
  FOR UPDATE TO anon, authenticated
  USING (app_private.is_community_admin(id)) WITH CHECK (app_private.is_community_admin(id));

DROP POLICY IF EXISTS community_members_read ON public.community_members;
CREATE POLICY community_members_read ON public.community_members
  FOR SELECT TO anon, authenticated USING (true);
-- Admins add anyone; everybody else may only join an open community as a member.
DROP POLICY IF EXISTS community_members_insert ON public.community_members;
CREATE POLICY community_members_insert ON public.community_members
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.is_community_admin(community_id)
              OR (app_private.acts_as(user_id)
                  AND coalesce(role, 'member') = 'member'
                  AND EXISTS (SELECT 1 FROM public.communities c
                              WHERE c.id = community_members.community_id
                                AND c.is_public IS NOT false)));
DROP POLICY IF EXISTS community_members_update ON public.community_members;
CREATE POLICY community_members_update ON public.community_members
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id) OR app_private.is_community_admin(community_id))
  WITH CHECK (app_private.is_community_admin(community_id)
              OR (app_private.acts_as(user_id) AND coalesce(role, 'member') = 'member'));
DROP POLICY IF EXISTS community_members_delete ON public.community_members;
CREATE POLICY community_members_delete ON public.community_members
  FOR DELETE TO anon, authenticated
  USING (app_private.acts_as(user_id) OR app_private.is_community_admin(community_id));

DROP POLICY IF EXISTS community_messages_read ON public.community_messages;
CREATE POLICY community_messages_read ON public.community_messages
  FOR SELECT TO anon, authenticated USING (app_private.can_read_community(community_id));
DROP POLICY IF EXISTS community_messages_insert ON public.community_messages;
CREATE POLICY community_messages_insert ON public.community_messages
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(sender_id) AND app_private.can_read_community(community_id));
-- Members pin, thread and hide messages for themselves; admins delete any.
DROP POLICY IF EXISTS community_messages_update ON public.community_messages;
CREATE POLICY community_messages_update ON public.community_messages
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(sender_id) OR app_private.is_community_member(community_id))
  WITH CHECK (app_private.acts_as(sender_id) OR app_private.is_community_member(community_id));
DROP POLICY IF EXISTS community_messages_delete ON public.community_messages;
CREATE POLICY community_messages_delete ON public.community_messages
  FOR DELETE TO anon, authenticated
  USING (app_private.acts_as(sender_id) OR app_private.is_community_admin(community_id));

DROP POLICY IF EXISTS creator_partner_programs_read ON public.creator_partner_programs;
CREATE POLICY creator_partner_programs_read ON public.creator_partner_programs
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS creator_partner_programs_insert ON public.creator_partner_programs;
CREATE POLICY creator_partner_programs_insert ON public.creator_partner_programs
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(creator_id));
DROP POLICY IF EXISTS creator_partner_programs_update ON public.creator_partner_programs;
CREATE POLICY creator_partner_programs_update ON public.creator_partner_programs
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(creator_id)) WITH CHECK (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS mini_chats_read ON public.mini_chats;
CREATE POLICY mini_chats_read ON public.mini_chats
  FOR SELECT TO anon, authenticated
  USING (app_private.acts_as(participant_low) OR app_private.acts_as(participant_high));
DROP POLICY IF EXISTS mini_chats_insert ON public.mini_chats;
CREATE POLICY mini_chats_insert ON public.mini_chats
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(created_by) AND created_by IN (participant_low, participant_high));

DROP POLICY IF EXISTS mini_chat_messages_read ON public.mini_chat_messages;
CREATE POLICY mini_chat_messages_read ON public.mini_chat_messages
  FOR SELECT TO anon, authenticated USING (app_private.in_mini_chat(chat_id));
DROP POLICY IF EXISTS mini_chat_messages_insert ON public.mini_chat_messages;
CREATE POLICY mini_chat_messages_insert ON public.mini_chat_messages
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(sender_id) AND app_private.in_mini_chat(chat_id));
DROP POLICY IF EXISTS mini_chat_messages_update ON public.mini_chat_messages;
CREATE POLICY mini_chat_messages_update ON public.mini_chat_messages
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(sender_id)) WITH CHECK (app_private.acts_as(sender_id));
DROP POLICY IF EXISTS mini_chat_messages_delete ON public.mini_chat_messages;
CREATE POLICY mini_chat_messages_delete ON public.mini_chat_messages
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(sender_id));

DROP POLICY IF EXISTS mini_chat_read_states_read ON public.mini_chat_read_states;
CREATE POLICY mini_chat_read_states_read ON public.mini_chat_read_states
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(user_id));
DROP POLICY IF EXISTS mini_chat_read_states_insert ON public.mini_chat_read_states;
CREATE POLICY mini_chat_read_states_insert ON public.mini_chat_read_states
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS mini_chat_read_states_update ON public.mini_chat_read_states;
CREATE POLICY mini_chat_read_states_update ON public.mini_chat_read_states
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS community_message_reactions_read ON public.community_message_reactions;
CREATE POLICY community_message_reactions_read ON public.community_message_reactions
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS community_message_reactions_insert ON public.community_message_reactions;
CREATE POLICY community_message_reactions_insert ON public.community_message_reactions
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS community_message_reactions_delete ON public.community_message_reactions;
CREATE POLICY community_message_reactions_delete ON public.community_message_reactions
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS message_threads_read ON public.message_threads;
CREATE POLICY message_threads_read ON public.message_threads
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS message_threads_insert ON public.message_threads;
CREATE POLICY message_threads_insert ON public.message_threads
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(sender_id));
DROP POLICY IF EXISTS message_threads_delete ON public.message_threads;
CREATE POLICY message_threads_delete ON public.message_threads
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(sender_id));

DROP POLICY IF EXISTS saved_community_resources_own ON public.saved_community_resources;
CREATE POLICY saved_community_resources_own ON public.saved_community_resources
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS user_reports_own ON public.user_reports;
CREATE POLICY user_reports_own ON public.user_reports
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(reporter_id)) WITH CHECK (app_private.acts_as(reporter_id));

DROP POLICY IF EXISTS community_events_read ON public.community_events;
CREATE POLICY community_events_read ON public.community_events
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS community_events_insert ON public.community_events;
CREATE POLICY community_events_insert ON public.community_events
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS saved_communities_own ON public.saved_communities;
CREATE POLICY saved_communities_own ON public.saved_communities
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(profile_id)) WITH CHECK (app_private.acts_as(profile_id));

DROP POLICY IF EXISTS scheduled_notifications_read ON public.scheduled_notifications;
CREATE POLICY scheduled_notifications_read ON public.scheduled_notifications
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(receiver_id));

DROP POLICY IF EXISTS moments_read ON public.moments;
CREATE POLICY moments_read ON public.moments
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS moments_insert ON public.moments;
CREATE POLICY moments_insert ON public.moments
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS moments_update ON public.moments;
CREATE POLICY moments_update ON public.moments
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id) OR app_private.moderates_moment(id))
  WITH CHECK (app_private.acts_as(user_id) OR app_private.moderates_moment(id));

DROP POLICY IF EXISTS community_polls_read ON public.community_polls;
CREATE POLICY community_polls_read ON public.community_polls
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS community_polls_insert ON public.community_polls;
CREATE POLICY community_polls_insert ON public.community_polls
  FOR INSERT TO anon, authenticated
  WITH CHECK (creator_id IS NULL OR app_private.acts_as(creator_id));

DROP POLICY IF EXISTS community_poll_options_read ON public.community_poll_options;
CREATE POLICY community_poll_options_read ON public.community_poll_options
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS community_poll_options_insert ON public.community_poll_options;
CREATE POLICY community_poll_options_insert ON public.community_poll_options
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.owns_poll(poll_id));

DROP POLICY IF EXISTS community_poll_votes_read ON public.community_poll_votes;
CREATE POLICY community_poll_votes_read ON public.community_poll_votes
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS community_poll_votes_insert ON public.community_poll_votes;
CREATE POLICY community_poll_votes_insert ON public.community_poll_votes
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS community_poll_votes_delete ON public.community_poll_votes;
CREATE POLICY community_poll_votes_delete ON public.community_poll_votes
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS notifications_own ON public.notifications;
CREATE POLICY notifications_own ON public.notifications
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(receiver_id)) WITH CHECK (app_private.acts_as(receiver_id));

DROP POLICY IF EXISTS communities_notifier_own ON public.communities_notifier;
CREATE POLICY communities_notifier_own ON public.communities_notifier
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(creator_id)) WITH CHECK (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS followers_read ON public.followers;
CREATE POLICY followers_read ON public.followers
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS followers_insert ON public.followers;
CREATE POLICY followers_insert ON public.followers
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(follower_id));
-- The followed profile accepts a request.
DROP POLICY IF EXISTS followers_update ON public.followers;
CREATE POLICY followers_update ON public.followers
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(following_id)) WITH CHECK (app_private.acts_as(following_id));
DROP POLICY IF EXISTS followers_delete ON public.followers;
CREATE POLICY followers_delete ON public.followers
  FOR DELETE TO anon, authenticated
  USING (app_private.acts_as(follower_id) OR app_private.acts_as(following_id));

DROP POLICY IF EXISTS moment_assets_read ON public.moment_assets;
CREATE POLICY moment_assets_read ON public.moment_assets
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS moment_assets_insert ON public.moment_assets;
CREATE POLICY moment_assets_insert ON public.moment_assets
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS moment_unlock_settings_read ON public.moment_unlock_settings;
CREATE POLICY moment_unlock_settings_read ON public.moment_unlock_settings
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS moment_unlock_settings_insert ON public.moment_unlock_settings;
CREATE POLICY moment_unlock_settings_insert ON public.moment_unlock_settings
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(owner_id));
DROP POLICY IF EXISTS moment_unlock_settings_update ON public.moment_unlock_settings;
CREATE POLICY moment_unlock_settings_update ON public.moment_unlock_settings
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(owner_id)) WITH CHECK (app_private.acts_as(owner_id));

DROP POLICY IF EXISTS moment_viewer_unlocks_own ON public.moment_viewer_unlocks;
CREATE POLICY moment_viewer_unlocks_own ON public.moment_viewer_unlocks
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(viewer_id)) WITH CHECK (app_private.acts_as(viewer_id));

DROP POLICY IF EXISTS zap_score_events_read ON public.zap_score_events;
CREATE POLICY zap_score_events_read ON public.zap_score_events
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS zap_score_events_insert ON public.zap_score_events;
CREATE POLICY zap_score_events_insert ON public.zap_score_events
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(actor_id));

DROP POLICY IF EXISTS community_join_requests_read ON public.community_join_requests;
CREATE POLICY community_join_requests_read ON public.community_join_requests
  FOR SELECT TO anon, authenticated
  USING (app_private.acts_as(user_id) OR app_private.is_community_admin(community_id));

-- Reports may come without a reporter.
DROP POLICY IF EXISTS community_reports_insert ON public.community_reports;
CREATE POLICY community_reports_insert ON public.community_reports
  FOR INSERT TO anon, authenticated WITH CHECK (true);
DROP POLICY IF EXISTS community_reports_read ON public.community_reports;
CREATE POLICY community_reports_read ON public.community_reports
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(reporter_id));

DROP POLICY IF EXISTS notes_read ON public.notes;
CREATE POLICY notes_read ON public.notes
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS notes_insert ON public.notes;
CREATE POLICY notes_insert ON public.notes
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS notes_delete ON public.notes;
CREATE POLICY notes_delete ON public.notes
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS notes_media_read ON public.notes_media;
CREATE POLICY notes_media_read ON public.notes_media
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS notes_media_insert ON public.notes_media;
CREATE POLICY notes_media_insert ON public.notes_media
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.owns_note(note_id));
DROP POLICY IF EXISTS notes_media_delete ON public.notes_media;
CREATE POLICY notes_media_delete ON public.notes_media
  FOR DELETE TO anon, authenticated USING (app_private.owns_note(note_id));

DROP POLICY IF EXISTS note_media_read ON public.note_media;
CREATE POLICY note_media_read ON public.note_media
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS note_media_insert ON public.note_media;
CREATE POLICY note_media_insert ON public.note_media
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.owns_note(note_id));
DROP POLICY IF EXISTS note_media_delete ON public.note_media;
CREATE POLICY note_media_delete ON public.note_media
  FOR DELETE TO anon, authenticated USING (app_private.owns_note(note_id));

DROP POLICY IF EXISTS profile_music_read ON public.profile_music;
CREATE POLICY profile_music_read ON public.profile_music
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS profile_music_insert ON public.profile_music;
CREATE POLICY profile_music_insert ON public.profile_music
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS profile_music_update ON public.profile_music;
CREATE POLICY profile_music_update ON public.profile_music
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS profile_music_delete ON public.profile_music;
CREATE POLICY profile_music_delete ON public.profile_music
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS profile_links_read ON public.profile_links;
CREATE POLICY profile_links_read ON public.profile_links
  FOR SELECT TO anon, authenticated USING (true);
DROP POLICY IF EXISTS profile_links_insert ON public.profile_links;
CREATE POLICY profile_links_insert ON public.profile_links
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS profile_links_update ON public.profile_links;
CREATE POLICY profile_links_update ON public.profile_links
  FOR UPDATE TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));
DROP POLICY IF EXISTS profile_links_delete ON public.profile_links;
CREATE POLICY profile_links_delete ON public.profile_links
  FOR DELETE TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS velto_help_centre_requests_own ON public.velto_help_centre_requests;
CREATE POLICY velto_help_centre_requests_own ON public.velto_help_centre_requests
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS creator_wallets_own ON public.creator_wallets;
CREATE POLICY creator_wallets_own ON public.creator_wallets
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS creator_zap_scores_own ON public.creator_zap_scores;
CREATE POLICY creator_zap_scores_own ON public.creator_zap_scores
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS creator_daily_earnings_own ON public.creator_daily_earnings;
CREATE POLICY creator_daily_earnings_own ON public.creator_daily_earnings
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(creator_id));

DROP POLICY IF EXISTS withdrawal_requests_own ON public.withdrawal_requests;
CREATE POLICY withdrawal_requests_own ON public.withdrawal_requests
  FOR SELECT TO anon, authenticated USING (app_private.acts_as(user_id));

DROP POLICY IF EXISTS saved_bank_accounts_own ON public.saved_bank_accounts;
CREATE POLICY saved_bank_accounts_own ON public.saved_bank_accounts
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(user_id)) WITH CHECK (app_private.acts_as(user_id));

DROP POLICY IF EXISTS creator_connect_own ON public.creator_connect;
CREATE POLICY creator_connect_own ON public.creator_connect
  FOR ALL TO anon, authenticated
  USING (app_private.acts_as(creator_id)) WITH CHECK (app_private.acts_as(creator_id));
