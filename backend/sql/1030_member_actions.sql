-- Member moderation: role changes, mutes, kicks and nicknames go through procedures that
-- check the caller's standing in the community (its owner column and the caller's active
-- membership) and the community's settings; a signed-in caller cannot write another member's
-- row directly; the member-left line in the chat is written here when a membership turns
-- "left", never by a client.
--
-- The caller: the session's ids when there is a session. Without one (accounts approved by the
-- mobile app) and in trust mode, the profile the client names as p_actor_id and the ids linked
-- to it, as the other procedures that name their caller do.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION app_private.actor_ids(p_actor_id text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT c.id FROM app_private.caller_ids() AS c(id) WHERE auth.uid() IS NOT NULL
  UNION
  SELECT v.id
  FROM (SELECT lower(btrim(p_actor_id)) AS id
        UNION
        SELECT x.id
        FROM public.user_accounts ua
        CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS x(id)
        WHERE lower(btrim(p_actor_id)) IN (ua.profile_id, ua.auth_user_id, ua.user_id)) AS v
  WHERE auth.uid() IS NULL
    AND app_private.trusts_client_ids()
    AND coalesce(btrim(p_actor_id), '') <> ''
    AND v.id IS NOT NULL
$$;

-- The caller's rank in the community: 4 its owner (the owner column, nothing else), 3 an
-- active admin, 1 an active member, 0 anyone else. A second row saying "owner" counts as an
-- admin, as the member list shows it.
CREATE OR REPLACE FUNCTION app_private.actor_rank(p_community_id text, p_actor_id text)
RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT CASE
    WHEN EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND c.owner_id IN (SELECT app_private.actor_ids(p_actor_id))) THEN 4
    ELSE coalesce((SELECT max(CASE WHEN lower(btrim(m.role)) IN ('owner', 'admin') THEN 3
                                   ELSE 1 END)
                   FROM public.community_members m
                   WHERE m.community_id = p_community_id
                     AND m.status = 'active'
                     AND m.user_id IN (SELECT app_private.actor_ids(p_actor_id))), 0)
  END
$$;

-- A boolean of the community's settings; anything but a JSON boolean is the fallback.
CREATE OR REPLACE FUNCTION app_private.community_flag(p_community_id text, p_key text,
                                                      p_fallback boolean) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT CASE WHEN jsonb_typeof(c.settings -> p_key) = 'boolean'
                               THEN (c.settings ->> p_key)::boolean END
                   FROM public.communities c WHERE c.id = p_community_id), p_fallback)
$$;

