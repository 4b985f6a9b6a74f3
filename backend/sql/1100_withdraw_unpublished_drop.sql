-- Undoing a drop whose publish failed part-way: the publisher removes the moments it wrote
-- (their asset rows go with them) and their unlock settings, so a retry leaves no orphans.
-- Only the caller's own moments qualify, and only while no community message points at them:
-- a drop that reached the chat is never taken back this way.

SET client_min_messages = warning;

-- Removes each listed moment that the caller may act for and no message names; the number
-- removed.
CREATE OR REPLACE FUNCTION public.withdraw_unpublished_drop(p_moment_ids text[])
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_ids text[];
  v_count integer;
BEGIN
  IF p_moment_ids IS NULL OR cardinality(p_moment_ids) > 100 THEN
    RAISE EXCEPTION 'p_moment_ids must list at most 100 ids' USING ERRCODE = '22023';
  END IF;
  SELECT coalesce(array_agg(m.id), '{}') INTO v_ids
    FROM public.moments m
   WHERE m.id = ANY (p_moment_ids)
     AND app_private.acts_as(m.user_id)
     AND NOT EXISTS (SELECT 1 FROM public.community_messages c WHERE c.moment_id = m.id);
  DELETE FROM public.moment_unlock_settings s WHERE s.moment_id = ANY (v_ids);
  DELETE FROM public.moments m WHERE m.id = ANY (v_ids);
  GET DIAGNOSTICS v_count = ROW_COUNT;
  RETURN v_count;
END
$$;

REVOKE ALL ON FUNCTION public.withdraw_unpublished_drop(text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.withdraw_unpublished_drop(text[])
  TO anon, authenticated, service_role;
