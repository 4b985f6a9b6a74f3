-- Profile edits and join-request reviews are for the owner and active admins only, in trust
-- mode (an id the client names) and in strict mode (the session's ids); a member who left or was
-- banned keeps the role text but not the right. Run as the database owner against a migrated
-- database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/community_settings_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs a statement as an authenticated caller (no session when p_caller is null); 'ok' or the
-- SQLSTATE it failed with.
CREATE FUNCTION pg_temp.as_caller(p_caller text, p_statement text) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_caller IS NULL THEN '{"role": "anon"}'
                          ELSE json_build_object('role', 'authenticated', 'sub', p_caller)::text
                     END, true);
  PERFORM set_config('role', CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END,
                     true);
  BEGIN
    EXECUTE p_statement;
    PERFORM set_config('role', 'none', true);
    RETURN 'ok';
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.review(p_caller text, p_request text, p_action text,
                               p_reviewer text DEFAULT NULL) RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.as_caller(p_caller, format(
    'SELECT public.community_review_join_request(%L, %L, NULL, %L)', p_request, p_action,
    p_reviewer))
$$;

CREATE FUNCTION pg_temp.rename(p_caller text, p_name text, p_editor text DEFAULT NULL)
RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.as_caller(p_caller, format(
    'SELECT public.community_update_profile(%L, %L, NULL, NULL, %L)', pg_temp.v('club'),
    p_name, p_editor))
$$;

CREATE FUNCTION pg_temp.status_of(p_request text) RETURNS text
LANGUAGE sql AS $$ SELECT status FROM public.community_join_requests WHERE id = p_request $$;

CREATE FUNCTION pg_temp.membership(p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce((SELECT role || '/' || status FROM public.community_members
                   WHERE community_id = pg_temp.v('club') AND user_id = p_user), 'none')
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['owner', 'admin', 'linked', 'member', 'gone', 'banned', 'ann', 'bob', 'cy',
                  'club', 'r_ann', 'r_bob', 'r_cy']) AS n;

INSERT INTO public.profiles (id)
SELECT pg_temp.v(n) FROM unnest(ARRAY['owner', 'admin', 'member', 'gone', 'banned', 'ann', 'bob',
                                       'cy']) AS n;
INSERT INTO public.communities (id, owner_id, name, slug, is_public, description)
VALUES (pg_temp.v('club'), pg_temp.v('owner'), 'Club', pg_temp.v('club'), false, 'About');
INSERT INTO public.community_members (community_id, user_id, role, status, is_banned)
VALUES (pg_temp.v('club'), pg_temp.v('admin'), ' Admin', 'active', false),
       (pg_temp.v('club'), pg_temp.v('member'), 'member', 'active', false),
       (pg_temp.v('club'), pg_temp.v('gone'), 'admin', 'left', false),
       (pg_temp.v('club'), pg_temp.v('banned'), 'admin', 'banned', true),
       (pg_temp.v('club'), pg_temp.v('cy'), 'member', 'left', false);
-- A second login of the admin: its auth user id is linked to the admin's profile.
INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id)
VALUES (pg_temp.v('admin'), pg_temp.v('linked'), 'install-' || pg_temp.v('linked'));
INSERT INTO public.community_join_requests (id, community_id, user_id, message)
VALUES (pg_temp.v('r_ann'), pg_temp.v('club'), pg_temp.v('ann'), 'hi'),
       (pg_temp.v('r_bob'), pg_temp.v('club'), pg_temp.v('bob'), NULL),
       (pg_temp.v('r_cy'), pg_temp.v('club'), pg_temp.v('cy'), 'back again');

