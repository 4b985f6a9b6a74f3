-- A member's own options on a community: favourite, mute, clearing the chat for oneself, and
-- community reports that name their reporter.
--
-- The caller is the session's user and every id linked to it; accounts approved by the mobile
-- app have no session and name their own id (p_actor_id), which counts only where
-- app_private.acts_as() accepts it (in trust mode any id, in strict mode only the caller's own).
-- Each procedure writes the caller's own membership rows only and fails when there is none, so
-- the client never reports a change that was not stored.

SET client_min_messages = warning;

-- The caller's ids in lower case (member and message columns are compared that way).
CREATE OR REPLACE FUNCTION app_private.personal_ids(p_actor_id text) RETURNS text[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce(array_agg(DISTINCT lower(btrim(i))), ARRAY[]::text[])
  FROM app_private.settings_acting_ids(p_actor_id) AS i
  WHERE coalesce(btrim(i), '') <> ''
$$;

-- The caller's ids, refusing a caller with none or one that is neither the community's owner nor
-- in its member rows (any status: a member who left still owns their switches).
CREATE OR REPLACE FUNCTION app_private.require_personal_caller(p_community_id text,
                                                               p_actor_id text)
RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_ids text[] := app_private.personal_ids(p_actor_id);
BEGIN
  PERFORM app_private.require_community(p_community_id);
  IF cardinality(v_ids) = 0 THEN
    RAISE EXCEPTION 'no caller' USING ERRCODE = '42501';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id AND lower(m.user_id) = ANY (v_ids))
     AND NOT EXISTS (SELECT 1 FROM public.communities c
                     WHERE c.id = p_community_id AND lower(btrim(c.owner_id)) = ANY (v_ids)) THEN
    RAISE EXCEPTION 'not a member of this community' USING ERRCODE = '42501';
  END IF;
  RETURN v_ids;
END
$$;

REVOKE ALL ON FUNCTION app_private.personal_ids(text),
  app_private.require_personal_caller(text, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.community_set_favorite(
  p_community_id text, p_is_favorite boolean, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_ids text[] := app_private.require_personal_caller(v_community, p_actor_id);
BEGIN
  IF p_is_favorite IS NULL THEN
    RAISE EXCEPTION 'p_is_favorite is required' USING ERRCODE = '22023';
  END IF;
  UPDATE public.community_members m SET is_favorite = p_is_favorite
   WHERE m.community_id = v_community AND lower(m.user_id) = ANY (v_ids);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no membership to mark' USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- Muting writes both columns readers look at: muted, and notification_level "none" ("all" when
-- unmuted, so that an old "none" does not keep the community silent).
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
     SET muted = p_muted,
         notification_level = CASE WHEN p_muted THEN 'none' ELSE 'all' END
   WHERE m.community_id = v_community AND lower(m.user_id) = ANY (v_ids);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no membership to mute' USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- Hides every message the community has now from the caller alone: the caller's ids join each
-- message's hidden-for list (the list the chat already honours), in one statement so that a
-- concurrent "delete for me" of another member is kept. Later messages stay visible.
CREATE OR REPLACE FUNCTION public.community_clear_chat_for_me(
  p_community_id text, p_actor_id text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_ids text[] := app_private.require_personal_caller(v_community, p_actor_id);
  v_ids_json jsonb := to_jsonb(v_ids);
BEGIN
  UPDATE public.community_messages m
     SET deleted_for_user_ids =
           CASE WHEN jsonb_typeof(m.deleted_for_user_ids) = 'array'
                THEN m.deleted_for_user_ids ELSE '[]'::jsonb END
           || (SELECT coalesce(jsonb_agg(i), '[]'::jsonb)
               FROM unnest(v_ids) AS i
               WHERE NOT coalesce(jsonb_typeof(m.deleted_for_user_ids) = 'array'
                                  AND m.deleted_for_user_ids ? i, false))
   WHERE m.community_id = v_community
     AND NOT coalesce(jsonb_typeof(m.deleted_for_user_ids) = 'array'
                      AND m.deleted_for_user_ids @> v_ids_json, false);
END
$$;

REVOKE ALL ON FUNCTION public.community_set_favorite(text, boolean, text),
  public.community_set_my_notification_level(text, boolean, text),
  public.community_clear_chat_for_me(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_set_favorite(text, boolean, text),
  public.community_set_my_notification_level(text, boolean, text),
  public.community_clear_chat_for_me(text, text) TO anon, authenticated, service_role;

-- A report sent with a session names the session's user: a missing reporter, or one that is not
-- among the caller's ids, becomes the session's user. Without a session the reporter stays as
-- sent (the insert policy still checks it).
CREATE OR REPLACE FUNCTION app_private.community_report_reporter() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NOT NULL
     AND (NEW.reporter_id IS NULL
          OR NEW.reporter_id NOT IN (SELECT app_private.caller_ids())) THEN
    NEW.reporter_id := auth.uid()::text;
  END IF;
  RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS community_reports_reporter ON public.community_reports;
CREATE TRIGGER community_reports_reporter BEFORE INSERT ON public.community_reports
  FOR EACH ROW EXECUTE FUNCTION app_private.community_report_reporter();
