-- Whether a requester's join request to a community is pending, for the requester.
--
-- The table's read policy needs the requester's session, but trust mode lets a caller without
-- one (an account approved through the mobile app) send and cancel a request under the profile
-- it names; this answers it by the same rule, so its preview says "Cancel Request" rather than
-- offering a second request. Strict mode and a caller with a session are held as before.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION public.community_has_pending_request(p_community_id text,
                                                                p_user_id text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_join_requests r
                 WHERE r.community_id = btrim(coalesce(p_community_id, ''))
                   AND r.user_id = btrim(coalesce(p_user_id, ''))
                   AND r.status = 'pending'
                   AND r.user_id IN (SELECT app_private.named_caller_ids(p_user_id)))
$$;
REVOKE ALL ON FUNCTION public.community_has_pending_request(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_has_pending_request(text, text)
  TO anon, authenticated, service_role;
