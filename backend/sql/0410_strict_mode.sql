-- Strict mode (app.trust_client_ids = 'off', see 0200_grants.sql): what a client may change
-- in rows its policies let it write.
--
-- The policies decide whose rows a caller may touch; they cannot say which columns, nor
-- compare a new row with the old one. The triggers below do, for the columns only the backend
-- (or another party) may set: a member may not move or reactivate their own membership, nor
-- rewrite or hide other people's messages; nobody verifies their own profile, unlocks their
-- own creator programme before earning it, credits a creator with made-up Zap events, accepts
-- a follow of a private profile for themselves, or unlocks a drop without the views it needs.
--
-- An insert is checked as an update when its row already exists, as an upsert's insert part
-- is checked before the conflict turns it into an update.
--
-- Only direct writes of anon and authenticated callers are checked: procedures that run as
-- the owner (SECURITY DEFINER), writes made by other triggers and trust mode are left alone.
-- A refused write raises 42501 (insufficient_privilege), which REST answers with 401/403.

SET client_min_messages = warning;

-- The trigger functions run as the caller (current_user is the caller's role); their lookups
-- of rows the caller may not read go through the SECURITY DEFINER helpers below.
CREATE OR REPLACE FUNCTION app_private.strict_client_write() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT NOT app_private.trusts_client_ids()
     AND current_user IN ('anon', 'authenticated')
     AND pg_trigger_depth() <= 1
$$;

-- Whether the two rows differ in a column outside p_allowed.
CREATE OR REPLACE FUNCTION app_private.changes_besides(p_old anyelement, p_new anyelement,
                                                       p_allowed text[]) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT (to_jsonb(p_old) - p_allowed) IS DISTINCT FROM (to_jsonb(p_new) - p_allowed)
$$;

CREATE OR REPLACE FUNCTION app_private.refuse(p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = p_message;
END
$$;

-- A creator has earned monetisation by the backend's own numbers (the earnings page's rule
-- without the values the client keeps).
CREATE OR REPLACE FUNCTION app_private.monetization_earned(p_creator_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.creator_zap_scores s
                 WHERE s.creator_id = p_creator_id
                   AND (s.current_zap_score >= 50 OR s.lifetime_zap_score >= 50))
      OR EXISTS (SELECT 1 FROM public.creator_wallets w
                 WHERE w.creator_id = p_creator_id
                   AND (w.lifetime_earnings > 0 OR w.wallet_balance_usd > 0
                        OR w.last_settlement IS NOT NULL))
$$;

-- The caller posted the drop (moments.user_id is one of the caller's ids).
CREATE OR REPLACE FUNCTION app_private.owns_moment(p_moment_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.moments m
                 WHERE m.id = p_moment_id AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

-- Profiles: verification and the follow counts are the backend's.
CREATE OR REPLACE FUNCTION app_private.strict_profiles() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old public.profiles;
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old := OLD;
  ELSE
    SELECT * INTO v_old FROM public.profiles p WHERE p.id = NEW.id;
  END IF;
  IF v_old.id IS NULL THEN
    IF NEW.is_verified OR NEW.is_verified_max
       OR NEW.followers_count <> 0 OR NEW.following_count <> 0 THEN
      PERFORM app_private.refuse('verification and follow counts are set by the backend');
    END IF;
  ELSIF NEW.is_verified IS DISTINCT FROM v_old.is_verified
     OR NEW.is_verified_max IS DISTINCT FROM v_old.is_verified_max
     OR NEW.followers_count IS DISTINCT FROM v_old.followers_count
     OR NEW.following_count IS DISTINCT FROM v_old.following_count THEN
    PERFORM app_private.refuse('verification and follow counts are set by the backend');
  END IF;
  RETURN NEW;
END
$$;

-- Memberships: outside admins, a member may leave, rejoin an open community they left, and
-- change their own settings; not move the row, nor change its role or any other status.
CREATE OR REPLACE FUNCTION app_private.strict_community_members() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.strict_client_write()
     OR app_private.is_community_admin(OLD.community_id) THEN
    RETURN NEW;
  END IF;
  IF NEW.community_id IS DISTINCT FROM OLD.community_id
     OR NEW.user_id IS DISTINCT FROM OLD.user_id
     OR NEW.role IS DISTINCT FROM OLD.role THEN
    PERFORM app_private.refuse('a membership cannot be moved or promoted by its member');
  END IF;
  IF NEW.status IS DISTINCT FROM OLD.status
     AND NOT (NEW.status = 'left' AND OLD.status IS DISTINCT FROM 'banned')
     AND NOT (OLD.status = 'left' AND NEW.status = 'active'
              AND EXISTS (SELECT 1 FROM public.communities c
                          WHERE c.id = NEW.community_id AND c.is_public IS NOT false)) THEN
    PERFORM app_private.refuse('only an admin changes this membership''s status');
  END IF;
  RETURN NEW;
END
$$;

-- Messages: the sender edits their own (in place); an admin anything in the community; other
-- members only pin, open a thread, or hide the message for themselves.
CREATE OR REPLACE FUNCTION app_private.strict_community_messages() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old_hidden jsonb := coalesce(OLD.deleted_for_user_ids, '[]');
  v_new_hidden jsonb := coalesce(NEW.deleted_for_user_ids, '[]');
BEGIN
  IF NOT app_private.strict_client_write()
     OR app_private.is_community_admin(OLD.community_id) THEN
    RETURN NEW;
  END IF;
  IF OLD.sender_id IN (SELECT app_private.caller_ids()) THEN
    IF NEW.community_id IS DISTINCT FROM OLD.community_id
       OR NEW.sender_id IS DISTINCT FROM OLD.sender_id
       OR NEW.deleted_by_admin IS DISTINCT FROM OLD.deleted_by_admin THEN
      PERFORM app_private.refuse('a message stays in its community with its sender');
    END IF;
    RETURN NEW;
  END IF;
  IF app_private.changes_besides(OLD, NEW, ARRAY['is_pinned', 'pinned_at', 'pinned_by',
                                                 'updated_at', 'has_thread',
                                                 'deleted_for_user_ids'])
     OR (NEW.pinned_by IS DISTINCT FROM OLD.pinned_by AND NEW.pinned_by IS NOT NULL
         AND NEW.pinned_by NOT IN (SELECT app_private.caller_ids()))
     OR jsonb_typeof(v_new_hidden) <> 'array'
     OR NOT v_new_hidden @> v_old_hidden
     OR EXISTS (SELECT 1 FROM jsonb_array_elements(v_new_hidden) AS e(id)
                WHERE NOT v_old_hidden @> jsonb_build_array(e.id)
                  AND (jsonb_typeof(e.id) <> 'string'
                       OR e.id #>> '{}' NOT IN (SELECT app_private.caller_ids()))) THEN
    PERFORM app_private.refuse('only the sender or an admin changes this message');
  END IF;
  RETURN NEW;
END
$$;

-- Creator programme: the badge, tier and approval are the backend's; the programme unlocks
-- once the creator has earned it.
CREATE OR REPLACE FUNCTION app_private.strict_creator_partner_programs() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old public.creator_partner_programs;
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old := OLD;
  ELSE
    SELECT * INTO v_old FROM public.creator_partner_programs p
     WHERE p.creator_id = NEW.creator_id;
  END IF;
  IF v_old.creator_id IS NULL THEN
    IF NEW.verified_badge OR NEW.approved_at IS NOT NULL
       OR coalesce(NEW.program_tier, 'standard') <> 'standard' THEN
      PERFORM app_private.refuse('the partner badge, tier and approval are set by the backend');
    END IF;
  ELSIF (NEW.verified_badge AND NOT coalesce(v_old.verified_badge, false))
     OR NEW.approved_at IS DISTINCT FROM v_old.approved_at
     OR NEW.program_tier IS DISTINCT FROM v_old.program_tier
     OR NEW.creator_id IS DISTINCT FROM v_old.creator_id THEN
    PERFORM app_private.refuse('the partner badge, tier and approval are set by the backend');
  END IF;
  IF ((NEW.monetization_unlocked AND NOT coalesce(v_old.monetization_unlocked, false))
      OR (NEW.is_active AND NOT coalesce(v_old.is_active, false)))
     AND NOT app_private.monetization_earned(NEW.creator_id) THEN
    PERFORM app_private.refuse('monetisation is not unlocked yet');
  END IF;
  RETURN NEW;
END
$$;

-- Zap events: one point, from the caller as viewer, to the creator of a drop (the one the
-- reward id names, when it names one) other than the caller.
CREATE OR REPLACE FUNCTION app_private.strict_zap_score_events() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_key text := substring(NEW.reward_id FROM '^admob:(.*):[0-9]+$');
  v_owner text;
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  SELECT m.user_id INTO v_owner FROM public.moments m WHERE m.id = v_key;
  IF coalesce(NEW.zap_delta, 1) <> 1
     OR NEW.viewer_id IS DISTINCT FROM NEW.actor_id
     OR NEW.creator_id IN (SELECT app_private.caller_ids())
     OR NOT EXISTS (SELECT 1 FROM public.moments m WHERE m.user_id = NEW.creator_id)
     OR (v_owner IS NOT NULL AND v_owner IS DISTINCT FROM NEW.creator_id) THEN
    PERFORM app_private.refuse('this Zap event does not match a drop of its creator');
  END IF;
  RETURN NEW;
END
$$;

-- Follows: a request to a private profile waits for its owner; the owner changes only the
-- status of requests made to them.
CREATE OR REPLACE FUNCTION app_private.strict_followers() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NEW.status IS DISTINCT FROM 'pending'
       AND EXISTS (SELECT 1 FROM public.profiles p
                   WHERE p.id = NEW.following_id AND p.is_private IS TRUE)
       AND NOT EXISTS (SELECT 1 FROM public.followers f
                       WHERE f.follower_id = NEW.follower_id
                         AND f.following_id = NEW.following_id
                         AND f.status IS NOT DISTINCT FROM NEW.status) THEN
      PERFORM app_private.refuse('a follow of a private profile starts as a pending request');
    END IF;
  ELSIF app_private.changes_besides(OLD, NEW, ARRAY['status']) THEN
    PERFORM app_private.refuse('only the status of a follow changes');
  END IF;
  RETURN NEW;
END
$$;

-- Unlock settings belong to the drop's poster.
CREATE OR REPLACE FUNCTION app_private.strict_moment_unlock_settings() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF NOT app_private.owns_moment(NEW.moment_id)
     OR (TG_OP = 'UPDATE' AND NEW.moment_id IS DISTINCT FROM OLD.moment_id) THEN
    PERFORM app_private.refuse('only the drop''s poster sets its unlock limit');
  END IF;
  RETURN NEW;
END
$$;

-- A viewer's unlock row counts one view per write and unlocks only at the required count,
-- which the viewer cannot lower below the drop's setting or what the row already holds.
CREATE OR REPLACE FUNCTION app_private.strict_moment_viewer_unlocks() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old public.moment_viewer_unlocks;
  v_setting integer;
  v_required integer;
  v_count integer := coalesce(NEW.monetize_count, 0);
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old := OLD;
  ELSE
    SELECT * INTO v_old FROM public.moment_viewer_unlocks u
     WHERE u.moment_id = NEW.moment_id AND u.viewer_id = NEW.viewer_id;
  END IF;
  SELECT coalesce(s.required_count, 0) INTO v_setting
    FROM public.moment_unlock_settings s WHERE s.moment_id = NEW.moment_id;
  v_required := greatest(coalesce(v_setting, 0), coalesce(NEW.unlock_required_count, 0));
  IF v_count < 0
     OR coalesce(NEW.unlock_required_count, 0) < coalesce(v_setting, 0)
     OR (NEW.unlocked_at IS NOT NULL AND (v_required < 1 OR v_count < v_required)) THEN
    PERFORM app_private.refuse('this drop is not unlocked yet');
  END IF;
  IF v_old.id IS NULL THEN
    IF v_count > 1 THEN
      PERFORM app_private.refuse('this drop is not unlocked yet');
    END IF;
  ELSIF NEW.moment_id IS DISTINCT FROM v_old.moment_id
     OR NEW.viewer_id IS DISTINCT FROM v_old.viewer_id
     OR v_count > coalesce(v_old.monetize_count, 0) + 1
     OR coalesce(NEW.unlock_required_count, 0) < coalesce(v_old.unlock_required_count, 0) THEN
    PERFORM app_private.refuse('this drop is not unlocked yet');
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION
  app_private.strict_client_write(), app_private.changes_besides(anyelement, anyelement, text[]),
  app_private.refuse(text), app_private.monetization_earned(text), app_private.owns_moment(text),
  app_private.strict_profiles(), app_private.strict_community_members(),
  app_private.strict_community_messages(), app_private.strict_creator_partner_programs(),
  app_private.strict_zap_score_events(), app_private.strict_followers(),
  app_private.strict_moment_unlock_settings(), app_private.strict_moment_viewer_unlocks()
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  app_private.strict_client_write(), app_private.changes_besides(anyelement, anyelement, text[]),
  app_private.refuse(text), app_private.monetization_earned(text), app_private.owns_moment(text)
  TO anon, authenticated, service_role;

-- Named to run after the BEFORE triggers that fill in values (community_members_sync).
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT OR UPDATE ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_profiles();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE UPDATE ON public.community_members
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_community_members();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE UPDATE ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_community_messages();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT OR UPDATE ON public.creator_partner_programs
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_creator_partner_programs();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT ON public.zap_score_events
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_zap_score_events();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT OR UPDATE ON public.followers
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_followers();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT OR UPDATE ON public.moment_unlock_settings
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_moment_unlock_settings();
CREATE OR REPLACE TRIGGER zz_strict_mode BEFORE INSERT OR UPDATE ON public.moment_viewer_unlocks
  FOR EACH ROW EXECUTE FUNCTION app_private.strict_moment_viewer_unlocks();
