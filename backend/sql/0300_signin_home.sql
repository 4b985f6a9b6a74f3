-- Sign-in (installation bindings) and home page procedures, and the values the
-- backend keeps for those tables.

SET client_min_messages = warning;

-- Pending authorisation requests of installations; approved by the mobile app.
CREATE TABLE IF NOT EXISTS public.launcher_auth_requests (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  installation_id text NOT NULL,
  nonce text NOT NULL,
  device_name text,
  status text NOT NULL DEFAULT 'pending',
  profile_id text,
  created_at timestamptz NOT NULL DEFAULT now(),
  approved_at timestamptz
);
CREATE INDEX IF NOT EXISTS launcher_auth_requests_pending_idx
  ON public.launcher_auth_requests (created_at DESC) WHERE status = 'pending';
CREATE INDEX IF NOT EXISTS launcher_auth_requests_installation_idx
  ON public.launcher_auth_requests (installation_id);

-- Per-profile read marker of a community; only the procedures touch it.
CREATE TABLE IF NOT EXISTS public.community_read_states (
  community_id text NOT NULL REFERENCES public.communities (id) ON DELETE CASCADE,
  profile_id text NOT NULL,
  last_read_at timestamptz NOT NULL,
  PRIMARY KEY (community_id, profile_id)
);

ALTER TABLE public.launcher_auth_requests ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.community_read_states ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.launcher_auth_requests, public.community_read_states
  FROM PUBLIC, anon, authenticated;
GRANT ALL ON public.launcher_auth_requests, public.community_read_states TO service_role;

-- Helpers ---------------------------------------------------------------------

CREATE OR REPLACE FUNCTION app_private.require_text(p_value text, p_name text, p_max integer)
RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v text := btrim(coalesce(p_value, ''));
BEGIN
  IF v = '' THEN
    RAISE EXCEPTION '% is required', p_name USING ERRCODE = '22023';
  END IF;
  IF length(v) > p_max THEN
    RAISE EXCEPTION '% is longer than % characters', p_name, p_max USING ERRCODE = '22023';
  END IF;
  RETURN v;
END
$$;

CREATE OR REPLACE FUNCTION app_private.require_acting_as(p_profile_id text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF NOT app_private.acts_as(p_profile_id) THEN
    RAISE EXCEPTION 'not allowed to act for this profile' USING ERRCODE = '42501';
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION app_private.require_community(p_community_id text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.communities WHERE id = p_community_id) THEN
    RAISE EXCEPTION 'community % does not exist', p_community_id USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- The home page's preview of a message: its text, else a phrase for its kind.
CREATE OR REPLACE FUNCTION app_private.message_preview(p_text text, p_type text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN btrim(coalesce(p_text, '')) <> '' THEN btrim(p_text)
    WHEN coalesce(p_type, 'text') IN ('image', 'photo') THEN 'Sent a photo'
    WHEN p_type = 'video' THEN 'Sent a video'
    WHEN p_type IN ('audio', 'voice') THEN 'Sent a voice message'
    WHEN p_type = 'drop' THEN 'Shared a Drop'
    ELSE 'New community message'
  END
$$;

REVOKE ALL ON FUNCTION app_private.require_text(text, text, integer),
  app_private.require_acting_as(text), app_private.require_community(text),
  app_private.message_preview(text, text) FROM PUBLIC;

-- Sign-in procedures ----------------------------------------------------------

-- Accounts bound to an installation, oldest binding first.
CREATE OR REPLACE FUNCTION public.check_launcher_accounts(p_installation_id text)
RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'profile_id', p.id,
           'username', p.username,
           'avatar_url', coalesce(p.avatar_url, ua.avatar_url),
           'profile_url', p.profile_url,
           'banner_url', coalesce(p.banner_url, ua.banner_url),
           'above_name', p.above_name,
           'is_verified', p.is_verified,
           'login_type', coalesce(ua.login_type, 'korvantis'),
           'auth_user_id', coalesce(ua.auth_user_id, p.auth_user_id))
         ORDER BY ua.created_at, ua.id), '[]'::jsonb)
  FROM public.user_accounts ua
  JOIN public.profiles p ON p.id = ua.profile_id
  WHERE ua.installation_id = btrim(coalesce(p_installation_id, ''))
    AND btrim(coalesce(p_installation_id, '')) <> ''
$$;

