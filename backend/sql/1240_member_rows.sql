-- Who may change which columns of member and message rows.
--
-- A caller with a session is held to it in trust mode too, so the column rules strict mode
-- applies to memberships and community messages apply to every caller with a session; only
-- trust-mode callers without one (accounts approved through the mobile app, who cannot be told
-- apart from each other) keep the hosted protocol's freedom. In every mode and for every client
-- a message stays in its community or mini chat with its sender.
--
-- Memberships: mute, ban, role and removal are the community admins' (and the procedures');
-- a member writes only leaving, rejoining an open community they left, and personal options.
-- Community messages: the sender edits their own in place; an admin anything in the community;
-- other members only mark a thread or hide the message for themselves. A pin names its pinner.

SET client_min_messages = warning;

-- A client's own write whose caller is known: any write in strict mode, and one with a session
-- in trust mode.
CREATE OR REPLACE FUNCTION app_private.held_client_write() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT app_private.client_write()
     AND (auth.uid() IS NOT NULL OR NOT app_private.trusts_client_ids())
$$;
REVOKE ALL ON FUNCTION app_private.held_client_write() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.held_client_write() TO anon, authenticated, service_role;

CREATE OR REPLACE FUNCTION app_private.strict_community_members() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.held_client_write()
     OR app_private.is_community_admin(OLD.community_id) THEN
    RETURN NEW;
  END IF;
  -- is_banned and profile_id follow status and user_id (community_members_sync).
  IF app_private.changes_besides(OLD, NEW, ARRAY['status', 'is_banned', 'profile_id', 'left_at',
                                                 'rejoin_after', 'updated_at', 'joined_at',
                                                 'last_seen_at', 'notification_level',
                                                 'is_favorite', 'is_important',
                                                 'meme_autoplay_enabled']) THEN
    PERFORM app_private.refuse('only an admin changes this membership');
  END IF;
  IF NEW.status IS DISTINCT FROM OLD.status
     AND NOT (NEW.status = 'left' AND OLD.status IS DISTINCT FROM 'banned'
              AND OLD.status IS DISTINCT FROM 'removed')
     AND NOT (OLD.status = 'left' AND NEW.status = 'active'
              AND EXISTS (SELECT 1 FROM public.communities c
                          WHERE c.id = NEW.community_id AND c.is_public IS NOT false)) THEN
    PERFORM app_private.refuse('only an admin changes this membership''s status');
  END IF;
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION app_private.strict_community_messages() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF NEW.community_id IS DISTINCT FROM OLD.community_id
     OR NEW.sender_id IS DISTINCT FROM OLD.sender_id THEN
    PERFORM app_private.refuse('a message stays in its community with its sender');
  END IF;
  IF NOT app_private.held_client_write() THEN
    RETURN NEW;
  END IF;
  IF NEW.deleted_for_user_ids IS DISTINCT FROM OLD.deleted_for_user_ids
     AND app_private.hidden_list_forged(OLD.deleted_for_user_ids, NEW.deleted_for_user_ids) THEN
    PERFORM app_private.refuse('a message is hidden only by each person for themselves');
  END IF;
  IF NEW.pinned_by IS DISTINCT FROM OLD.pinned_by AND NEW.pinned_by IS NOT NULL
     AND NEW.pinned_by NOT IN (SELECT app_private.caller_ids()) THEN
    PERFORM app_private.refuse('a pin names the one who pinned');
  END IF;
  IF app_private.is_community_admin(OLD.community_id) THEN
    RETURN NEW;
  END IF;
  -- The member-left line carries the member as sender but is the backend's.
  IF OLD.sender_id IN (SELECT app_private.caller_ids()) AND OLD.is_system_event IS NOT TRUE THEN
    IF coalesce(NEW.deleted_by_admin, false) IS DISTINCT FROM coalesce(OLD.deleted_by_admin, false)
       OR NEW.is_system_event IS DISTINCT FROM OLD.is_system_event THEN
      PERFORM app_private.refuse('only an admin changes this message');
    END IF;
    RETURN NEW;
  END IF;
  IF app_private.changes_besides(OLD, NEW, ARRAY['updated_at', 'has_thread',
                                                 'deleted_for_user_ids']) THEN
    PERFORM app_private.refuse('only the sender or an admin changes this message');
  END IF;
  RETURN NEW;
END
$$;

-- A mini chat's message stays between its chat's two people.
CREATE OR REPLACE FUNCTION app_private.mini_chat_message_stays() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF app_private.client_write()
     AND (NEW.chat_id IS DISTINCT FROM OLD.chat_id
          OR NEW.sender_id IS DISTINCT FROM OLD.sender_id
          OR NEW.receiver_id IS DISTINCT FROM OLD.receiver_id) THEN
    PERFORM app_private.refuse('a message stays in its chat with its sender');
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.mini_chat_message_stays() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.mini_chat_message_stays() TO anon, authenticated;
CREATE OR REPLACE TRIGGER zz_message_stays BEFORE UPDATE ON public.mini_chat_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.mini_chat_message_stays();

-- A banned or muted member does not shed it by deleting their row and joining again; they
-- leave by turning the row "left", which keeps it.
DROP POLICY IF EXISTS community_members_kept_delete ON public.community_members;
CREATE POLICY community_members_kept_delete ON public.community_members AS RESTRICTIVE
  FOR DELETE TO anon, authenticated
  USING (app_private.is_community_admin(community_id)
         OR (coalesce(status, 'active') <> 'banned' AND muted IS NOT TRUE));

-- A member's own mute silences the community for them through notification_level alone (readers
-- take "none" as muted); muted is the admins' mute, which the member's unmute must not lift.
CREATE OR REPLACE FUNCTION public.community_set_my_notification_level(
  p_community_id text, p_muted boolean, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_ids text[] := app_private.require_personal_caller(v_community, p_actor_id);
BEGIN
  IF p_muted IS NULL THEN
    RAISE EXCEPTION 'p_muted is required' USING ERRCODE = '22023';
  END IF;
  UPDATE public.community_members m
     SET notification_level = CASE WHEN p_muted THEN 'none' ELSE 'all' END
   WHERE m.community_id = v_community AND lower(m.user_id) = ANY (v_ids);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no membership to mute' USING ERRCODE = 'P0002';
  END IF;
END
$$;
