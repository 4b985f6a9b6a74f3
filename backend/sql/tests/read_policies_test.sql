-- Who reads a community's rows and notes, for each kind of caller in both modes: messages,
-- reactions (also of an expired message), thread comments, polls with their options and votes,
-- notes, events and membership rows; and who adds an event to a community. Run as the database
-- owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/read_policies_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

-- Acts as the caller from here on: a session's user, or anon when sub is null.
CREATE FUNCTION pg_temp.act_as(mode text, sub text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('app.trust_client_ids', mode, true);
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', CASE WHEN sub IS NULL THEN 'anon'
                                                    ELSE 'authenticated' END,
                                       'sub', sub)::text, true);
  PERFORM set_config('role', CASE WHEN sub IS NULL THEN 'anon' ELSE 'authenticated' END, true);
END
$$;

DO $$
DECLARE
  owner_id text := gen_random_uuid()::text;   -- owns both communities, no member row
  member text := gen_random_uuid()::text;     -- active member of the private one
  gone text := gen_random_uuid()::text;       -- left the private one
  outsider text := gen_random_uuid()::text;
  linked text := gen_random_uuid()::text;     -- a profile, active member, reached through a link
  session text := gen_random_uuid()::text;    -- the session user linked to that profile
  pub text := gen_random_uuid()::text;
  priv text := gen_random_uuid()::text;
  msgs text[];
  polls text[];
  events text[];
  -- Messages, reactions, comments, polls, options, votes, events, membership rows: both
  -- communities' (the private one's three membership rows), or the open one's only.
  insider int[] := ARRAY[2, 3, 2, 3, 3, 3, 2, 4];
  stranger int[] := ARRAY[1, 1, 1, 2, 2, 2, 1, 1];
  c record;
  outcome text;
  got int[];
  notes int;
