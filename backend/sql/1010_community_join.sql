-- Joining a community: the join-or-request procedure with its rejoin delay, cancelling a
-- pending request, and the values the backend keeps for memberships (when a member left,
-- communities.member_count).
--
-- The rejoin delay runs from left_at, which the backend stamps itself when a membership goes
-- to "left"; a client cannot move it (nor rejoin_after, kept beside it for display).

SET client_min_messages = warning;

-- Leaving time ------------------------------------------------------------------

-- On the move to "left" left_at becomes now (a client's own value is ignored; the owner's
-- fixtures and seeds may give one) and rejoin_after 600 s later. While the row stays "left"
-- clients cannot change either.
CREATE OR REPLACE FUNCTION app_private.community_members_left_at() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_client boolean := current_user IN ('anon', 'authenticated');
  v_was_left boolean := TG_OP = 'UPDATE' AND OLD.status IS NOT DISTINCT FROM 'left';
BEGIN
  IF NEW.status IS DISTINCT FROM 'left' THEN
    RETURN NEW;
  END IF;
  IF v_was_left THEN
    IF v_client THEN
      NEW.left_at := OLD.left_at;
      NEW.rejoin_after := OLD.rejoin_after;
    END IF;
    RETURN NEW;
  END IF;
  IF v_client OR NEW.left_at IS NULL THEN
    NEW.left_at := now();
    NEW.rejoin_after := NULL;
  END IF;
  NEW.rejoin_after := coalesce(NEW.rejoin_after, NEW.left_at + interval '600 seconds');
  RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER community_members_left_at
  BEFORE INSERT OR UPDATE ON public.community_members
  FOR EACH ROW EXECUTE FUNCTION app_private.community_members_left_at();

-- Member count ------------------------------------------------------------------

