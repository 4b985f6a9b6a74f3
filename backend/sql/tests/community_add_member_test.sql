-- Adding members: who may add whom, with a session (in trust and strict mode) and without one;
-- the owner's own row; a left member made active again. Run as the database owner against a
-- migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/community_add_member_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

-- Calls the procedure as p_caller (null: no session, the anon key); "ok" and the role the
-- answer gives, or the SQLSTATE it failed with.
CREATE FUNCTION pg_temp.add(p_caller text, p_community text, p_user text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_answer jsonb;
  v_role text := CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', v_role, 'sub', p_caller)::text, true);
  PERFORM set_config('role', v_role, true);
  BEGIN
    v_answer := public.community_add_member(p_community, p_user);
    PERFORM set_config('role', 'none', true);
    RETURN 'ok ' || (v_answer ->> 'role');
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

CREATE FUNCTION pg_temp.membership(p_community text, p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT role || ' ' || status FROM public.community_members
  WHERE community_id = p_community AND user_id = p_user
$$;

SELECT pg_temp.ids(ARRAY['new1', 'new2', 'new3', 'linked', 'open', 'closed']);
INSERT INTO public.profiles (id)
SELECT pg_temp.v(n) FROM unnest(ARRAY['new1', 'new2', 'new3', 'linked']) AS n;
-- A sign-in bound the owner's profile to the session user "linked" (the same person).
INSERT INTO public.user_accounts (auth_user_id, profile_id, installation_id)
VALUES (pg_temp.v('linked'), pg_temp.v('owner'), gen_random_uuid()::text);
INSERT INTO public.communities (id, owner_id, name, slug, settings)
VALUES (pg_temp.v('open'), pg_temp.v('owner'), 'Open', pg_temp.v('open'), '{}'),
       (pg_temp.v('closed'), pg_temp.v('owner'), 'Closed', pg_temp.v('closed'),
        '{"members_can_add_members": "false"}');
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('open'), pg_temp.v('admin'), 'admin', 'active'),
       (pg_temp.v('open'), pg_temp.v('member'), 'member', 'active'),
       (pg_temp.v('closed'), pg_temp.v('admin'), 'admin', 'active'),
       (pg_temp.v('closed'), pg_temp.v('member'), 'member', 'active');

-- Both modes answer the same to a session.
SELECT pg_temp.expect('owner adds self', pg_temp.add(pg_temp.v('owner'), pg_temp.v('open'), pg_temp.v('owner')), 'ok owner');
SELECT pg_temp.expect('owner row', pg_temp.membership(pg_temp.v('open'), pg_temp.v('owner')), 'owner active');
SELECT pg_temp.expect('owner adds', pg_temp.add(pg_temp.v('owner'), pg_temp.v('open'), pg_temp.v('new1')), 'ok member');
SELECT pg_temp.expect('admin adds where members may not', pg_temp.add(pg_temp.v('admin'), pg_temp.v('closed'), pg_temp.v('new1')), 'ok member');
SELECT pg_temp.expect('member adds', pg_temp.add(pg_temp.v('member'), pg_temp.v('open'), pg_temp.v('new2')), 'ok member');
SELECT pg_temp.expect('member may not', pg_temp.add(pg_temp.v('member'), pg_temp.v('closed'), pg_temp.v('new2')), '42501');
SELECT pg_temp.expect('stranger', pg_temp.add(pg_temp.v('stranger'), pg_temp.v('open'), pg_temp.v('new3')), '42501');
SELECT pg_temp.expect('stranger adds self', pg_temp.add(pg_temp.v('stranger'), pg_temp.v('open'), pg_temp.v('stranger')), '42501');
SELECT pg_temp.expect('stranger wrote nothing', pg_temp.membership(pg_temp.v('open'), pg_temp.v('new3')), NULL);
-- A linked session acts for the owner profile's community through user_accounts.
SELECT pg_temp.expect('linked profile owner', pg_temp.add(pg_temp.v('linked'), pg_temp.v('closed'), pg_temp.v('new3')), 'ok member');
SELECT pg_temp.expect('again: unchanged', pg_temp.add(pg_temp.v('owner'), pg_temp.v('open'), pg_temp.v('new1')), 'ok member');
SELECT pg_temp.expect('no such profile', pg_temp.add(pg_temp.v('owner'), pg_temp.v('open'), 'nobody'), 'P0002');
SELECT pg_temp.expect('no such community', pg_temp.add(pg_temp.v('owner'), 'nowhere', pg_temp.v('new1')), 'P0002');
SELECT pg_temp.expect('blank user', pg_temp.add(pg_temp.v('owner'), pg_temp.v('open'), ' '), '22023');

-- A member who left is active again; a banned one only by an admin.
UPDATE public.community_members SET status = 'left', left_at = now()
WHERE community_id = pg_temp.v('open') AND user_id = pg_temp.v('new1');
UPDATE public.community_members SET status = 'banned'
WHERE community_id = pg_temp.v('open') AND user_id = pg_temp.v('new2');
SELECT pg_temp.expect('left rejoins', pg_temp.add(pg_temp.v('member'), pg_temp.v('open'), pg_temp.v('new1')), 'ok member');
SELECT pg_temp.expect('left is active', pg_temp.membership(pg_temp.v('open'), pg_temp.v('new1')), 'member active');
SELECT pg_temp.expect('member unbans', pg_temp.add(pg_temp.v('member'), pg_temp.v('open'), pg_temp.v('new2')), '42501');
SELECT pg_temp.expect('admin unbans', pg_temp.add(pg_temp.v('admin'), pg_temp.v('open'), pg_temp.v('new2')), 'ok member');

-- Trust mode: a session is still held to its own ids; without a session the client's ids stand.
SELECT pg_temp.expect('trust: stranger session', pg_temp.add(pg_temp.v('stranger'), pg_temp.v('closed'), pg_temp.v('stranger')), '42501');
SELECT pg_temp.expect('trust: no session', pg_temp.add(NULL, pg_temp.v('closed'), pg_temp.v('new2')), 'ok member');

SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.expect('strict: no session', pg_temp.add(NULL, pg_temp.v('closed'), pg_temp.v('stranger')), '42501');
SELECT pg_temp.expect('strict: member may not', pg_temp.add(pg_temp.v('member'), pg_temp.v('closed'), pg_temp.v('stranger')), '42501');
SELECT pg_temp.expect('strict: owner adds', pg_temp.add(pg_temp.v('owner'), pg_temp.v('closed'), pg_temp.v('stranger')), 'ok member');

ROLLBACK;