-- The active row of the member the caller acts on, locked; refuses the caller's own row, the
-- owner's, and a member the caller may not edit. p_roles: whether the action changes roles
-- (the owner's alone).
CREATE OR REPLACE FUNCTION app_private.require_editable_member(
  p_community_id text, p_user_id text, p_actor_id text, p_roles boolean)
RETURNS public.community_members
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_row public.community_members;
  v_owner text;
  v_rank integer;
  v_target_admin boolean;
BEGIN
  PERFORM app_private.require_community(p_community_id);
  SELECT c.owner_id INTO v_owner FROM public.communities c WHERE c.id = p_community_id;
  SELECT * INTO v_row FROM public.community_members m
   WHERE m.community_id = p_community_id AND m.user_id = p_user_id AND m.status = 'active'
   FOR UPDATE;
  IF v_row.id IS NULL THEN
    RAISE EXCEPTION 'no active member % in this community', p_user_id USING ERRCODE = 'P0002';
  END IF;
  IF p_user_id IN (SELECT app_private.actor_ids(p_actor_id)) THEN
    RAISE EXCEPTION 'not on your own membership' USING ERRCODE = '42501';
  END IF;
  IF p_user_id = v_owner THEN
    RAISE EXCEPTION 'the owner''s membership is not edited by others' USING ERRCODE = '42501';
  END IF;
  v_rank := app_private.actor_rank(p_community_id, p_actor_id);
  v_target_admin := lower(btrim(coalesce(v_row.role, ''))) IN ('owner', 'admin');
  IF p_roles THEN
    IF v_rank < 4 THEN
      RAISE EXCEPTION 'only the owner changes roles' USING ERRCODE = '42501';
    END IF;
  ELSIF NOT (v_rank = 4
             OR (v_rank = 3 AND (NOT v_target_admin OR
                 app_private.community_flag(p_community_id, 'admins_can_edit_admins', true)))
             OR (v_rank = 1 AND NOT v_target_admin AND
                 app_private.community_flag(p_community_id, 'members_can_edit_members', false)))
  THEN
    RAISE EXCEPTION 'not allowed to edit this member' USING ERRCODE = '42501';
  END IF;
  RETURN v_row;
END
$$;

CREATE OR REPLACE FUNCTION public.community_set_member_role(
  p_community_id text, p_user_id text, p_role text, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_role text := lower(btrim(coalesce(p_role, '')));
  v_row public.community_members;
BEGIN
  IF v_role NOT IN ('admin', 'member') THEN
    RAISE EXCEPTION 'a role is "admin" or "member"' USING ERRCODE = '22023';
  END IF;
  v_row := app_private.require_editable_member(v_community, v_user, p_actor_id, true);
  UPDATE public.community_members SET role = v_role WHERE id = v_row.id;
END
$$;

CREATE OR REPLACE FUNCTION public.community_set_member_muted(
  p_community_id text, p_user_id text, p_muted boolean, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_row public.community_members;
BEGIN
  IF p_muted IS NULL THEN
    RAISE EXCEPTION 'p_muted is required' USING ERRCODE = '22023';
  END IF;
  v_row := app_private.require_editable_member(v_community, v_user, p_actor_id, false);
  UPDATE public.community_members SET muted = p_muted WHERE id = v_row.id;
END
$$;

CREATE OR REPLACE FUNCTION public.community_remove_member(
  p_community_id text, p_user_id text, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_row public.community_members;
BEGIN
  v_row := app_private.require_editable_member(v_community, v_user, p_actor_id, false);
  DELETE FROM public.community_members WHERE id = v_row.id;
END
$$;

-- The caller comes from the session only; a blank nickname clears it.
CREATE OR REPLACE FUNCTION public.community_set_member_nickname(
  p_community_id text, p_user_id text, p_nickname text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_nickname text := nullif(btrim(coalesce(p_nickname, '')), '');
  v_row public.community_members;
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'a nickname needs a signed-in caller' USING ERRCODE = '42501';
  END IF;
  IF length(v_nickname) > 100 THEN
    RAISE EXCEPTION 'a nickname has at most 100 characters' USING ERRCODE = '22023';
  END IF;
  v_row := app_private.require_editable_member(v_community, v_user, NULL, false);
  UPDATE public.community_members SET nickname = v_nickname WHERE id = v_row.id;
END
$$;

-- The chat's line for a member who left: once per membership that turns "left", with the times
-- the row carries (the moment of the change and ten minutes on when it carries none).
CREATE OR REPLACE FUNCTION app_private.announce_member_left() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_left timestamptz := coalesce(NEW.left_at, now());
  v_rejoin timestamptz := coalesce(NEW.rejoin_after, v_left + interval '600 seconds');
  v_name text;
BEGIN
  SELECT nullif(btrim(p.username), '') INTO v_name FROM public.profiles p WHERE p.id = NEW.user_id;
  v_name := coalesce(v_name, 'Someone');
  INSERT INTO public.community_messages (community_id, sender_id, message_text, message_type,
                                         is_system_event, event_type, event_metadata)
  VALUES (NEW.community_id, NEW.user_id, v_name || ' left the community', 'system', true,
          'member_left',
          jsonb_build_object(
            'user_id', NEW.user_id, 'username', v_name,
            'left_at', to_char(v_left AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
            'rejoin_after', to_char(v_rejoin AT TIME ZONE 'UTC',
                                    'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')));
  RETURN NULL;
END
$$;

CREATE OR REPLACE TRIGGER announce_member_left
  AFTER UPDATE OF status ON public.community_members
  FOR EACH ROW
  WHEN (NEW.status = 'left' AND OLD.status IS DISTINCT FROM 'left')
  EXECUTE FUNCTION app_private.announce_member_left();

-- Restrictive policies, on top of the others: with a session a caller writes only rows of
-- their own ids (other members' rows change through the procedures above), and no client
-- posts a system line.
CREATE OR REPLACE FUNCTION app_private.session_owns_member_row(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT auth.uid() IS NULL OR p_user_id IN (SELECT app_private.caller_ids())
$$;

DROP POLICY IF EXISTS community_members_own_insert ON public.community_members;
CREATE POLICY community_members_own_insert ON public.community_members AS RESTRICTIVE
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.session_owns_member_row(user_id));
DROP POLICY IF EXISTS community_members_own_update ON public.community_members;
CREATE POLICY community_members_own_update ON public.community_members AS RESTRICTIVE
  FOR UPDATE TO anon, authenticated
  USING (app_private.session_owns_member_row(user_id))
  WITH CHECK (app_private.session_owns_member_row(user_id));
DROP POLICY IF EXISTS community_members_own_delete ON public.community_members;
CREATE POLICY community_members_own_delete ON public.community_members AS RESTRICTIVE
  FOR DELETE TO anon, authenticated
  USING (app_private.session_owns_member_row(user_id));

DROP POLICY IF EXISTS community_messages_no_system_insert ON public.community_messages;
CREATE POLICY community_messages_no_system_insert ON public.community_messages AS RESTRICTIVE
  FOR INSERT TO anon, authenticated
  WITH CHECK (is_system_event IS NOT TRUE);

REVOKE ALL ON FUNCTION
  app_private.actor_ids(text), app_private.actor_rank(text, text),
  app_private.community_flag(text, text, boolean),
  app_private.require_editable_member(text, text, text, boolean),
  app_private.announce_member_left(), app_private.session_owns_member_row(text),
  public.community_set_member_role(text, text, text, text),
  public.community_set_member_muted(text, text, boolean, text),
  public.community_remove_member(text, text, text),
  public.community_set_member_nickname(text, text, text)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.session_owns_member_row(text)
  TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION
  public.community_set_member_role(text, text, text, text),
  public.community_set_member_muted(text, text, boolean, text),
  public.community_remove_member(text, text, text),
  public.community_set_member_nickname(text, text, text)
  TO anon, authenticated, service_role;
