-- Who may join a broadcast and presence topic of the realtime server.
--
-- The client's topics carry copies of rows (message previews, typing, presence), so a topic
-- is joined only by those who may read the rows it copies: a community's topics by everyone
-- when the community is open, else by its members; a mini chat's topic by its two people.
-- Membership is looked up for the subscriber's session (auth.uid() and its linked ids), never
-- for an id the client names.
--
-- In trust mode an account approved through the mobile app has no session and connects with
-- the anon key; the gateway cannot tell who it is, and the same key reads these rows through
-- REST anyway. Such subscribers keep joining every topic; a subscriber with a session, and
-- every subscriber in strict mode, is checked. Topics the client does not use are not
-- restricted.

SET client_min_messages = warning;

-- The session's user (or a linked id) is an active member or the owner of the community.
-- Unlike is_community_member, trust mode does not make everyone a member.
CREATE OR REPLACE FUNCTION app_private.session_in_community(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND c.owner_id IN (SELECT app_private.caller_ids()))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND m.status = 'active'
                   AND m.user_id IN (SELECT app_private.caller_ids()))
$$;

CREATE OR REPLACE FUNCTION app_private.session_in_mini_chat(p_chat_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.mini_chats c
                 WHERE c.id = p_chat_id
                   AND (c.participant_low IN (SELECT app_private.caller_ids())
                        OR c.participant_high IN (SELECT app_private.caller_ids())))
$$;

REVOKE ALL ON FUNCTION app_private.session_in_community(text),
  app_private.session_in_mini_chat(text) FROM PUBLIC;

-- Whether a subscriber of p_role with the JWT claims p_claims may join p_topic (the topic
-- without its "realtime:" prefix). Called by the realtime server's own connection; it sets
-- the claims for the lookups, so it is granted to nobody.
CREATE OR REPLACE FUNCTION local_realtime.may_join_topic(p_topic text, p_role text,
                                                        p_claims jsonb)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
  v_community text := substring(p_topic FROM '^(?:community_messages_|typing:community_)(.+)$');
  v_chat text := substring(p_topic FROM '^mini_chat_(.+)$');
  v_session boolean := coalesce(p_claims->>'sub', '') <> '';
  v_allowed boolean;
BEGIN
  IF p_role = 'service_role' OR (v_community IS NULL AND v_chat IS NULL) THEN
    RETURN true;
  END IF;
  IF p_role NOT IN ('anon', 'authenticated') THEN
    RETURN false;
  END IF;
  IF app_private.trusts_client_ids() AND NOT v_session THEN
    RETURN true;
  END IF;
  PERFORM pg_catalog.set_config('request.jwt.claims', coalesce(p_claims, '{}')::text, true);
  IF v_community IS NOT NULL THEN
    v_allowed := EXISTS (SELECT 1 FROM public.communities c
                         WHERE c.id = v_community AND c.is_public IS NOT false)
                 OR app_private.session_in_community(v_community);
  ELSE
    v_allowed := app_private.session_in_mini_chat(v_chat);
  END IF;
  PERFORM pg_catalog.set_config('request.jwt.claims', '', true);
  RETURN v_allowed;
END
$$;

REVOKE ALL ON FUNCTION local_realtime.may_join_topic(text, text, jsonb) FROM PUBLIC;
