-- The settings page's writes: a community's profile and the review of join requests. Both are
-- for the community's owner and its active admins only; a member who left, was removed or was
-- banned keeps their old role text but no longer counts.
--
-- The reviewer or editor is the session's user and every id linked to it. Accounts approved by
-- the mobile app have no session: they name their own id (p_editor_id, p_reviewer_id), which
-- counts only where app_private.acts_as() accepts it (in trust mode any id, in strict mode only
-- the caller's own).

SET client_min_messages = warning;

-- The caller's ids and, when the caller may act as p_actor, p_actor with the ids linked to it.
CREATE OR REPLACE FUNCTION app_private.settings_acting_ids(p_actor text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.caller_ids()
  UNION
  SELECT btrim(p_actor) WHERE app_private.acts_as(btrim(p_actor))
  UNION
  SELECT v.id
  FROM public.user_accounts ua
  CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS v(id)
  WHERE app_private.acts_as(btrim(p_actor))
    AND btrim(p_actor) IN (ua.profile_id, ua.auth_user_id, ua.user_id)
    AND v.id IS NOT NULL
$$;

-- Whether one of those ids owns the community or holds an active owner or admin membership.
-- Unlike is_community_admin this holds in trust mode too: the id is trusted, its role is not.
CREATE OR REPLACE FUNCTION app_private.administers_community(p_community_id text, p_actor text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND lower(btrim(c.owner_id)) IN
                       (SELECT lower(i) FROM app_private.settings_acting_ids(p_actor) AS i))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND NOT m.is_banned
                   AND lower(btrim(m.role)) IN ('owner', 'admin')
                   AND lower(m.user_id) IN
                       (SELECT lower(i) FROM app_private.settings_acting_ids(p_actor) AS i))
$$;

REVOKE ALL ON FUNCTION app_private.settings_acting_ids(text),
  app_private.administers_community(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.settings_acting_ids(text),
  app_private.administers_community(text, text) TO anon, authenticated, service_role;

-- Name, picture and description of a community. A null or blank value keeps the stored one (the
-- client clears a description with its own update). Answers the stored profile columns.
CREATE OR REPLACE FUNCTION public.community_update_profile(
  p_community_id text, p_name text, p_avatar_url text, p_description text,
  p_editor_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_name text := nullif(btrim(coalesce(p_name, '')), '');
  v_avatar text := nullif(btrim(coalesce(p_avatar_url, '')), '');
  v_description text := nullif(btrim(coalesce(p_description, '')), '');
  v_row public.communities;
BEGIN
  PERFORM app_private.require_community(v_community);
  IF NOT app_private.administers_community(v_community, p_editor_id) THEN
    RAISE EXCEPTION 'only the owner and admins edit this community' USING ERRCODE = '42501';
  END IF;
  IF length(v_name) > 100 THEN
    RAISE EXCEPTION 'p_name is longer than 100 characters' USING ERRCODE = '22023';
  END IF;
  IF length(v_description) > 2000 THEN
    RAISE EXCEPTION 'p_description is longer than 2000 characters' USING ERRCODE = '22023';
  END IF;
  UPDATE public.communities c
     SET name = coalesce(v_name, c.name),
         avatar_url = coalesce(v_avatar, c.avatar_url),
         cover_url = coalesce(v_avatar, c.cover_url),
         description = coalesce(v_description, c.description),
         updated_at = now()
   WHERE c.id = v_community
  RETURNING * INTO v_row;
  RETURN jsonb_build_object('id', v_row.id, 'name', v_row.name, 'avatar_url', v_row.avatar_url,
                            'cover_url', v_row.cover_url, 'description', v_row.description);
END
$$;

REVOKE ALL ON FUNCTION public.community_update_profile(text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_update_profile(text, text, text, text, text)
  TO anon, authenticated, service_role;

-- Approves or declines a pending join request. An approval makes the requester an active
-- member (a row they left is reactivated with its role). Reviewing a request again with the
-- same decision changes nothing (a second tap); the other decision is refused. Answers the
-- request's id and status.
CREATE OR REPLACE FUNCTION public.community_review_join_request(
  p_request_id text, p_action text, p_note text DEFAULT NULL, p_reviewer_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_request_id text := app_private.require_text(p_request_id, 'p_request_id', 200);
  v_action text := lower(app_private.require_text(p_action, 'p_action', 20));
  v_request public.community_join_requests;
  v_reviewer text;
BEGIN
  IF v_action NOT IN ('approved', 'rejected') THEN
    RAISE EXCEPTION 'p_action must be approved or rejected' USING ERRCODE = '22023';
  END IF;
  SELECT * INTO v_request FROM public.community_join_requests r
  WHERE r.id = v_request_id FOR UPDATE;
  IF v_request.id IS NULL THEN
    RAISE EXCEPTION 'join request % does not exist', v_request_id USING ERRCODE = 'P0002';
  END IF;
  IF NOT app_private.administers_community(v_request.community_id, p_reviewer_id) THEN
    RAISE EXCEPTION 'only the owner and admins review join requests' USING ERRCODE = '42501';
  END IF;
  IF v_request.status = v_action THEN
    RETURN jsonb_build_object('id', v_request.id, 'status', v_request.status);
  END IF;
  IF v_request.status <> 'pending' THEN
    RAISE EXCEPTION 'join request was already %', v_request.status USING ERRCODE = '55000';
  END IF;

  v_reviewer := coalesce(nullif(btrim(p_reviewer_id), ''), auth.uid());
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

REVOKE ALL ON FUNCTION public.community_review_join_request(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_review_join_request(text, text, text, text)
  TO anon, authenticated, service_role;
