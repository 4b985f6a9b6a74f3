-- Read policies whose per-row part is a column comparison.
--
-- The earlier read policies called SECURITY DEFINER SQL helpers for every row a page touched;
-- each call planned the caller's id lookup afresh, so a private community's page cost a hundred
-- times the query, and a page of a community the caller may not read walked all its rows. Here
-- the caller's side is computed once per statement, by PL/pgSQL helpers (whose plans a session
-- keeps) called from scalar sub-selects the planner runs once, and each row compares one of its
-- columns with the result; on messages that comparison is an index condition. Who may read
-- what is unchanged:
--   * a community's messages: everyone in trust mode; else an open community's to everyone, a
--     private one's to its owner and active members;
--   * its reactions, threads, polls and their options and votes: where the message or poll is;
--   * notes: the author's own and those of authors the caller follows (accepted), for a day.

SET client_min_messages = warning;

-- Trust mode lets a caller without a session read as anyone; a caller with a session is held to
-- its own ids and memberships in both modes.
CREATE OR REPLACE FUNCTION app_private.reads_unchecked() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT auth.uid() IS NULL AND app_private.trusts_client_ids()
$$;

-- The caller's own ids: the session user and every id linked to it.
CREATE OR REPLACE FUNCTION app_private.caller_id_array() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_uid text := auth.uid();
BEGIN
  IF v_uid IS NULL THEN
    RETURN '{}';
  END IF;
  RETURN ARRAY(SELECT v_uid
               UNION
               SELECT v.id
               FROM public.user_accounts ua
               CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS v(id)
               WHERE v_uid IN (ua.profile_id, ua.auth_user_id, ua.user_id)
                 AND v.id IS NOT NULL);
END
$$;

CREATE OR REPLACE FUNCTION app_private.caller_ids() RETURNS SETOF text
LANGUAGE sql STABLE AS $$
  SELECT unnest(app_private.caller_id_array())
$$;

-- The communities an id of the caller owns or is an active member of. The one place where a
-- membership's status decides reading.
CREATE OR REPLACE FUNCTION app_private.member_community_ids() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_me text[] := app_private.caller_id_array();
BEGIN
  IF cardinality(v_me) = 0 THEN
    RETURN '{}';
  END IF;
  RETURN ARRAY(SELECT c.id FROM public.communities c WHERE c.owner_id = ANY (v_me)
               UNION
               SELECT m.community_id FROM public.community_members m
               WHERE m.user_id = ANY (v_me) AND m.status = 'active');
END
$$;

-- The communities whose rows the caller reads: every one in trust mode without a session, else the open ones and
-- the caller's own. In order, as an index scan sorts the list it is given.
CREATE OR REPLACE FUNCTION app_private.readable_community_ids() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF app_private.reads_unchecked() THEN
    RETURN ARRAY(SELECT c.id FROM public.communities c ORDER BY c.id);
  END IF;
  RETURN ARRAY(SELECT c.id FROM public.communities c WHERE c.is_public IS NOT false
               UNION
               SELECT unnest(app_private.member_community_ids())
               ORDER BY 1);
END
$$;

-- The same rule for one community, for procedures and write checks.
CREATE OR REPLACE FUNCTION app_private.can_read_community(p_community_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.reads_unchecked()
      OR coalesce(p_community_id = ANY (app_private.member_community_ids()), false)
      OR EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id AND c.is_public IS NOT false)
$$;

-- Authors whose notes the caller reads: their own ids and those they follow (accepted).
CREATE OR REPLACE FUNCTION app_private.note_author_ids() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_me text[] := app_private.caller_id_array();
BEGIN
  RETURN ARRAY(SELECT id FROM unnest(v_me) AS id WHERE id <> ''
               UNION
               SELECT f.following_id FROM public.followers f
               WHERE f.follower_id = ANY (v_me) AND f.status = 'accepted');
END
$$;

REVOKE ALL ON FUNCTION app_private.caller_id_array(), app_private.member_community_ids(),
  app_private.readable_community_ids(), app_private.note_author_ids() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.caller_id_array(), app_private.member_community_ids(),
  app_private.readable_community_ids(), app_private.note_author_ids()
  TO anon, authenticated, service_role;

-- Messages ------------------------------------------------------------------------------------

DROP POLICY IF EXISTS community_messages_read ON public.community_messages;
CREATE POLICY community_messages_read ON public.community_messages
  FOR SELECT TO anon, authenticated
  USING (community_id = ANY ((SELECT app_private.readable_community_ids())::text[]));

-- A message's id and community where the caller may read the community, whatever the message's
-- own restrictions (expiry): reactions are read by that rule. The view reads as its owner, past
-- the message policies; the barrier keeps a caller's conditions from seeing other rows.
CREATE OR REPLACE VIEW app_private.readable_messages WITH (security_barrier) AS
  SELECT m.id, m.community_id FROM public.community_messages m
  WHERE (SELECT app_private.reads_unchecked())
     OR m.community_id = ANY ((SELECT app_private.readable_community_ids())::text[]);
REVOKE ALL ON app_private.readable_messages FROM PUBLIC;
GRANT SELECT ON app_private.readable_messages TO anon, authenticated, service_role;

DROP POLICY IF EXISTS community_message_reactions_read ON public.community_message_reactions;
CREATE POLICY community_message_reactions_read ON public.community_message_reactions
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM app_private.readable_messages m
                 WHERE m.id = community_message_reactions.message_id));

-- A comment is read where its message is, through the message's own policies.
DROP POLICY IF EXISTS message_threads_read ON public.message_threads;
CREATE POLICY message_threads_read ON public.message_threads
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.community_messages m
                 WHERE m.id = message_threads.message_id));

-- Polls ---------------------------------------------------------------------------------------

-- A poll's community is not a reference: in trust mode one naming no existing community is read
-- too, as everything is.
DROP POLICY IF EXISTS community_polls_read ON public.community_polls;
CREATE POLICY community_polls_read ON public.community_polls
  FOR SELECT TO anon, authenticated
  USING (community_id IS NULL
         OR (SELECT app_private.reads_unchecked())
         OR community_id = ANY ((SELECT app_private.readable_community_ids())::text[]));

-- Options and votes are read where their poll is, through the poll's own policy.
DROP POLICY IF EXISTS community_poll_options_read ON public.community_poll_options;
CREATE POLICY community_poll_options_read ON public.community_poll_options
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.community_polls p
                 WHERE p.id = community_poll_options.poll_id));
DROP POLICY IF EXISTS community_poll_votes_read ON public.community_poll_votes;
CREATE POLICY community_poll_votes_read ON public.community_poll_votes
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.community_polls p
                 WHERE p.id = community_poll_votes.poll_id));

-- Notes ---------------------------------------------------------------------------------------

DROP POLICY IF EXISTS notes_read ON public.notes;
CREATE POLICY notes_read ON public.notes
  FOR SELECT TO anon, authenticated
  USING (created_at > now() - interval '24 hours'
         AND (expires_at IS NULL OR expires_at > now())
         AND user_id = ANY ((SELECT app_private.note_author_ids())::text[]));

-- The notes of the authors a reader follows, newest first.
CREATE INDEX IF NOT EXISTS notes_user_created_idx ON public.notes (user_id, created_at DESC);

-- The old read policy's per-row follow check; note_author_ids() took its place.
DROP FUNCTION IF EXISTS app_private.follows_note_author(text);