-- A new request replaces the installation's earlier pending ones.
CREATE OR REPLACE FUNCTION public.create_launcher_auth_request(
  p_installation_id text, p_nonce text, p_device_name text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_installation text := app_private.require_text(p_installation_id, 'p_installation_id', 100);
  v_nonce text := app_private.require_text(p_nonce, 'p_nonce', 64);
  v_device text := left(btrim(coalesce(p_device_name, '')), 200);
BEGIN
  UPDATE public.launcher_auth_requests
  SET status = 'superseded'
  WHERE installation_id = v_installation AND status = 'pending';

  INSERT INTO public.launcher_auth_requests (installation_id, nonce, device_name)
  VALUES (v_installation, v_nonce, nullif(v_device, ''));
END
$$;

-- Binds an e-mail-code account to the installation. Only that account's own
-- session may do so: the installation id is a bearer credential afterwards.
CREATE OR REPLACE FUNCTION public.register_google_launcher_account(
  p_installation_id text, p_profile_id text, p_auth_user_id text, p_device_name text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_installation text := app_private.require_text(p_installation_id, 'p_installation_id', 100);
  v_profile text := app_private.require_text(p_profile_id, 'p_profile_id', 100);
  v_auth_user text := app_private.require_text(p_auth_user_id, 'p_auth_user_id', 100);
  v_device text := left(btrim(coalesce(p_device_name, '')), 200);
  v_row public.profiles;
BEGIN
  IF auth.role() <> 'service_role' AND auth.uid() IS DISTINCT FROM v_auth_user THEN
    RAISE EXCEPTION 'the session does not belong to this auth user' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_row FROM public.profiles WHERE id = v_profile;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'profile % does not exist', v_profile USING ERRCODE = 'P0002';
  END IF;
  IF v_row.id <> v_auth_user
     AND v_row.auth_user_id IS DISTINCT FROM v_auth_user
     AND NOT EXISTS (SELECT 1 FROM public.user_accounts
                     WHERE profile_id = v_profile AND auth_user_id = v_auth_user) THEN
    RAISE EXCEPTION 'profile % is not linked to this auth user', v_profile USING ERRCODE = '42501';
  END IF;

  INSERT INTO public.user_accounts
    (installation_id, profile_id, auth_user_id, user_id, login_type, device_name)
  VALUES (v_installation, v_profile, v_auth_user, v_row.user_id, 'google', nullif(v_device, ''))
  ON CONFLICT (installation_id, profile_id) DO UPDATE
  SET auth_user_id = excluded.auth_user_id,
      login_type = excluded.login_type,
      device_name = coalesce(excluded.device_name, user_accounts.device_name),
      updated_at = now();
END
$$;

-- Stands in for the mobile app's "Allow": binds the profile with that username
-- to the installation of the pending request (the newest one when p_nonce is
-- null) and answers the profile id.
CREATE OR REPLACE FUNCTION public.local_approve_launcher_request(p_nonce text, p_username text)
RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_username text := btrim(replace(coalesce(p_username, ''), '@', ''));
  v_profile public.profiles;
  v_request public.launcher_auth_requests;
BEGIN
  IF v_username = '' THEN
    RAISE EXCEPTION 'a username is required' USING ERRCODE = '22023';
  END IF;
  SELECT * INTO v_profile FROM public.profiles WHERE lower(username) = lower(v_username);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no profile has the username "%"', v_username USING ERRCODE = 'P0002';
  END IF;

  SELECT * INTO v_request
  FROM public.launcher_auth_requests
  WHERE status = 'pending' AND (p_nonce IS NULL OR nonce = btrim(p_nonce))
  ORDER BY created_at DESC, id
  LIMIT 1
  FOR UPDATE;
  IF NOT FOUND THEN
    IF p_nonce IS NULL THEN
      RAISE EXCEPTION 'there is no pending launcher request' USING ERRCODE = 'P0002';
    END IF;
    RAISE EXCEPTION 'there is no pending launcher request with nonce "%"', btrim(p_nonce)
      USING ERRCODE = 'P0002';
  END IF;

  INSERT INTO public.user_accounts
    (installation_id, profile_id, auth_user_id, user_id, login_type, device_name)
  VALUES (v_request.installation_id, v_profile.id, v_profile.auth_user_id, v_profile.user_id,
          'korvantis', v_request.device_name)
  ON CONFLICT (installation_id, profile_id) DO UPDATE
  SET device_name = coalesce(excluded.device_name, user_accounts.device_name),
      updated_at = now();

  UPDATE public.launcher_auth_requests
  SET status = 'approved', profile_id = v_profile.id, approved_at = now()
  WHERE id = v_request.id;

  RETURN v_profile.id;
END
$$;

-- Home procedures ---------------------------------------------------------------

-- The communities the profile owns or is an active member of, most recently
-- active first, with the per-profile keys of the home list.
CREATE OR REPLACE FUNCTION public.get_launcher_communities(p_profile_id text, p_limit integer DEFAULT 50)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_profile text := btrim(coalesce(p_profile_id, ''));
  v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
  v_result jsonb;
BEGIN
  IF v_profile = '' THEN
    RETURN '[]'::jsonb;
  END IF;
  PERFORM app_private.require_acting_as(v_profile);

  WITH mine AS (
    SELECT c.*, m.status AS m_status, m.is_important AS m_important, m.joined_at AS m_joined_at,
           (c.owner_id = v_profile) AS is_owner
    FROM public.communities c
    LEFT JOIN public.community_members m ON m.community_id = c.id AND m.user_id = v_profile
    WHERE c.owner_id = v_profile OR m.status = 'active'
    ORDER BY coalesce(c.last_activity_at, c.created_at) DESC NULLS LAST, c.name, c.id
    LIMIT v_limit
  ),
  visible AS (
    SELECT msg.community_id, msg.sender_id, msg.message_text, msg.message_type, msg.created_at, msg.id
    FROM public.community_messages msg
    WHERE msg.community_id IN (SELECT id FROM mine)
      AND NOT msg.is_deleted
      AND NOT coalesce(msg.deleted_for_user_ids, '[]'::jsonb) ? v_profile
  ),
  rows AS (
    SELECT mine.id, mine.last_activity_at, mine.created_at, mine.name,
           to_jsonb(mine) - 'm_status' - 'm_important' - 'm_joined_at' - 'is_owner'
           || jsonb_build_object(
                'is_member', mine.is_owner OR mine.m_status = 'active',
                'membership_status', coalesce(mine.m_status, 'active'),
                'is_important', coalesce(mine.m_important, false),
                'is_saved', EXISTS (SELECT 1 FROM public.saved_communities s
                                    WHERE s.community_id = mine.id AND s.profile_id = v_profile),
                'unread_count', (
                  SELECT count(*)::integer FROM visible v
                  WHERE v.community_id = mine.id
                    AND v.sender_id IS DISTINCT FROM v_profile
                    AND v.created_at > coalesce(
                          (SELECT r.last_read_at FROM public.community_read_states r
                           WHERE r.community_id = mine.id AND r.profile_id = v_profile),
                          mine.m_joined_at, mine.created_at, '-infinity'::timestamptz)),
                'last_message', (
                  SELECT app_private.message_preview(v.message_text, v.message_type)
                  FROM visible v
                  WHERE v.community_id = mine.id
                  ORDER BY v.created_at DESC, v.id DESC
                  LIMIT 1)) AS row
    FROM mine
  )
  SELECT coalesce(jsonb_agg(rows.row ORDER BY coalesce(rows.last_activity_at, rows.created_at) DESC NULLS LAST,
                            rows.name, rows.id), '[]'::jsonb)
  INTO v_result
  FROM rows;
  RETURN v_result;
END
$$;

-- Moves the read marker past every message the community has now, including
-- ones stamped ahead of the server clock by their sender.
CREATE OR REPLACE FUNCTION public.mark_community_read(p_community_id text, p_profile_id text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_profile text := app_private.require_text(p_profile_id, 'p_profile_id', 100);
  v_read_at timestamptz;
BEGIN
  PERFORM app_private.require_acting_as(v_profile);
  PERFORM app_private.require_community(v_community);

  SELECT greatest(now(), max(created_at)) INTO v_read_at
  FROM public.community_messages WHERE community_id = v_community;

  INSERT INTO public.community_read_states (community_id, profile_id, last_read_at)
  VALUES (v_community, v_profile, v_read_at)
  ON CONFLICT (community_id, profile_id) DO UPDATE SET last_read_at = excluded.last_read_at;
END
$$;

-- Saves or unsaves the community for the profile; answers the new state.
CREATE OR REPLACE FUNCTION public.toggle_save_community(p_community_id text, p_profile_id text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_profile text := app_private.require_text(p_profile_id, 'p_profile_id', 100);
BEGIN
  PERFORM app_private.require_acting_as(v_profile);
  PERFORM app_private.require_community(v_community);

  DELETE FROM public.saved_communities
  WHERE community_id = v_community AND profile_id = v_profile;
  IF FOUND THEN
    RETURN false;
  END IF;

  INSERT INTO public.saved_communities (community_id, profile_id)
  VALUES (v_community, v_profile)
  ON CONFLICT (profile_id, community_id) DO NOTHING;
  RETURN true;
END
$$;

REVOKE ALL ON FUNCTION
  public.check_launcher_accounts(text),
  public.create_launcher_auth_request(text, text, text),
  public.register_google_launcher_account(text, text, text, text),
  public.local_approve_launcher_request(text, text),
  public.get_launcher_communities(text, integer),
  public.mark_community_read(text, text),
  public.toggle_save_community(text, text)
  FROM PUBLIC;
REVOKE ALL ON FUNCTION public.local_approve_launcher_request(text, text)
  FROM anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION
  public.check_launcher_accounts(text),
  public.create_launcher_auth_request(text, text, text),
  public.register_google_launcher_account(text, text, text, text),
  public.get_launcher_communities(text, integer),
  public.mark_community_read(text, text),
  public.toggle_save_community(text, text)
  TO anon, authenticated, service_role;

-- Values the backend keeps --------------------------------------------------------

-- community_members.profile_id mirrors user_id; is_banned mirrors the status.
CREATE OR REPLACE FUNCTION app_private.community_members_sync() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.profile_id := NEW.user_id;
  NEW.is_banned := coalesce(NEW.status = 'banned', false);
  RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER community_members_sync
  BEFORE INSERT OR UPDATE ON public.community_members
  FOR EACH ROW EXECUTE FUNCTION app_private.community_members_sync();

-- profiles.followers_count / following_count count accepted follows.
CREATE OR REPLACE FUNCTION app_private.followers_recount() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_ids text[];
BEGIN
  IF TG_OP = 'INSERT' THEN
    v_ids := ARRAY[NEW.follower_id, NEW.following_id];
  ELSIF TG_OP = 'DELETE' THEN
    v_ids := ARRAY[OLD.follower_id, OLD.following_id];
  ELSE
    v_ids := ARRAY[OLD.follower_id, OLD.following_id, NEW.follower_id, NEW.following_id];
  END IF;

  UPDATE public.profiles p
  SET followers_count = (SELECT count(*) FROM public.followers f
                         WHERE f.following_id = p.id AND f.status = 'accepted'),
      following_count = (SELECT count(*) FROM public.followers f
                         WHERE f.follower_id = p.id AND f.status = 'accepted')
  WHERE p.id = ANY (v_ids);
  RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER followers_recount
  AFTER INSERT OR UPDATE OR DELETE ON public.followers
  FOR EACH ROW EXECUTE FUNCTION app_private.followers_recount();

-- mini_chats.last_* follow the newest message of the chat.
CREATE OR REPLACE FUNCTION app_private.mini_chat_last_message() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.mini_chats
  SET last_message = NEW.message_text,
      last_message_type = NEW.message_type,
      last_message_at = NEW.created_at,
      last_sender_id = NEW.sender_id
  WHERE id = NEW.chat_id
    AND (last_message_at IS NULL OR last_message_at <= NEW.created_at);
  RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER mini_chat_last_message
  AFTER INSERT ON public.mini_chat_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.mini_chat_last_message();

-- communities.last_activity_at and post_count follow new messages; system
-- events (joins, leaves) are activity but not posts.
CREATE OR REPLACE FUNCTION app_private.community_activity() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.communities
  SET last_activity_at = greatest(coalesce(last_activity_at, NEW.created_at), NEW.created_at),
      post_count = coalesce(post_count, 0) + CASE WHEN NEW.is_system_event THEN 0 ELSE 1 END
  WHERE id = NEW.community_id;
  RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER community_activity
  AFTER INSERT ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.community_activity();

REVOKE ALL ON FUNCTION app_private.community_members_sync(), app_private.followers_recount(),
  app_private.mini_chat_last_message(), app_private.community_activity() FROM PUBLIC;
