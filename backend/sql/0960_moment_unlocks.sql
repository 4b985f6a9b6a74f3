-- Locked drops: a counted reward increments the viewer's count in one statement,
-- and a viewer who reached the unlock keeps it.

SET client_min_messages = warning;

-- unlocked_at is set once and never cleared: a later write that names null (an
-- older client's read-then-write, or a lower required count) keeps the stamp.
CREATE OR REPLACE FUNCTION app_private.keep_moment_unlock() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.unlocked_at IS NOT NULL THEN
    NEW.unlocked_at := OLD.unlocked_at;
  END IF;
  RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS moment_viewer_unlocks_keep_unlock ON public.moment_viewer_unlocks;
CREATE TRIGGER moment_viewer_unlocks_keep_unlock
  BEFORE UPDATE ON public.moment_viewer_unlocks
  FOR EACH ROW EXECUTE FUNCTION app_private.keep_moment_unlock();

-- Adds one counted reward to the viewer's row of the drop and stamps the unlock
-- when the count reaches p_required_count (0: not lockable). Two rewards that
-- arrive at once both count. Answers the stored row.
CREATE OR REPLACE FUNCTION public.record_moment_monetize(
  p_moment_id text, p_viewer_id text, p_sender_id text, p_required_count integer)
RETURNS TABLE (monetize_count integer, unlock_required_count integer, unlocked_at timestamptz)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_moment text := app_private.require_text(p_moment_id, 'p_moment_id', 200);
  v_viewer text := app_private.require_text(p_viewer_id, 'p_viewer_id', 200);
  v_sender text := coalesce(nullif(btrim(coalesce(p_sender_id, '')), ''), v_viewer);
  v_required integer := greatest(coalesce(p_required_count, 0), 0);
BEGIN
  PERFORM app_private.require_acting_as(v_viewer);
  RETURN QUERY
  INSERT INTO public.moment_viewer_unlocks AS u
    (moment_id, viewer_id, sender_id, monetize_count, unlock_required_count, unlocked_at)
  VALUES (v_moment, v_viewer, v_sender, 1, v_required,
          CASE WHEN v_required >= 1 AND 1 >= v_required THEN now() END)
  ON CONFLICT ON CONSTRAINT moment_viewer_unlocks_moment_viewer_key DO UPDATE SET
    sender_id = excluded.sender_id,
    monetize_count = coalesce(u.monetize_count, 0) + 1,
    unlock_required_count = excluded.unlock_required_count,
    unlocked_at = coalesce(u.unlocked_at,
                           CASE WHEN v_required >= 1
                                 AND coalesce(u.monetize_count, 0) + 1 >= v_required
                                THEN now() END)
  RETURNING u.monetize_count, u.unlock_required_count, u.unlocked_at;
END
$$;

REVOKE ALL ON FUNCTION public.record_moment_monetize(text, text, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_moment_monetize(text, text, text, integer)
  TO anon, authenticated, service_role;
