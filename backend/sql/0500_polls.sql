-- Poll votes replaced in one statement, and the clean-up of a poll whose
-- options could not be written.

SET client_min_messages = warning;

-- One vote per poll and user (also on databases made before the key existed).
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint
                 WHERE conname = 'community_poll_votes_poll_user_key') THEN
    DELETE FROM public.community_poll_votes v
    USING public.community_poll_votes newer
    WHERE v.poll_id = newer.poll_id AND v.user_id = newer.user_id
      AND (v.created_at, v.id) < (newer.created_at, newer.id);
    ALTER TABLE public.community_poll_votes
      ADD CONSTRAINT community_poll_votes_poll_user_key UNIQUE (poll_id, user_id);
  END IF;
END
$$;

-- Stores the user's vote for the option, replacing the user's earlier vote in
-- that poll; a failure leaves the earlier vote as it was.
CREATE OR REPLACE FUNCTION public.replace_community_poll_vote(
  p_poll_id text, p_option_id text, p_user_id text)
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_poll text := app_private.require_text(p_poll_id, 'p_poll_id', 200);
  v_option text := app_private.require_text(p_option_id, 'p_option_id', 200);
  v_user text := app_private.require_text(p_user_id, 'p_user_id', 100);
BEGIN
  PERFORM app_private.require_acting_as(v_user);
  IF NOT EXISTS (SELECT 1 FROM public.community_poll_options o
                 WHERE o.id = v_option AND o.poll_id = v_poll) THEN
    RAISE EXCEPTION 'option % is not an option of poll %', v_option, v_poll
      USING ERRCODE = '22023';
  END IF;

  INSERT INTO public.community_poll_votes (poll_id, option_id, user_id)
  VALUES (v_poll, v_option, v_user)
  ON CONFLICT (poll_id, user_id)
  DO UPDATE SET option_id = excluded.option_id, created_at = now();
END
$$;

REVOKE ALL ON FUNCTION public.replace_community_poll_vote(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.replace_community_poll_vote(text, text, text)
  TO anon, authenticated, service_role;

-- A poll whose options failed to insert is deleted again by its creator. Only a
-- poll without options can go, so no poll that was shown or voted on is lost.
GRANT DELETE ON public.community_polls TO anon, authenticated;
DROP POLICY IF EXISTS community_polls_delete_empty ON public.community_polls;
CREATE POLICY community_polls_delete_empty ON public.community_polls
  FOR DELETE TO anon, authenticated
  USING (app_private.owns_poll(id)
         AND NOT EXISTS (SELECT 1 FROM public.community_poll_options o WHERE o.poll_id = community_polls.id));