-- Trust mode, no session: the id the client names decides, its role must hold.
SELECT pg_temp.expect('member reviews', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved', pg_temp.v('member')), '42501');
SELECT pg_temp.expect('left admin reviews', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved', pg_temp.v('gone')), '42501');
SELECT pg_temp.expect('banned admin reviews', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved', pg_temp.v('banned')), '42501');
SELECT pg_temp.expect('nobody reviews', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved'), '42501');
SELECT pg_temp.expect('still pending', pg_temp.status_of(pg_temp.v('r_ann')), 'pending');
SELECT pg_temp.expect('bad action', pg_temp.review(NULL, pg_temp.v('r_ann'), 'maybe', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('no such request', pg_temp.review(NULL, 'missing', 'approved', pg_temp.v('owner')), 'P0002');

SELECT pg_temp.expect('owner approves', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('ann approved', pg_temp.status_of(pg_temp.v('r_ann')), 'approved');
SELECT pg_temp.expect('ann member', pg_temp.membership(pg_temp.v('ann')), 'member/active');
SELECT pg_temp.expect('approved twice', pg_temp.review(NULL, pg_temp.v('r_ann'), 'approved', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('then rejected', pg_temp.review(NULL, pg_temp.v('r_ann'), 'rejected', pg_temp.v('owner')), '55000');
SELECT pg_temp.expect('reviewer kept', (SELECT reviewed_by FROM public.community_join_requests WHERE id = pg_temp.v('r_ann')), pg_temp.v('owner'));

-- A row the requester left comes back active.
SELECT pg_temp.expect('admin approves cy', pg_temp.review(NULL, pg_temp.v('r_cy'), 'approved', pg_temp.v('admin')), 'ok');
SELECT pg_temp.expect('cy back', pg_temp.membership(pg_temp.v('cy')), 'member/active');

-- Profile: the member and the left admin are refused, the owner renames.
SELECT pg_temp.expect('member renames', pg_temp.rename(NULL, 'Mine', pg_temp.v('member')), '42501');
SELECT pg_temp.expect('left admin renames', pg_temp.rename(NULL, 'Mine', pg_temp.v('gone')), '42501');
SELECT pg_temp.expect('owner renames', pg_temp.rename(NULL, '  New Club ', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('renamed', (SELECT name || '|' || description FROM public.communities WHERE id = pg_temp.v('club')), 'New Club|About');
SELECT pg_temp.expect('blank name kept', pg_temp.rename(NULL, ' ', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('still named', (SELECT name FROM public.communities WHERE id = pg_temp.v('club')), 'New Club');

-- Strict mode: the session's ids decide and a named id must be one of them.
SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.expect('member names the owner', pg_temp.review(pg_temp.v('member'), pg_temp.v('r_bob'), 'rejected', pg_temp.v('owner')), '42501');
SELECT pg_temp.expect('member as itself', pg_temp.review(pg_temp.v('member'), pg_temp.v('r_bob'), 'rejected'), '42501');
SELECT pg_temp.expect('no session', pg_temp.review(NULL, pg_temp.v('r_bob'), 'rejected', pg_temp.v('owner')), '42501');
SELECT pg_temp.expect('member reads requests',
  pg_temp.as_caller(pg_temp.v('member'), format(
    'DO $d$ BEGIN IF EXISTS (SELECT 1 FROM public.community_join_requests WHERE community_id = %L) '
    'THEN RAISE EXCEPTION USING ERRCODE = ''P0001''; END IF; END $d$', pg_temp.v('club'))), 'ok');
SELECT pg_temp.expect('linked login of the admin', pg_temp.review(pg_temp.v('linked'), pg_temp.v('r_bob'), 'rejected'), 'ok');
SELECT pg_temp.expect('bob rejected', pg_temp.status_of(pg_temp.v('r_bob')), 'rejected');
SELECT pg_temp.expect('bob no member', pg_temp.membership(pg_temp.v('bob')), 'none');
SELECT pg_temp.expect('session member renames', pg_temp.rename(pg_temp.v('member'), 'Mine'), '42501');
SELECT pg_temp.expect('session owner renames', pg_temp.rename(pg_temp.v('owner'), 'Owned'), 'ok');

ROLLBACK;
\o
\echo community_settings_test: ok
