-- Channel controls: a community's settings object, its joining lock and its in-community
-- monetisation switch, plus disappearing messages.
--
-- The settings object is only ever changed by merging a patch into the stored object in one
-- statement, so two admins changing different keys at the same time both keep their change and
-- keys written elsewhere (the lock's) survive. The joining secret is kept apart from the row,
-- as a bcrypt hash only; the client never reads it back. Monetisation is switched by a
-- procedure that counts the real active members.
--
-- Callers are identified as in 1020_community_settings.sql (settings_acting_ids): the session's
-- ids, or in trust mode the id the client names (p_editor_id).

SET client_min_messages = warning;

CREATE SCHEMA IF NOT EXISTS app_crypto;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA app_crypto;
REVOKE ALL ON SCHEMA app_crypto FROM PUBLIC;

-- The settings column as an object: an object as it stands, JSON text holding an object parsed,
-- anything else empty. Older rows were written as text; their keys must not be lost on a merge.
CREATE OR REPLACE FUNCTION app_private.settings_object(p_settings jsonb) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_parsed jsonb;
BEGIN
  IF jsonb_typeof(p_settings) = 'object' THEN
    RETURN p_settings;
  END IF;
  IF jsonb_typeof(p_settings) = 'string' THEN
    BEGIN
      v_parsed := (p_settings #>> '{}')::jsonb;
    EXCEPTION WHEN invalid_text_representation THEN
      RETURN '{}'::jsonb;
    END;
    IF jsonb_typeof(v_parsed) = 'object' THEN
      RETURN v_parsed;
    END IF;
  END IF;
  RETURN '{}'::jsonb;
END
$$;

-- Who may change the lock: the owner and admins, and active members while the community lets
-- members edit its settings.
CREATE OR REPLACE FUNCTION app_private.may_change_lock(p_community_id text, p_actor text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.administers_community(p_community_id, p_actor)
      OR (EXISTS (SELECT 1 FROM public.communities c
                  WHERE c.id = p_community_id
                    AND app_private.settings_object(c.settings) -> 'members_can_edit_settings'
                        = 'true'::jsonb)
          AND EXISTS (SELECT 1 FROM public.community_members m
                      WHERE m.community_id = p_community_id
                        AND m.status = 'active'
                        AND NOT m.is_banned
                        AND lower(m.user_id) IN
                            (SELECT lower(i) FROM app_private.settings_acting_ids(p_actor) AS i)))
$$;

REVOKE ALL ON FUNCTION app_private.settings_object(jsonb),
  app_private.may_change_lock(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.settings_object(jsonb),
  app_private.may_change_lock(text, text) TO anon, authenticated, service_role;

-- Settings ---------------------------------------------------------------------

-- Merges p_patch (an object of changed keys) into the stored settings and answers
-- {"settings": <the stored object>}. The lock's keys belong to the lock procedures. A patch of
-- members_can_send_drops also writes the column that mirrors it.
CREATE OR REPLACE FUNCTION public.community_update_settings(
  p_community_id text, p_patch jsonb, p_editor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_settings jsonb;
  v_seconds jsonb := p_patch -> 'disappearing_seconds';
BEGIN
  PERFORM app_private.require_community(v_community);
  IF NOT app_private.administers_community(v_community, p_editor_id) THEN
    RAISE EXCEPTION 'only the owner and admins change the settings' USING ERRCODE = '42501';
  END IF;
  IF jsonb_typeof(p_patch) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'p_patch must be an object' USING ERRCODE = '22023';
  END IF;
  IF length(p_patch::text) > 8000 THEN
    RAISE EXCEPTION 'p_patch is too large' USING ERRCODE = '22023';
  END IF;
  IF p_patch ?| ARRAY['community_lock', 'community_lock_type'] THEN
    RAISE EXCEPTION 'the lock is changed with community_set_lock' USING ERRCODE = '22023';
  END IF;
  IF v_seconds IS NOT NULL AND (jsonb_typeof(v_seconds) <> 'number'
                                OR (v_seconds #>> '{}')::numeric < 0) THEN
    RAISE EXCEPTION 'disappearing_seconds must be a number of seconds' USING ERRCODE = '22023';
  END IF;

  UPDATE public.communities c
     SET settings = app_private.settings_object(c.settings) || p_patch,
         members_can_send_drops = CASE
           WHEN jsonb_typeof(p_patch -> 'members_can_send_drops') = 'boolean'
             THEN (p_patch ->> 'members_can_send_drops')::boolean
           ELSE c.members_can_send_drops END,
         updated_at = now()
   WHERE c.id = v_community
  RETURNING c.settings INTO v_settings;
  RETURN jsonb_build_object('settings', v_settings);
END
$$;

REVOKE ALL ON FUNCTION public.community_update_settings(text, jsonb, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_update_settings(text, jsonb, text)
  TO anon, authenticated, service_role;

-- Joining lock -----------------------------------------------------------------

CREATE TABLE IF NOT EXISTS app_private.community_lock_secrets (
  community_id text PRIMARY KEY REFERENCES public.communities (id) ON DELETE CASCADE,
  secret_hash text NOT NULL,
  updated_at timestamptz NOT NULL DEFAULT now()
);
REVOKE ALL ON app_private.community_lock_secrets FROM PUBLIC, anon, authenticated;

-- Sets or replaces the joining secret: a PIN ("number", 4 to 12 digits) or a password ("text",
-- 4 to 128 characters), blanks around it ignored. Only its bcrypt hash is kept; the settings
-- say that the community is locked and with which kind of secret.
CREATE OR REPLACE FUNCTION public.community_set_lock(
  p_community_id text, p_lock_type text, p_secret text, p_editor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_type text := lower(btrim(coalesce(p_lock_type, '')));
  v_secret text := btrim(coalesce(p_secret, ''));
BEGIN
  PERFORM app_private.require_community(v_community);
  IF NOT app_private.may_change_lock(v_community, p_editor_id) THEN
    RAISE EXCEPTION 'only owners or approved members change the community lock'
      USING ERRCODE = '42501';
  END IF;
  IF v_type NOT IN ('number', 'text') THEN
    RAISE EXCEPTION 'the lock type must be number or text' USING ERRCODE = '22023';
  END IF;
  IF v_type = 'number' AND v_secret !~ '^[0-9]{4,12}$' THEN
    RAISE EXCEPTION 'a PIN is 4 to 12 digits' USING ERRCODE = '22023';
  END IF;
  IF v_type = 'text' AND length(v_secret) NOT BETWEEN 4 AND 128 THEN
    RAISE EXCEPTION 'a password is 4 to 128 characters' USING ERRCODE = '22023';
  END IF;

  INSERT INTO app_private.community_lock_secrets (community_id, secret_hash)
  VALUES (v_community, app_crypto.crypt(v_secret, app_crypto.gen_salt('bf', 10)))
  ON CONFLICT (community_id) DO UPDATE
    SET secret_hash = EXCLUDED.secret_hash, updated_at = now();
  UPDATE public.communities c
     SET settings = app_private.settings_object(c.settings)
                    || jsonb_build_object('community_lock', true, 'community_lock_type', v_type),
         updated_at = now()
   WHERE c.id = v_community;
  RETURN jsonb_build_object('community_lock', true, 'community_lock_type', v_type);
END
$$;

-- Removes the joining secret; the community is open to join as before.
CREATE OR REPLACE FUNCTION public.community_remove_lock(
  p_community_id text, p_editor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
BEGIN
  PERFORM app_private.require_community(v_community);
  IF NOT app_private.may_change_lock(v_community, p_editor_id) THEN
    RAISE EXCEPTION 'only owners or approved members change the community lock'
      USING ERRCODE = '42501';
  END IF;
  DELETE FROM app_private.community_lock_secrets WHERE community_id = v_community;
  UPDATE public.communities c
     SET settings = (app_private.settings_object(c.settings) - 'community_lock_type')
                    || '{"community_lock": false}'::jsonb,
         updated_at = now()
   WHERE c.id = v_community;
  RETURN jsonb_build_object('community_lock', false);
END
$$;

-- Whether p_secret opens the community's lock (true when it has none). For the backend's own
-- joining checks; the client has no use for it.
CREATE OR REPLACE FUNCTION app_private.community_lock_matches(p_community_id text, p_secret text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT s.secret_hash = app_crypto.crypt(btrim(coalesce(p_secret, '')),
                                                           s.secret_hash)
                   FROM app_private.community_lock_secrets s
                   WHERE s.community_id = p_community_id), true)
$$;
REVOKE ALL ON FUNCTION app_private.community_lock_matches(text, text) FROM PUBLIC;

REVOKE ALL ON FUNCTION public.community_set_lock(text, text, text, text),
  public.community_remove_lock(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_set_lock(text, text, text, text),
  public.community_remove_lock(text, text) TO anon, authenticated, service_role;

-- Monetisation -----------------------------------------------------------------

-- Turns in-community monetisation on or off for the owner and admins. Turning it on needs 500
-- active members, counted here; turning it off is always allowed. Answers the stored value.
CREATE OR REPLACE FUNCTION public.community_set_monetization(
  p_community_id text, p_enabled boolean, p_editor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_current boolean;
  v_members bigint;
BEGIN
  PERFORM app_private.require_community(v_community);
  IF p_enabled IS NULL THEN
    RAISE EXCEPTION 'p_enabled is required' USING ERRCODE = '22023';
  END IF;
  IF NOT app_private.administers_community(v_community, p_editor_id) THEN
    RAISE EXCEPTION 'only the owner and admins switch monetization' USING ERRCODE = '42501';
  END IF;
  SELECT coalesce(c.in_community_monetization_enabled, false) INTO v_current
  FROM public.communities c WHERE c.id = v_community FOR UPDATE;
  IF p_enabled AND NOT v_current THEN
    SELECT count(*) INTO v_members FROM public.community_members m
    WHERE m.community_id = v_community AND m.status = 'active' AND NOT m.is_banned;
    IF v_members < 500 THEN
      RAISE EXCEPTION 'monetization needs 500 active members (%)', v_members
        USING ERRCODE = '23514';
    END IF;
  END IF;
  UPDATE public.communities SET in_community_monetization_enabled = p_enabled
   WHERE id = v_community;
  RETURN jsonb_build_object('in_community_monetization_enabled', p_enabled);
END
$$;

REVOKE ALL ON FUNCTION public.community_set_monetization(text, boolean, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_set_monetization(text, boolean, text)
  TO anon, authenticated, service_role;

-- In strict mode a client's own update of the row may not switch monetisation or the lock
-- flags: those go through the procedures above, which check what a plain update cannot.
CREATE OR REPLACE FUNCTION app_private.strict_community_controls() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF app_private.strict_client_write() THEN
    IF NEW.in_community_monetization_enabled IS DISTINCT FROM OLD.in_community_monetization_enabled
    THEN
      PERFORM app_private.refuse('monetization is switched with community_set_monetization');
    END IF;
    IF (app_private.settings_object(NEW.settings) -> 'community_lock',
        app_private.settings_object(NEW.settings) -> 'community_lock_type')
       IS DISTINCT FROM
       (app_private.settings_object(OLD.settings) -> 'community_lock',
        app_private.settings_object(OLD.settings) -> 'community_lock_type') THEN
      PERFORM app_private.refuse('the lock is changed with community_set_lock');
    END IF;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.strict_community_controls() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.strict_community_controls() TO anon, authenticated;
CREATE OR REPLACE TRIGGER zz_strict_community_controls BEFORE UPDATE ON public.communities
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_community_controls();

-- Disappearing messages --------------------------------------------------------

-- A message sent while the community's disappearing_seconds is above zero carries the time it
-- disappears; from then on nobody but the backend reads it.
ALTER TABLE public.community_messages ADD COLUMN IF NOT EXISTS expires_at timestamptz;

CREATE OR REPLACE FUNCTION app_private.set_message_expiry() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_seconds jsonb;
BEGIN
  SELECT app_private.settings_object(c.settings) -> 'disappearing_seconds' INTO v_seconds
  FROM public.communities c WHERE c.id = NEW.community_id;
  IF jsonb_typeof(v_seconds) = 'number' AND (v_seconds #>> '{}')::numeric > 0 THEN
    NEW.expires_at := NEW.created_at
                      + make_interval(secs => trunc((v_seconds #>> '{}')::numeric)::double precision);
  ELSE
    NEW.expires_at := NULL;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.set_message_expiry() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.set_message_expiry() TO anon, authenticated, service_role;
CREATE OR REPLACE TRIGGER set_message_expiry BEFORE INSERT ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.set_message_expiry();

-- Restrictive: whatever else lets a caller read a message, an expired one is not read.
DROP POLICY IF EXISTS community_messages_unexpired ON public.community_messages;
CREATE POLICY community_messages_unexpired ON public.community_messages AS RESTRICTIVE
  FOR SELECT TO anon, authenticated USING (expires_at IS NULL OR expires_at > now());
