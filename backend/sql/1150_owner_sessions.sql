-- A caller with a session is held to it, and money, identity and private rows need one.
--
-- Trust mode lets an account without a session (approved through the mobile app) name its own
-- profile id. A caller who has a session is held to it in both modes: an id it names counts
-- only when it is the session's user or linked to it in user_accounts, and being "an admin" is
-- decided by the session's own memberships. Payout and earnings rows, bank accounts, partner
-- requests, saved messages and join requests are read and written only with their owner's
-- session (a join request also by its community's admins, with theirs): a caller without a
-- session gets none of them in either mode. Verification, badge and monetisation flags are
-- written only by the backend's own procedures, in both modes.

SET client_min_messages = warning;

-- Callers -------------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION app_private.acts_as(p_id text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce(p_id, '') <> ''
     AND CASE WHEN auth.uid() IS NULL THEN app_private.trusts_client_ids()
              ELSE p_id IN (SELECT app_private.caller_ids()) END
$$;

CREATE OR REPLACE FUNCTION app_private.is_community_admin(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT (auth.uid() IS NULL AND app_private.trusts_client_ids())
      OR EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND c.owner_id IN (SELECT app_private.caller_ids()))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND lower(btrim(m.role)) IN ('owner', 'admin')
                   AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

-- Polls made without a session carry no creator; only session-less trust-mode callers add
-- options to them (they cannot be told apart from the poll's maker).
CREATE OR REPLACE FUNCTION app_private.owns_poll(p_poll_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_polls p
                 WHERE p.id = p_poll_id
                   AND CASE WHEN p.creator_id IS NULL
                            THEN auth.uid() IS NULL AND app_private.trusts_client_ids()
                            ELSE app_private.acts_as(p.creator_id) END)
$$;

-- The session's user, or an id linked to it, is p_id.
CREATE OR REPLACE FUNCTION app_private.session_owns(p_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT auth.uid() IS NOT NULL
     AND coalesce(p_id, '') <> ''
     AND p_id IN (SELECT app_private.caller_ids())
$$;

REVOKE ALL ON FUNCTION app_private.session_owns(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.session_owns(text) TO anon, authenticated, service_role;

-- Payouts act for the session's own ids only.
CREATE OR REPLACE FUNCTION app_private.pays_out_as(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.session_owns(btrim(p_user_id))
$$;
REVOKE ALL ON FUNCTION app_private.pays_out_as(text) FROM PUBLIC;

-- Private rows ---------------------------------------------------------------------------------

DROP POLICY IF EXISTS creator_wallets_own ON public.creator_wallets;
CREATE POLICY creator_wallets_own ON public.creator_wallets
  FOR SELECT TO anon, authenticated USING (app_private.session_owns(creator_id));

DROP POLICY IF EXISTS creator_zap_scores_own ON public.creator_zap_scores;
CREATE POLICY creator_zap_scores_own ON public.creator_zap_scores
  FOR SELECT TO anon, authenticated USING (app_private.session_owns(creator_id));

DROP POLICY IF EXISTS creator_daily_earnings_own ON public.creator_daily_earnings;
CREATE POLICY creator_daily_earnings_own ON public.creator_daily_earnings
  FOR SELECT TO anon, authenticated USING (app_private.session_owns(creator_id));

DROP POLICY IF EXISTS withdrawal_requests_own ON public.withdrawal_requests;
CREATE POLICY withdrawal_requests_own ON public.withdrawal_requests
  FOR SELECT TO anon, authenticated USING (app_private.session_owns(user_id));

DROP POLICY IF EXISTS saved_bank_accounts_own ON public.saved_bank_accounts;
CREATE POLICY saved_bank_accounts_own ON public.saved_bank_accounts
  FOR ALL TO anon, authenticated
  USING (app_private.session_owns(user_id)) WITH CHECK (app_private.session_owns(user_id));

DROP POLICY IF EXISTS creator_connect_own ON public.creator_connect;
CREATE POLICY creator_connect_own ON public.creator_connect
  FOR ALL TO anon, authenticated
  USING (app_private.session_owns(creator_id)) WITH CHECK (app_private.session_owns(creator_id));

DROP POLICY IF EXISTS saved_community_resources_own ON public.saved_community_resources;
CREATE POLICY saved_community_resources_own ON public.saved_community_resources
  FOR ALL TO anon, authenticated
  USING (app_private.session_owns(user_id)) WITH CHECK (app_private.session_owns(user_id));

DROP POLICY IF EXISTS community_join_requests_read ON public.community_join_requests;
CREATE POLICY community_join_requests_read ON public.community_join_requests
  FOR SELECT TO anon, authenticated
  USING (app_private.session_owns(user_id)
         OR app_private.session_admins_community(community_id));
GRANT EXECUTE ON FUNCTION app_private.session_admins_community(text)
  TO anon, authenticated, service_role;

-- Backend flags --------------------------------------------------------------------------------

-- A client's own write (not one made by a procedure running as the owner, nor by a trigger).
CREATE OR REPLACE FUNCTION app_private.client_write() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT current_user IN ('anon', 'authenticated') AND pg_trigger_depth() <= 1
$$;
REVOKE ALL ON FUNCTION app_private.client_write() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.client_write() TO anon, authenticated, service_role;

-- Verification of a profile is granted by the identity check alone. An insert that meets an
-- existing row (an upsert) is compared with that row.
CREATE OR REPLACE FUNCTION app_private.backend_profile_flags() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old_verified boolean;
  v_old_max boolean;
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old_verified := OLD.is_verified;
    v_old_max := OLD.is_verified_max;
  ELSE
    SELECT p.is_verified, p.is_verified_max INTO v_old_verified, v_old_max
      FROM public.profiles p WHERE p.id = NEW.id;
  END IF;
  IF coalesce(NEW.is_verified, false) IS DISTINCT FROM coalesce(v_old_verified, false)
     OR coalesce(NEW.is_verified_max, false) IS DISTINCT FROM coalesce(v_old_max, false) THEN
    PERFORM app_private.refuse('verification is set by the backend');
  END IF;
  RETURN NEW;
END
$$;

-- The partner badge and the monetisation unlock are the backend's.
CREATE OR REPLACE FUNCTION app_private.backend_partner_flags() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old_badge boolean;
  v_old_unlocked boolean;
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old_badge := OLD.verified_badge;
    v_old_unlocked := OLD.monetization_unlocked;
  ELSE
    SELECT p.verified_badge, p.monetization_unlocked INTO v_old_badge, v_old_unlocked
      FROM public.creator_partner_programs p WHERE p.creator_id = NEW.creator_id;
  END IF;
  IF coalesce(NEW.verified_badge, false) IS DISTINCT FROM coalesce(v_old_badge, false)
     OR coalesce(NEW.monetization_unlocked, false)
        IS DISTINCT FROM coalesce(v_old_unlocked, false) THEN
    PERFORM app_private.refuse('the partner badge and monetisation are set by the backend');
  END IF;
  RETURN NEW;
END
$$;

-- A community's monetisation is switched by community_set_monetization, which counts members.
CREATE OR REPLACE FUNCTION app_private.backend_community_flags() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old boolean := false;
BEGIN
  IF TG_OP = 'UPDATE' THEN
    v_old := coalesce(OLD.in_community_monetization_enabled, false);
  END IF;
  IF app_private.client_write()
     AND coalesce(NEW.in_community_monetization_enabled, false) IS DISTINCT FROM v_old THEN
    PERFORM app_private.refuse('monetization is switched with community_set_monetization');
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION app_private.backend_profile_flags(), app_private.backend_partner_flags(),
  app_private.backend_community_flags() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.backend_profile_flags(), app_private.backend_partner_flags(),
  app_private.backend_community_flags() TO anon, authenticated;

CREATE OR REPLACE TRIGGER zz_backend_flags BEFORE INSERT OR UPDATE ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION app_private.backend_profile_flags();
CREATE OR REPLACE TRIGGER zz_backend_flags BEFORE INSERT OR UPDATE
  ON public.creator_partner_programs
  FOR EACH ROW EXECUTE FUNCTION app_private.backend_partner_flags();
CREATE OR REPLACE TRIGGER zz_backend_flags BEFORE INSERT OR UPDATE ON public.communities
  FOR EACH ROW EXECUTE FUNCTION app_private.backend_community_flags();

-- Join request reviews ---------------------------------------------------------------------------

-- As before, except that the reviewer recorded is the caller: with a session the named id only
-- when it is one of the session's own, else the session's user.
CREATE OR REPLACE FUNCTION public.community_review_join_request(
  p_request_id text, p_action text, p_note text DEFAULT NULL, p_reviewer_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_request_id text := app_private.require_text(p_request_id, 'p_request_id', 200);
  v_action text := lower(app_private.require_text(p_action, 'p_action', 20));
  v_named text := nullif(btrim(coalesce(p_reviewer_id, '')), '');
  v_request public.community_join_requests;
  v_reviewer text;
BEGIN
  IF v_action NOT IN ('approved', 'rejected') THEN
    RAISE EXCEPTION 'p_action must be approved or rejected' USING ERRCODE = '22023';
  END IF;
  IF length(p_note) > 2000 THEN
    RAISE EXCEPTION 'p_note is longer than 2000 characters' USING ERRCODE = '22023';
  END IF;
  SELECT * INTO v_request FROM public.community_join_requests r
  WHERE r.id = v_request_id FOR UPDATE;
  IF v_request.id IS NULL THEN
    RAISE EXCEPTION 'join request % does not exist', v_request_id USING ERRCODE = 'P0002';
  END IF;
  v_reviewer := CASE WHEN auth.uid() IS NULL THEN v_named
                     WHEN app_private.session_owns(v_named) THEN v_named
                     ELSE auth.uid() END;
  IF NOT app_private.administers_community(v_request.community_id, v_reviewer) THEN
    RAISE EXCEPTION 'only the owner and admins review join requests' USING ERRCODE = '42501';
  END IF;
  IF v_request.status = v_action THEN
    RETURN jsonb_build_object('id', v_request.id, 'status', v_request.status);
  END IF;
  IF v_request.status <> 'pending' THEN
    RAISE EXCEPTION 'join request was already %', v_request.status USING ERRCODE = '55000';
  END IF;

  UPDATE public.community_join_requests
     SET status = v_action, reviewed_by = v_reviewer, reviewed_at = now(), review_note = p_note
   WHERE id = v_request.id;

  IF v_action = 'approved' THEN
    INSERT INTO public.community_members (community_id, user_id, role, status, joined_at)
    VALUES (v_request.community_id, v_request.user_id, 'member', 'active', now())
    ON CONFLICT (community_id, user_id) DO UPDATE
      SET status = 'active', left_at = NULL, rejoin_after = NULL, joined_at = now(),
          updated_at = now()
      WHERE NOT public.community_members.is_banned;
  END IF;
  RETURN jsonb_build_object('id', v_request.id, 'status', v_action);
END
$$;