-- A row counts as a member when its status is empty or "active".
CREATE OR REPLACE FUNCTION app_private.counts_as_member(p_status text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(nullif(lower(btrim(p_status)), ''), 'active') = 'active'
$$;

-- communities.member_count follows every join, leave, kick and add: one up or down per row
-- that starts or stops counting (never below zero).
CREATE OR REPLACE FUNCTION app_private.community_member_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_old text;
  v_new text;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND app_private.counts_as_member(OLD.status) THEN
    v_old := OLD.community_id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND app_private.counts_as_member(NEW.status) THEN
    v_new := NEW.community_id;
  END IF;
  IF v_old IS NOT DISTINCT FROM v_new THEN
    RETURN NULL;
  END IF;
  IF v_old IS NOT NULL THEN
    UPDATE public.communities SET member_count = greatest(coalesce(member_count, 0) - 1, 0)
    WHERE id = v_old;
  END IF;
  IF v_new IS NOT NULL THEN
    UPDATE public.communities SET member_count = coalesce(member_count, 0) + 1
    WHERE id = v_new;
  END IF;
  RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER community_member_count
  AFTER INSERT OR UPDATE OF status, community_id OR DELETE ON public.community_members
  FOR EACH ROW EXECUTE FUNCTION app_private.community_member_count();

REVOKE ALL ON FUNCTION app_private.community_member_count() FROM PUBLIC;

-- Who may join ------------------------------------------------------------------

-- With a session the id must be the session user's or linked to it in user_accounts, in
-- either mode; without one, trust mode takes the id as named (accounts approved by the mobile
-- app have no session) and strict mode refuses.
CREATE OR REPLACE FUNCTION app_private.require_joiner(p_user_id text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF auth.uid() IS NOT NULL THEN
    IF p_user_id NOT IN (SELECT app_private.caller_ids()) THEN
      RAISE EXCEPTION 'not allowed to act for this profile' USING ERRCODE = '42501';
    END IF;
  ELSIF NOT app_private.trusts_client_ids() THEN
    RAISE EXCEPTION 'joining needs a signed-in caller' USING ERRCODE = '42501';
  END IF;
END
$$;

-- Procedures --------------------------------------------------------------------

-- Joins an open community, or leaves a join request for one that asks for approval. Answers
-- {status}: "joined", "already_member" (also the owner), "requested", "request_pending", or
-- "rejoin_cooldown" with rejoin_after and seconds_remaining while the 600 s after leaving run.
-- A banned member is refused.
CREATE OR REPLACE FUNCTION public.community_join_or_request(
  p_community_id text, p_user_id text, p_message text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_message text := left(nullif(btrim(p_message), ''), 2000);
  v_owner text;
  v_public boolean;
  v_member public.community_members;
  v_status text;
  v_until timestamptz;
BEGIN
  PERFORM app_private.require_joiner(v_user);
  -- The community row is locked so that two joins of one user cannot both insert.
  SELECT c.owner_id, c.is_public IS NOT false INTO v_owner, v_public
  FROM public.communities c WHERE c.id = v_community FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'community % does not exist', v_community USING ERRCODE = 'P0002';
  END IF;
  IF v_owner = v_user THEN
    RETURN jsonb_build_object('status', 'already_member');
  END IF;

  SELECT * INTO v_member FROM public.community_members m
  WHERE m.community_id = v_community AND m.user_id = v_user FOR UPDATE;
  v_status := lower(btrim(coalesce(v_member.status, '')));
  IF v_member.id IS NOT NULL THEN
    IF app_private.counts_as_member(v_member.status) THEN
      RETURN jsonb_build_object('status', 'already_member');
    END IF;
    IF v_status = 'banned' OR v_member.is_banned THEN
      RAISE EXCEPTION 'banned from this community' USING ERRCODE = '42501';
    END IF;
    IF v_status = 'left' AND v_member.left_at IS NOT NULL THEN
      v_until := v_member.left_at + interval '600 seconds';
      IF now() < v_until THEN
        RETURN jsonb_build_object(
          'status', 'rejoin_cooldown',
          'rejoin_after', to_char(v_until AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
          'seconds_remaining', ceil(extract(epoch FROM v_until - now()))::integer);
      END IF;
    END IF;
  END IF;

  IF NOT v_public THEN
    IF EXISTS (SELECT 1 FROM public.community_join_requests r
               WHERE r.community_id = v_community AND r.user_id = v_user
                 AND r.status = 'pending') THEN
      RETURN jsonb_build_object('status', 'request_pending');
    END IF;
    INSERT INTO public.community_join_requests (community_id, user_id, status, message)
    VALUES (v_community, v_user, 'pending', v_message);
    RETURN jsonb_build_object('status', 'requested');
  END IF;

  -- Someone who comes back joins as a plain member, whatever role they held before.
  IF v_member.id IS NOT NULL THEN
    UPDATE public.community_members
       SET status = 'active', role = 'member', joined_at = now(), updated_at = now(),
           left_at = NULL, rejoin_after = NULL
     WHERE id = v_member.id;
  ELSE
    INSERT INTO public.community_members (community_id, user_id, role, status, joined_at)
    VALUES (v_community, v_user, 'member', 'active', now());
  END IF;
  RETURN jsonb_build_object('status', 'joined');
END
$$;

-- Withdraws the user's pending request for the community. Answers {cancelled}: whether a
-- pending request was there.
CREATE OR REPLACE FUNCTION public.community_cancel_request(p_community_id text, p_user_id text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
BEGIN
  PERFORM app_private.require_joiner(v_user);
  UPDATE public.community_join_requests
     SET status = 'cancelled'
   WHERE community_id = v_community AND user_id = v_user AND status = 'pending';
  RETURN jsonb_build_object('cancelled', FOUND);
END
$$;

REVOKE ALL ON FUNCTION public.community_join_or_request(text, text, text),
  public.community_cancel_request(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_join_or_request(text, text, text),
  public.community_cancel_request(text, text) TO anon, authenticated, service_role;
