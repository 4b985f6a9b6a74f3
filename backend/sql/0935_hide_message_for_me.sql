-- "Delete for me": one statement appends the caller to a message's hidden-for list, so two
-- members hiding the same message at the same moment both stay hidden (a read followed by a
-- write of the whole list would lose one of them).

SET client_min_messages = warning;

-- Adds p_user_id to deleted_for_user_ids of the message (once). True when the message exists and
-- the caller may read its community; the list then holds the user.
CREATE OR REPLACE FUNCTION public.hide_community_message_for_me(
  p_message_id text, p_user_id text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_message text := app_private.require_text(p_message_id, 'p_message_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
  v_community text;
BEGIN
  PERFORM app_private.require_acting_as(v_user);
  SELECT m.community_id INTO v_community FROM public.community_messages m WHERE m.id = v_message;
  IF v_community IS NULL OR NOT app_private.can_read_community(v_community) THEN
    RETURN false;
  END IF;
  -- Under READ COMMITTED a concurrent update of the row makes this one wait and then re-read
  -- the newer list, so no appended id is lost.
  UPDATE public.community_messages m
     SET deleted_for_user_ids = CASE
           WHEN jsonb_typeof(m.deleted_for_user_ids) = 'array'
             THEN m.deleted_for_user_ids || jsonb_build_array(v_user)
           ELSE jsonb_build_array(v_user)
         END
   WHERE m.id = v_message
     AND NOT coalesce(jsonb_typeof(m.deleted_for_user_ids) = 'array'
                      AND m.deleted_for_user_ids @> jsonb_build_array(v_user), false);
  RETURN true;
END
$$;

REVOKE ALL ON FUNCTION public.hide_community_message_for_me(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.hide_community_message_for_me(text, text)
  TO anon, authenticated, service_role;