BEGIN
  INSERT INTO public.profiles (id) VALUES (owner_id), (member), (gone), (outsider), (linked);
  INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id)
  VALUES (linked, session, session);
  INSERT INTO public.communities (id, owner_id, name, slug, is_public)
  VALUES (pub, owner_id, 'Pub', pub, true), (priv, owner_id, 'Priv', priv, false);
  INSERT INTO public.community_members (community_id, user_id, status)
  VALUES (priv, member, 'active'), (priv, gone, 'left'), (priv, linked, 'active'),
         (pub, gone, 'active');

  WITH m AS (
    INSERT INTO public.community_messages (community_id, sender_id, message_text)
    VALUES (pub, owner_id, 'open'), (priv, owner_id, 'closed'), (priv, owner_id, 'expired')
    RETURNING id, message_text)
  SELECT array_agg(id ORDER BY message_text DESC) INTO msgs FROM m;  -- open, expired, closed
  UPDATE public.community_messages SET expires_at = now() - interval '1 minute'
  WHERE id = msgs[2];
  INSERT INTO public.community_message_reactions (message_id, user_id, emoji)
  SELECT id, owner_id, '👍' FROM unnest(msgs) AS id;
  INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
  SELECT id, NULL, owner_id, 'c' FROM unnest(msgs) AS id;

  WITH p AS (
    INSERT INTO public.community_polls (community_id, question)
    VALUES (pub, 'open'), (priv, 'closed'), (NULL, 'nowhere')
    RETURNING id)
  SELECT array_agg(id) INTO polls FROM p;
  INSERT INTO public.community_poll_options (id, poll_id, option_text)
  SELECT p || '-o', p, 'yes' FROM unnest(polls) AS p;
  INSERT INTO public.community_poll_votes (poll_id, option_id, user_id)
  SELECT p, p || '-o', owner_id FROM unnest(polls) AS p;

  WITH e AS (
    INSERT INTO public.community_events (community_id, creator_id, title, location_text,
                                         latitude, longitude)
    VALUES (pub, owner_id, 'open', 'hall', 1, 2), (priv, owner_id, 'closed', 'home', 3, 4)
    RETURNING id)
  SELECT array_agg(id) INTO events FROM e;

  INSERT INTO public.notes (user_id, content, created_at)
  VALUES (owner_id, 'recent', now()), (member, 'mine', now()),
         (outsider, 'old', now() - interval '25 hours');
  INSERT INTO public.followers (follower_id, following_id, status)
  VALUES (member, owner_id, 'accepted'), (gone, owner_id, 'pending');

  -- What each caller reads, and how many of the notes (who left reads their own membership row).
  FOR c IN SELECT * FROM (VALUES
      ('off', owner_id, insider, 1, 'the owner'),
      ('off', member, insider, 2, 'an active member'),
      ('off', session, insider, 0, 'a session linked to a member'),
      ('off', gone, ARRAY[1, 1, 1, 2, 2, 2, 1, 2], 0, 'a member who left'),
      ('off', outsider, stranger, 0, 'an outsider'),
      ('off', NULL, stranger, 0, 'anon'),
      -- A caller with a session is held to it in trust mode too.
      ('on', outsider, stranger, 0, 'an outsider with a session in trust mode'),
      ('on', member, insider, 2, 'a member with a session in trust mode'),
      ('on', NULL, insider, 0, 'anon in trust mode')) AS t(mode, sub, want, want_notes, who)
  LOOP
    PERFORM pg_temp.act_as(c.mode, c.sub);
    got := ARRAY[
      (SELECT count(*) FROM public.community_messages WHERE id = ANY (msgs)),
      (SELECT count(*) FROM public.community_message_reactions WHERE message_id = ANY (msgs)),
      (SELECT count(*) FROM public.message_threads WHERE message_id = ANY (msgs)),
      (SELECT count(*) FROM public.community_polls WHERE id = ANY (polls)),
      (SELECT count(*) FROM public.community_poll_options WHERE poll_id = ANY (polls)),
      (SELECT count(*) FROM public.community_poll_votes WHERE poll_id = ANY (polls)),
      (SELECT count(*) FROM public.community_events WHERE id = ANY (events)),
      (SELECT count(*) FROM public.community_members WHERE community_id IN (pub, priv))];
    notes := (SELECT count(*) FROM public.notes WHERE user_id IN (owner_id, member, outsider));
    PERFORM set_config('role', 'none', true);
    ASSERT got = c.want AND notes = c.want_notes,
      format('%s reads %s and %s notes, expected %s and %s', c.who, got, notes, c.want,
             c.want_notes);
  END LOOP;

  -- An event goes where its creator may post: 'ok' or refused.
  FOR c IN SELECT * FROM (VALUES
      ('off', member, member, priv, 'ok', 'a member into the private community'),
      ('off', outsider, outsider, priv, 'refused', 'an outsider into the private community'),
      ('off', gone, gone, priv, 'refused', 'who left into the private community'),
      ('off', outsider, outsider, pub, 'refused', 'an outsider into an open one it is not in'),
      ('off', gone, gone, pub, 'ok', 'a member into the open community'),
      ('off', outsider, member, priv, 'refused', 'an outsider in a member''s name'),
      ('off', NULL, owner_id, priv, 'refused', 'anon'),
      ('on', outsider, outsider, priv, 'refused', 'an outsider with a session in trust mode'),
      ('on', NULL, outsider, priv, 'refused', 'anon in trust mode for an outsider'),
      ('on', NULL, member, priv, 'ok', 'anon in trust mode for a member'))
      AS t(mode, sub, creator, community, want, who)
  LOOP
    PERFORM pg_temp.act_as(c.mode, c.sub);
    BEGIN
      INSERT INTO public.community_events (community_id, creator_id, title)
      VALUES (c.community, c.creator, 'new');
      outcome := 'ok';
    EXCEPTION WHEN insufficient_privilege THEN
      outcome := 'refused';
    END;
    PERFORM set_config('role', 'none', true);
    ASSERT outcome = c.want, format('%s: %s, expected %s', c.who, outcome, c.want);
  END LOOP;
END
$$;

ROLLBACK;
