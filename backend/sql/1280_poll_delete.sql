-- A poll whose options were refused is deleted again by its creator. The check for options
-- reads them past their row policies: those read the poll, and a policy on community_polls
-- that reads community_polls again is refused as infinite recursion, so the delete always failed
-- and left an empty poll behind.

CREATE OR REPLACE FUNCTION app_private.poll_has_options(p_poll_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_poll_options o WHERE o.poll_id = p_poll_id)
$$;
REVOKE ALL ON FUNCTION app_private.poll_has_options(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.poll_has_options(text) TO anon, authenticated;

DROP POLICY IF EXISTS community_polls_delete_empty ON public.community_polls;
CREATE POLICY community_polls_delete_empty ON public.community_polls
  FOR DELETE TO anon, authenticated
  USING (app_private.owns_poll(id) AND NOT app_private.poll_has_options(id));
