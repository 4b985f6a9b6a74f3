-- Rows that follow their community's privacy, and writes that name their own caller.
--
-- Polls, their options and votes, and reactions are read and written only where the caller
-- may read the community's messages (open communities: everyone; private ones: members). A
-- message's hidden-for list changes only by the caller adding or keeping their own id, the
-- sender included. A report names the caller as its reporter, or nobody. In trust mode the
-- helpers answer as before (every named id is the caller's), so only strict mode changes.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION app_private.can_read_poll(p_poll_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_polls p
                 WHERE p.id = p_poll_id
                   AND (p.community_id IS NULL
                        OR app_private.can_read_community(p.community_id)))
$$;

CREATE OR REPLACE FUNCTION app_private.can_read_message(p_message_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.community_messages m
                 WHERE m.id = p_message_id
                   AND app_private.can_read_community(m.community_id))
$$;

REVOKE ALL ON FUNCTION app_private.can_read_poll(text), app_private.can_read_message(text)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.can_read_poll(text), app_private.can_read_message(text)
  TO anon, authenticated, service_role;

-- Polls ---------------------------------------------------------------------------------------

DROP POLICY IF EXISTS community_polls_read ON public.community_polls;
CREATE POLICY community_polls_read ON public.community_polls
  FOR SELECT TO anon, authenticated
  USING (community_id IS NULL OR app_private.can_read_community(community_id));
DROP POLICY IF EXISTS community_polls_insert ON public.community_polls;
CREATE POLICY community_polls_insert ON public.community_polls
  FOR INSERT TO anon, authenticated
  WITH CHECK ((creator_id IS NULL OR app_private.acts_as(creator_id))
              AND (community_id IS NULL OR app_private.can_read_community(community_id)));

DROP POLICY IF EXISTS community_poll_options_read ON public.community_poll_options;
CREATE POLICY community_poll_options_read ON public.community_poll_options
  FOR SELECT TO anon, authenticated USING (app_private.can_read_poll(poll_id));
DROP POLICY IF EXISTS community_poll_options_insert ON public.community_poll_options;
CREATE POLICY community_poll_options_insert ON public.community_poll_options
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.owns_poll(poll_id) AND app_private.can_read_poll(poll_id));

DROP POLICY IF EXISTS community_poll_votes_read ON public.community_poll_votes;
CREATE POLICY community_poll_votes_read ON public.community_poll_votes
  FOR SELECT TO anon, authenticated USING (app_private.can_read_poll(poll_id));
DROP POLICY IF EXISTS community_poll_votes_insert ON public.community_poll_votes;
CREATE POLICY community_poll_votes_insert ON public.community_poll_votes
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(user_id) AND app_private.can_read_poll(poll_id));
DROP POLICY IF EXISTS community_poll_votes_delete ON public.community_poll_votes;
CREATE POLICY community_poll_votes_delete ON public.community_poll_votes
  FOR DELETE TO anon, authenticated
  USING (app_private.acts_as(user_id) AND app_private.can_read_poll(poll_id));

-- The vote procedure runs as the owner, so it checks the poll's community itself.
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
  IF NOT app_private.can_read_poll(v_poll) THEN
    RAISE EXCEPTION 'not allowed to vote in this poll' USING ERRCODE = '42501';
  END IF;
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

-- Reactions -----------------------------------------------------------------------------------

DROP POLICY IF EXISTS community_message_reactions_read ON public.community_message_reactions;
CREATE POLICY community_message_reactions_read ON public.community_message_reactions
  FOR SELECT TO anon, authenticated USING (app_private.can_read_message(message_id));
DROP POLICY IF EXISTS community_message_reactions_insert ON public.community_message_reactions;
CREATE POLICY community_message_reactions_insert ON public.community_message_reactions
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(user_id) AND app_private.can_read_message(message_id));

-- Reports -------------------------------------------------------------------------------------

DROP POLICY IF EXISTS community_reports_insert ON public.community_reports;
CREATE POLICY community_reports_insert ON public.community_reports
  FOR INSERT TO anon, authenticated
  WITH CHECK (reporter_id IS NULL OR app_private.acts_as(reporter_id));

-- Hidden-for lists ----------------------------------------------------------------------------

-- Whether p_new differs from p_old other than by the caller adding their own ids.
CREATE OR REPLACE FUNCTION app_private.hidden_list_forged(p_old jsonb, p_new jsonb) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT jsonb_typeof(coalesce(p_new, '[]')) <> 'array'
      OR NOT coalesce(p_new, '[]') @> coalesce(p_old, '[]')
      OR EXISTS (SELECT 1 FROM jsonb_array_elements(coalesce(p_new, '[]')) AS e(id)
                 WHERE NOT coalesce(p_old, '[]') @> jsonb_build_array(e.id)
                   AND (jsonb_typeof(e.id) <> 'string'
                        OR e.id #>> '{}' NOT IN (SELECT app_private.caller_ids())))
$$;
REVOKE ALL ON FUNCTION app_private.hidden_list_forged(jsonb, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.hidden_list_forged(jsonb, jsonb)
  TO anon, authenticated, service_role;

-- Messages: each person (sender and admins too) only adds themselves to the hidden-for list;
-- the sender edits their own message in place; an admin anything else in the community; other
-- members only pin or open a thread.
CREATE OR REPLACE FUNCTION app_private.strict_community_messages() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.strict_client_write() THEN
    RETURN NEW;
  END IF;
  IF NEW.deleted_for_user_ids IS DISTINCT FROM OLD.deleted_for_user_ids
     AND app_private.hidden_list_forged(OLD.deleted_for_user_ids, NEW.deleted_for_user_ids) THEN
    PERFORM app_private.refuse('a message is hidden only by each person for themselves');
  END IF;
  IF app_private.is_community_admin(OLD.community_id) THEN
    RETURN NEW;
  END IF;
  IF OLD.sender_id IN (SELECT app_private.caller_ids()) THEN
    IF NEW.community_id IS DISTINCT FROM OLD.community_id
       OR NEW.sender_id IS DISTINCT FROM OLD.sender_id
       OR NEW.deleted_by_admin IS DISTINCT FROM OLD.deleted_by_admin THEN
      PERFORM app_private.refuse('a message stays in its community with its sender');
    END IF;
    RETURN NEW;
  END IF;
  IF app_private.changes_besides(OLD, NEW, ARRAY['is_pinned', 'pinned_at', 'pinned_by',
                                                 'updated_at', 'has_thread',
                                                 'deleted_for_user_ids'])
     OR (NEW.pinned_by IS DISTINCT FROM OLD.pinned_by AND NEW.pinned_by IS NOT NULL
         AND NEW.pinned_by NOT IN (SELECT app_private.caller_ids())) THEN
    PERFORM app_private.refuse('only the sender or an admin changes this message');
  END IF;
  RETURN NEW;
END
$$;
