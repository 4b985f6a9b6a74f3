-- Thread comments follow their parent message in strict mode: a comment on a private
-- community's message is neither read nor written by an outsider, and a comment stays in its
-- message's community. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/threads_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

DO $$
DECLARE
  ava text := gen_random_uuid()::text;
  ben text := gen_random_uuid()::text;
  pub text := gen_random_uuid()::text;
  priv text := gen_random_uuid()::text;
  msg_pub text;
  msg_priv text;
  seen bigint;
BEGIN
  INSERT INTO public.profiles (id, username) VALUES (ava, NULL), (ben, NULL);
  INSERT INTO public.communities (id, owner_id, name, slug, is_public)
  VALUES (pub, ben, 'Pub', pub, true), (priv, ben, 'Priv', priv, false);
  INSERT INTO public.community_messages (community_id, sender_id, message_text)
  VALUES (pub, ben, 'open') RETURNING id INTO msg_pub;
  INSERT INTO public.community_messages (community_id, sender_id, message_text)
  VALUES (priv, ben, 'closed') RETURNING id INTO msg_priv;
  INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
  VALUES (msg_pub, pub, ben, 'a'), (msg_priv, priv, ben, 'b');

  PERFORM set_config('app.trust_client_ids', 'off', true);
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', 'authenticated', 'sub', ava)::text, true);
  PERFORM set_config('role', 'authenticated', true);

  SELECT count(*) INTO seen FROM public.message_threads WHERE message_id IN (msg_pub, msg_priv);
  ASSERT seen = 1, format('an outsider sees %s comments, expected the public one', seen);

  INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
  VALUES (msg_pub, pub, ava, 'mine');
  BEGIN
    INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
    VALUES (msg_priv, priv, ava, 'intruder');
    RAISE EXCEPTION 'a comment on a private message was stored';
  EXCEPTION WHEN insufficient_privilege THEN NULL;
  END;
  BEGIN
    INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
    VALUES (msg_pub, priv, ava, 'elsewhere');
    RAISE EXCEPTION 'a comment naming another community was stored';
  EXCEPTION WHEN insufficient_privilege THEN NULL;
  END;
  BEGIN
    INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text)
    VALUES (msg_pub, pub, ben, 'as someone else');
    RAISE EXCEPTION 'a comment in another''s name was stored';
  EXCEPTION WHEN insufficient_privilege THEN NULL;
  END;
  PERFORM set_config('role', 'none', true);
END
$$;

ROLLBACK;
