-- Follows: a client's follow of a private profile is kept pending whatever status it sends, in
-- trust and strict mode; a public profile takes the status sent; the owner's own writes are left
-- alone. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/follows_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Inserts a follow as the authenticated caller p_sub; the stored status, or the SQLSTATE.
CREATE FUNCTION pg_temp.follow(p_sub text, p_follower text, p_following text, p_status text)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_status text;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', 'authenticated', 'sub', p_sub)::text, true);
  PERFORM set_config('role', 'authenticated', true);
  BEGIN
    INSERT INTO public.followers (follower_id, following_id, status)
    VALUES (p_follower, p_following, p_status) RETURNING status INTO v_status;
    PERFORM set_config('role', 'none', true);
    RETURN v_status;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['fan', 'fan2', 'shut', 'open']) AS n;
INSERT INTO public.profiles (id, username, is_private)
VALUES (pg_temp.v('fan'), pg_temp.v('fan'), false), (pg_temp.v('fan2'), pg_temp.v('fan2'), false),
       (pg_temp.v('shut'), pg_temp.v('shut'), true), (pg_temp.v('open'), pg_temp.v('open'), false);

SELECT pg_temp.expect('private, trust mode',
                      pg_temp.follow(pg_temp.v('fan'), pg_temp.v('fan'), pg_temp.v('shut'), 'accepted'),
                      'pending');
SELECT pg_temp.expect('public keeps the status',
                      pg_temp.follow(pg_temp.v('fan'), pg_temp.v('fan'), pg_temp.v('open'), 'accepted'),
                      'accepted');
SELECT pg_temp.expect('one row per pair',
                      pg_temp.follow(pg_temp.v('fan'), pg_temp.v('fan'), pg_temp.v('open'), 'accepted'),
                      '23505');

SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.expect('private, strict mode',
                      pg_temp.follow(pg_temp.v('fan2'), pg_temp.v('fan2'), pg_temp.v('shut'), 'accepted'),
                      'pending');
SELECT pg_temp.expect('strict mode: only as oneself',
                      pg_temp.follow(pg_temp.v('fan2'), pg_temp.v('open'), pg_temp.v('shut'), 'pending'),
                      '42501');
RESET app.trust_client_ids;

-- The owner's seeding is not a client's write.
INSERT INTO public.followers (follower_id, following_id, status)
VALUES (pg_temp.v('open'), pg_temp.v('shut'), 'accepted');
SELECT pg_temp.expect('owner write kept', (SELECT status FROM public.followers
  WHERE follower_id = pg_temp.v('open') AND following_id = pg_temp.v('shut')), 'accepted');
SELECT pg_temp.expect('counts follow accepted rows', (SELECT followers_count::text
  FROM public.profiles WHERE id = pg_temp.v('shut')), '1');

ROLLBACK;
