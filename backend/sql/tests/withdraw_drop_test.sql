-- Withdrawing an unpublished drop: the caller's own moments go with their assets and unlock
-- settings; another member's moment and a moment a message already names stay. Strict mode,
-- as the signed-in caller. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/withdraw_drop_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

CREATE FUNCTION pg_temp.withdraw(p_caller text, p_ids text[]) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_answer integer;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', 'authenticated', 'sub', p_caller)::text, true);
  PERFORM set_config('role', 'authenticated', true);
  BEGIN
    v_answer := public.withdraw_unpublished_drop(p_ids);
    PERFORM set_config('role', 'none', true);
    RETURN v_answer::text;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.left_of(p_ids text[]) RETURNS text
LANGUAGE sql AS $$
  SELECT (SELECT count(*) FROM public.moments WHERE id = ANY (p_ids)) || '/'
      || (SELECT count(*) FROM public.moment_assets WHERE moment_id = ANY (p_ids)) || '/'
      || (SELECT count(*) FROM public.moment_unlock_settings WHERE moment_id = ANY (p_ids))
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ava', 'ben', 'pub', 'main', 'extra', 'bens', 'sent']) AS n;

INSERT INTO public.profiles (id) VALUES (pg_temp.v('ava')), (pg_temp.v('ben'));
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('pub'), pg_temp.v('ava'), 'Pub', pg_temp.v('pub'), true);
INSERT INTO public.moments (id, user_id)
VALUES (pg_temp.v('main'), pg_temp.v('ava')), (pg_temp.v('extra'), pg_temp.v('ava')),
       (pg_temp.v('bens'), pg_temp.v('ben')), (pg_temp.v('sent'), pg_temp.v('ava'));
INSERT INTO public.moment_assets (moment_id, user_id, layer_index)
VALUES (pg_temp.v('main'), pg_temp.v('ava'), 0), (pg_temp.v('main'), pg_temp.v('ava'), 1),
       (pg_temp.v('bens'), pg_temp.v('ben'), 0), (pg_temp.v('sent'), pg_temp.v('ava'), 0);
INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count)
VALUES (pg_temp.v('main'), pg_temp.v('ava'), 2), (pg_temp.v('sent'), pg_temp.v('ava'), 1);
INSERT INTO public.community_messages (id, community_id, sender_id, message_type, moment_id)
VALUES (gen_random_uuid()::text, pg_temp.v('pub'), pg_temp.v('ava'), 'moment', pg_temp.v('sent'));

SET LOCAL app.trust_client_ids = 'off';

SELECT pg_temp.expect('ben cannot take ava''s drop',
  pg_temp.withdraw(pg_temp.v('ben'), ARRAY[pg_temp.v('main')]), '0');
SELECT pg_temp.expect('ava''s drop untouched', pg_temp.left_of(ARRAY[pg_temp.v('main')]), '1/2/1');
SELECT pg_temp.expect('ava withdraws hers only',
  pg_temp.withdraw(pg_temp.v('ava'), ARRAY[pg_temp.v('main'), pg_temp.v('extra'),
                                           pg_temp.v('bens'), pg_temp.v('sent')]), '2');
SELECT pg_temp.expect('rows, assets and settings gone',
  pg_temp.left_of(ARRAY[pg_temp.v('main'), pg_temp.v('extra')]), '0/0/0');
SELECT pg_temp.expect('ben''s stays', pg_temp.left_of(ARRAY[pg_temp.v('bens')]), '1/1/0');
SELECT pg_temp.expect('a sent drop stays', pg_temp.left_of(ARRAY[pg_temp.v('sent')]), '1/1/1');
SELECT pg_temp.expect('no list', pg_temp.withdraw(pg_temp.v('ava'), NULL), '22023');

ROLLBACK;
