-- What a client's new message may carry, and the times and ids the backend keeps.
--
-- The column rules an edit is held to (1240_member_rows.sql) hold for a new message too, for the
-- same callers (any caller with a session, every caller in strict mode): each person hides a
-- message only for themselves, a pin names the one who pinned, and only an admin marks a message
-- deleted by an admin. An upsert meets these here and, when it lands on a stored row, the edit's
-- rules as well.
--
-- For every client, as for thoughts: a message is stored at the server's time (a client's
-- created_at is replaced, so clients that send one keep working) and keeps that time and the
-- expiry taken from it; set_message_expiry (1160) runs after the time is set. A stored community
-- message never takes an id of the forms the client gives its pending copies ("local_<n>",
-- "gif_<n>", "file_<n>_<n>"): every client takes a row under such an id for a preview that
-- leaves. A mini chat's message goes from one of its chat's two people to the other.

SET client_min_messages = warning;

-- The id forms of pending copies (the client's isClientMadeId).
CREATE OR REPLACE FUNCTION app_private.is_pending_copy_id(p_id text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_id ~ '^(local|voice)_' OR p_id ~ '^[A-Za-z][A-Za-z_]*_[0-9]+(_[0-9]+)?$'
$$;

CREATE OR REPLACE FUNCTION app_private.new_community_message() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  NEW.created_at := now();
  IF app_private.is_pending_copy_id(NEW.id) THEN
    PERFORM app_private.refuse('a stored message never takes a pending copy''s id');
  END IF;
  IF NOT app_private.held_client_write() THEN
    RETURN NEW;
  END IF;
  IF app_private.hidden_list_forged('[]', NEW.deleted_for_user_ids) THEN
    PERFORM app_private.refuse('a message is hidden only by each person for themselves');
  END IF;
  IF NEW.pinned_by IS NOT NULL AND NEW.pinned_by NOT IN (SELECT app_private.caller_ids()) THEN
    PERFORM app_private.refuse('a pin names the one who pinned');
  END IF;
  IF coalesce(NEW.deleted_by_admin, false)
     AND NOT app_private.is_community_admin(NEW.community_id) THEN
    PERFORM app_private.refuse('only an admin marks a message deleted by an admin');
  END IF;
  RETURN NEW;
END
$$;

-- An edit keeps the message's id, time and expiry.
CREATE OR REPLACE FUNCTION app_private.community_message_kept() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id THEN
    PERFORM app_private.refuse('a message keeps its id');
  END IF;
  NEW.created_at := OLD.created_at;
  NEW.expires_at := OLD.expires_at;
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION app_private.new_mini_chat_message() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  NEW.created_at := now();
  IF NOT EXISTS (SELECT 1 FROM public.mini_chats c
                 WHERE c.id = NEW.chat_id
                   AND ((NEW.sender_id = c.participant_low AND NEW.receiver_id = c.participant_high)
                        OR (NEW.sender_id = c.participant_high
                            AND NEW.receiver_id = c.participant_low))) THEN
    PERFORM app_private.refuse('a message goes between its chat''s two people');
  END IF;
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION app_private.mini_chat_message_kept() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF app_private.client_write() THEN
    NEW.created_at := OLD.created_at;
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION app_private.is_pending_copy_id(text), app_private.new_community_message(),
  app_private.community_message_kept(), app_private.new_mini_chat_message(),
  app_private.mini_chat_message_kept() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.is_pending_copy_id(text),
  app_private.new_community_message(), app_private.community_message_kept(),
  app_private.new_mini_chat_message(), app_private.mini_chat_message_kept()
  TO anon, authenticated, service_role;

-- Named to run before set_message_expiry, which reads the time set here.
CREATE OR REPLACE TRIGGER new_message_rules BEFORE INSERT ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.new_community_message();
CREATE OR REPLACE TRIGGER message_kept BEFORE UPDATE ON public.community_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.community_message_kept();
CREATE OR REPLACE TRIGGER new_message_rules BEFORE INSERT ON public.mini_chat_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.new_mini_chat_message();
CREATE OR REPLACE TRIGGER message_kept BEFORE UPDATE ON public.mini_chat_messages
  FOR EACH ROW EXECUTE FUNCTION app_private.mini_chat_message_kept();
