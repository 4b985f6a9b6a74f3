-- One answer to "whose ids is the caller" for what a community's owner and admins read and do.
--
-- With a session the caller is the session's user and the profiles bound to it, whatever id the
-- client names. Without one, trust mode takes the profile the client names and the ids bound
-- with it (accounts approved through the mobile app have no session and name themselves), and
-- strict mode nobody. The member actions, the settings writes, the review of join requests, the
-- reading of pending join requests and the member nickname all ask this one helper, so a
-- session-less admin reads the requests it may approve and renames as it mutes or bans; a
-- caller with a session is held to it exactly as before.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION app_private.named_caller_ids(p_named text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT c.id FROM app_private.caller_ids() AS c(id) WHERE auth.uid() IS NOT NULL
  UNION
  SELECT v.id
  FROM (SELECT btrim(p_named) AS id
        UNION
        SELECT lower(btrim(p_named))
        UNION
        SELECT x.id
        FROM public.user_accounts ua
        CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS x(id)
        WHERE lower(btrim(p_named)) IN (ua.profile_id, ua.auth_user_id, ua.user_id)) AS v
  WHERE auth.uid() IS NULL
    AND app_private.trusts_client_ids()
    AND coalesce(btrim(p_named), '') <> ''
    AND v.id IS NOT NULL
$$;
REVOKE ALL ON FUNCTION app_private.named_caller_ids(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.named_caller_ids(text) TO anon, authenticated, service_role;

-- The names the member actions and the settings procedures already call, now the same helper.
CREATE OR REPLACE FUNCTION app_private.actor_ids(p_actor_id text) RETURNS SETOF text
LANGUAGE sql STABLE AS $$
  SELECT app_private.named_caller_ids(p_actor_id)
$$;

CREATE OR REPLACE FUNCTION app_private.settings_acting_ids(p_actor text) RETURNS SETOF text
LANGUAGE sql STABLE AS $$
  SELECT app_private.named_caller_ids(p_actor)
$$;

-- The pending join requests of a community, newest first, for its owner and active admins
-- (the same standing that reviews them); anyone else reads none.
CREATE OR REPLACE FUNCTION public.community_pending_join_requests(
  p_community_id text, p_reviewer_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
BEGIN
  IF NOT app_private.administers_community(v_community, p_reviewer_id) THEN
    RETURN '[]'::jsonb;
  END IF;
  RETURN coalesce((SELECT jsonb_agg(jsonb_build_object('id', r.id, 'user_id', r.user_id,
                                                       'status', r.status,
                                                       'created_at', r.created_at,
                                                       'message', r.message)
                                    ORDER BY r.created_at DESC, r.id)
                   FROM public.community_join_requests r
                   WHERE r.community_id = v_community AND r.status = 'pending'), '[]'::jsonb);
END
$$;

-- A member's nickname, set by whoever may edit that member (the caller named as the other
-- member actions name it); a blank nickname clears it.
DROP FUNCTION IF EXISTS public.community_set_member_nickname(text, text, text);
CREATE OR REPLACE FUNCTION public.community_set_member_nickname(
  p_community_id text, p_user_id text, p_nickname text, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_nickname text := nullif(btrim(coalesce(p_nickname, '')), '');
  v_row public.community_members;
BEGIN
  IF length(v_nickname) > 100 THEN
    RAISE EXCEPTION 'a nickname has at most 100 characters' USING ERRCODE = '22023';
  END IF;
  v_row := app_private.require_editable_member(v_community, v_user, p_actor_id, false);
  UPDATE public.community_members SET nickname = v_nickname WHERE id = v_row.id;
END
$$;

REVOKE ALL ON FUNCTION public.community_pending_join_requests(text, text),
  public.community_set_member_nickname(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_pending_join_requests(text, text),
  public.community_set_member_nickname(text, text, text, text)
  TO anon, authenticated, service_role;
