-- Adding a user to a community (the creation wizard's owner and chosen members, the settings
-- screen's "Add members").
--
-- With a session the caller is the session's user and the ids linked to it, never an id the
-- client names: the owner and active admins add anyone; an active member adds others only
-- while the community's settings leave members_can_add_members on; nobody else adds anyone.
-- The community's owner_id may always add itself, which is how a fresh community gets its
-- owner's row. Without a session, trust mode keeps the hosted protocol (the client's ids
-- stand) and strict mode refuses.

SET client_min_messages = warning;

-- The session's user (or a linked id) owns the community or is one of its active admins.
-- Unlike is_community_admin, trust mode does not make everyone an admin.
CREATE OR REPLACE FUNCTION app_private.session_admins_community(p_community_id text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND c.owner_id IN (SELECT app_private.caller_ids()))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND lower(btrim(m.role)) IN ('owner', 'admin')
                   AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

REVOKE ALL ON FUNCTION app_private.session_admins_community(text) FROM PUBLIC;

-- A settings flag as the clients write it: a JSON boolean or its text; absent means p_default.
CREATE OR REPLACE FUNCTION app_private.settings_flag(p_settings jsonb, p_key text,
                                                     p_default boolean)
RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN jsonb_typeof(p_settings) <> 'object' OR NOT p_settings ? p_key
         OR jsonb_typeof(p_settings -> p_key) = 'null' THEN p_default
    WHEN jsonb_typeof(p_settings -> p_key) = 'boolean' THEN (p_settings ->> p_key)::boolean
    ELSE lower(btrim(p_settings ->> p_key)) = 'true'
  END
$$;

-- Makes p_user_id an active member of the community (the owner_id as "owner"). A user who
-- left, or was removed, is made active again; an active member stays as they are. Answers the
-- membership: community_id, user_id, role, status.
CREATE OR REPLACE FUNCTION public.community_add_member(p_community_id text, p_user_id text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 200);
  v_owner text;
  v_settings jsonb;
  v_admin boolean;
  v_row public.community_members;
BEGIN
  SELECT c.owner_id, c.settings INTO v_owner, v_settings
  FROM public.communities c WHERE c.id = v_community;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'community % does not exist', v_community USING ERRCODE = 'P0002';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = v_user) THEN
    RAISE EXCEPTION 'profile % does not exist', v_user USING ERRCODE = 'P0002';
  END IF;

  IF auth.uid() IS NOT NULL THEN
    v_admin := app_private.session_admins_community(v_community);
    IF NOT v_admin THEN
      IF NOT app_private.session_in_community(v_community) THEN
        RAISE EXCEPTION 'only members of this community add members'
          USING ERRCODE = '42501';
      END IF;
      IF NOT app_private.settings_flag(v_settings, 'members_can_add_members', true) THEN
        RAISE EXCEPTION 'only admins add members to this community' USING ERRCODE = '42501';
      END IF;
    END IF;
  ELSIF app_private.trusts_client_ids() THEN
    v_admin := true;
  ELSE
    RAISE EXCEPTION 'adding members needs a signed-in caller' USING ERRCODE = '42501';
  END IF;

  SELECT * INTO v_row FROM public.community_members m
  WHERE m.community_id = v_community AND m.user_id = v_user FOR UPDATE;

  IF v_row.id IS NULL THEN
    INSERT INTO public.community_members AS m
      (community_id, user_id, role, status, muted, joined_at, last_seen_at)
    VALUES (v_community, v_user, CASE WHEN v_user = v_owner THEN 'owner' ELSE 'member' END,
            'active', false, now(), now())
    ON CONFLICT ON CONSTRAINT community_members_community_user_key DO NOTHING
    RETURNING * INTO v_row;
    IF v_row.id IS NULL THEN -- a concurrent add made the row
      SELECT * INTO v_row FROM public.community_members m
      WHERE m.community_id = v_community AND m.user_id = v_user;
    END IF;
  ELSIF v_row.status IS DISTINCT FROM 'active' THEN
    IF v_row.status = 'banned' AND NOT v_admin THEN
      RAISE EXCEPTION 'only admins add a banned user back' USING ERRCODE = '42501';
    END IF;
    UPDATE public.community_members m
       SET status = 'active',
           role = CASE WHEN v_user = v_owner THEN 'owner' ELSE 'member' END,
           joined_at = now(), left_at = NULL, rejoin_after = NULL, updated_at = now()
     WHERE m.id = v_row.id
    RETURNING * INTO v_row;
  ELSIF v_user = v_owner AND v_row.role IS DISTINCT FROM 'owner' THEN
    UPDATE public.community_members m SET role = 'owner', updated_at = now()
     WHERE m.id = v_row.id
    RETURNING * INTO v_row;
  END IF;

  RETURN jsonb_build_object('community_id', v_row.community_id, 'user_id', v_row.user_id,
                            'role', v_row.role, 'status', v_row.status);
END
$$;

REVOKE ALL ON FUNCTION public.community_add_member(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_add_member(text, text)
  TO anon, authenticated, service_role;
