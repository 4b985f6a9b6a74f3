-- A community's joining lock is told only to its members.
--
-- Community rows stay readable by everyone (search and the preview list private communities
-- too), so whether a community is locked, and with a PIN or a password, no longer lives in its
-- settings: the lock procedures keep it beside the secret's hash, and members read it with
-- community_lock_state (the settings page shows it merged into the settings). The preview asks
-- for no secret and reads none of it.

SET client_min_messages = warning;

ALTER TABLE app_private.community_lock_secrets
  ADD COLUMN IF NOT EXISTS lock_type text NOT NULL DEFAULT 'text';
UPDATE app_private.community_lock_secrets s
   SET lock_type = coalesce(nullif(app_private.settings_object(c.settings) ->> 'community_lock_type',
                                   ''), 'text')
  FROM public.communities c
 WHERE c.id = s.community_id;

-- Settings never carry the lock's keys, whoever writes them.
CREATE OR REPLACE FUNCTION app_private.settings_without_lock() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF jsonb_typeof(NEW.settings) = 'object' THEN
    NEW.settings := NEW.settings - 'community_lock' - 'community_lock_type';
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.settings_without_lock() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.settings_without_lock() TO anon, authenticated, service_role;
-- Runs after zz_strict_community_controls, which refuses a strict-mode client's lock keys.
CREATE OR REPLACE TRIGGER zzz_settings_without_lock BEFORE INSERT OR UPDATE ON public.communities
  FOR EACH ROW EXECUTE FUNCTION app_private.settings_without_lock();
UPDATE public.communities SET settings = settings
 WHERE jsonb_typeof(settings) = 'object' AND settings ?| ARRAY['community_lock', 'community_lock_type'];

-- The lock as the settings used to carry it: {"community_lock": false} when there is none.
CREATE OR REPLACE FUNCTION app_private.lock_state(p_community_id text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT jsonb_build_object('community_lock', true,
                                             'community_lock_type', s.lock_type)
                   FROM app_private.community_lock_secrets s
                   WHERE s.community_id = p_community_id),
                  '{"community_lock": false}'::jsonb)
$$;
REVOKE ALL ON FUNCTION app_private.lock_state(text) FROM PUBLIC;

-- The lock of a community the caller is a member of (its owner and admins included): with a
-- session the session's own memberships decide; without one trust mode takes the member the
-- client names (p_actor_id), as the procedures that name their caller do.
DROP FUNCTION IF EXISTS public.community_lock_state(text);
CREATE OR REPLACE FUNCTION public.community_lock_state(p_community_id text,
                                                      p_actor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
BEGIN
  PERFORM app_private.require_community(v_community);
  IF app_private.actor_rank(v_community, p_actor_id) < 1 THEN
    RAISE EXCEPTION 'only members see the community lock' USING ERRCODE = '42501';
  END IF;
  RETURN app_private.lock_state(v_community);
END
$$;
REVOKE ALL ON FUNCTION public.community_lock_state(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_lock_state(text, text)
  TO anon, authenticated, service_role;

-- As before, with the lock kept beside the hash instead of in the settings.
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

  INSERT INTO app_private.community_lock_secrets (community_id, secret_hash, lock_type)
  VALUES (v_community, app_crypto.crypt(v_secret, app_crypto.gen_salt('bf', 10)), v_type)
  ON CONFLICT (community_id) DO UPDATE
    SET secret_hash = EXCLUDED.secret_hash, lock_type = EXCLUDED.lock_type, updated_at = now();
  UPDATE public.communities SET updated_at = now() WHERE id = v_community;
  RETURN app_private.lock_state(v_community);
END
$$;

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
  UPDATE public.communities SET updated_at = now() WHERE id = v_community;
  RETURN app_private.lock_state(v_community);
END
$$;

-- As before; its answer carries the lock too, for the page that shows the settings.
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
  RETURN jsonb_build_object('settings', v_settings || app_private.lock_state(v_community));
END
$$;
