-- Joining: open communities join, closed ones take one pending request that can be withdrawn;
-- the rejoin delay runs from the leaving time the backend stamped, not from what the client
-- wrote; member_count follows joins, leaves, kicks and adds; with a session only the session's
-- own ids join, without one strict mode refuses and trust mode takes the named id.
-- Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/community_join_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids (now() stands still).

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_sql (placeholders :ava, :ben, :linked, :pub, :priv replaced by quoted ids) as the
-- session user p_sub, or as anon when p_sub is null; the first column of its answer, or the
-- SQLSTATE it failed with.
CREATE FUNCTION pg_temp.run(p_sub text, p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_name text;
  v_answer text;
  v_role text := CASE WHEN p_sub IS NULL THEN 'anon' ELSE 'authenticated' END;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['ava', 'ben', 'linked', 'pub', 'priv'] LOOP
    p_sql := replace(p_sql, ':' || v_name, quote_literal(pg_temp.v(v_name)));
  END LOOP;
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_sub IS NULL THEN json_build_object('role', v_role)
                          ELSE json_build_object('role', v_role, 'sub', p_sub) END::text, true);
  PERFORM set_config('role', v_role, true);
  BEGIN
    EXECUTE p_sql INTO v_answer;
    PERFORM set_config('role', 'none', true);
    RETURN v_answer;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

CREATE FUNCTION pg_temp.join(p_sub text, p_community text, p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.run(p_sub, format('SELECT public.community_join_or_request(%L, %L, NULL)::text',
                                   p_community, p_user))
$$;

CREATE FUNCTION pg_temp.status_of(p_answer text) RETURNS text
LANGUAGE sql AS $$
  SELECT CASE WHEN p_answer LIKE '{%' THEN p_answer::jsonb ->> 'status' ELSE p_answer END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.count_of(p_community text) RETURNS text
LANGUAGE sql AS $$ SELECT member_count::text FROM public.communities WHERE id = p_community $$;

CREATE FUNCTION pg_temp.pending(p_community text, p_user text) RETURNS text
LANGUAGE sql AS $$
  SELECT count(*)::text FROM public.community_join_requests
  WHERE community_id = p_community AND user_id = p_user AND status = 'pending'
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ava', 'ben', 'linked', 'pub', 'priv']) AS n;

INSERT INTO public.profiles (id) VALUES (pg_temp.v('ava')), (pg_temp.v('ben')), (pg_temp.v('linked'));
-- ava's session also owns the profile "linked" (an account saved on her installation).
INSERT INTO public.user_accounts (profile_id, auth_user_id, installation_id)
VALUES (pg_temp.v('linked'), pg_temp.v('ava'), 'install-' || pg_temp.v('ava'));
INSERT INTO public.communities (id, owner_id, name, slug, is_public, member_count)
VALUES (pg_temp.v('pub'), pg_temp.v('ben'), 'Pub', pg_temp.v('pub'), true, 0),
       (pg_temp.v('priv'), pg_temp.v('ben'), 'Priv', pg_temp.v('priv'), false, 0);

SET LOCAL app.trust_client_ids = 'off';

-- An open community: join once, the count moves once; the owner is a member already.
SELECT pg_temp.expect('ava joins', pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), pg_temp.v('ava')),
                      '{"status": "joined"}');
SELECT pg_temp.expect('count after join', pg_temp.count_of(pg_temp.v('pub')), '1');
SELECT pg_temp.expect('again', pg_temp.status_of(pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), pg_temp.v('ava'))),
                      'already_member');
SELECT pg_temp.expect('count unchanged', pg_temp.count_of(pg_temp.v('pub')), '1');
SELECT pg_temp.expect('owner', pg_temp.status_of(pg_temp.join(pg_temp.v('ben'), pg_temp.v('pub'), pg_temp.v('ben'))),
                      'already_member');
SELECT pg_temp.expect('linked profile joins',
                      pg_temp.status_of(pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), pg_temp.v('linked'))),
                      'joined');
SELECT pg_temp.expect('count two', pg_temp.count_of(pg_temp.v('pub')), '2');

-- Whose ids: never another person's with a session; nothing without one in strict mode.
SELECT pg_temp.expect('for someone else', pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('ben')), '42501');
SELECT pg_temp.expect('strict without session', pg_temp.join(NULL, pg_temp.v('priv'), pg_temp.v('ava')), '42501');
SELECT pg_temp.expect('cancel for someone else',
                      pg_temp.run(pg_temp.v('ben'), 'SELECT public.community_cancel_request(:priv, :ava)::text'),
                      '42501');
SELECT pg_temp.expect('missing community', pg_temp.join(pg_temp.v('ava'), 'no-such', pg_temp.v('ava')), 'P0002');
SELECT pg_temp.expect('blank user', pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), ' '), '22023');

-- Leaving: the backend stamps the time, whatever the client sends, and keeps it.
SELECT pg_temp.run(pg_temp.v('ava'),
  'UPDATE public.community_members SET status = ''left'', left_at = now() - interval ''1 day'',
     rejoin_after = now() - interval ''1 day'' WHERE community_id = :pub AND user_id = :ava
   RETURNING id');
SELECT pg_temp.expect('left_at stamped',
                      (SELECT (left_at = now() AND rejoin_after = now() + interval '600 seconds')::text
                       FROM public.community_members
                       WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('ava')), 'true');
SELECT pg_temp.expect('count after leave', pg_temp.count_of(pg_temp.v('pub')), '1');
SELECT pg_temp.run(pg_temp.v('ava'),
  'UPDATE public.community_members SET left_at = now() - interval ''1 day''
   WHERE community_id = :pub AND user_id = :ava RETURNING id');
SELECT pg_temp.expect('cooldown', pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), pg_temp.v('ava')),
                      jsonb_build_object('status', 'rejoin_cooldown',
                        'rejoin_after', to_char((now() + interval '600 seconds') AT TIME ZONE 'UTC',
                                                'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
                        'seconds_remaining', 600)::text);
-- The cooldown holds for a closed community too, before any request.
INSERT INTO public.community_members (community_id, user_id, status, left_at)
VALUES (pg_temp.v('priv'), pg_temp.v('ava'), 'left', now() - interval '2 minutes');
SELECT pg_temp.expect('closed cooldown',
                      (pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('ava'))::jsonb
                       ->> 'seconds_remaining'), '480');
SELECT pg_temp.expect('no request in cooldown', pg_temp.pending(pg_temp.v('priv'), pg_temp.v('ava')), '0');

-- Once the delay is over (moved back by the owner), a former admin comes back as a member.
UPDATE public.community_members SET left_at = now() - interval '601 seconds', role = 'admin'
WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('ava');
SELECT pg_temp.expect('rejoins', pg_temp.status_of(pg_temp.join(pg_temp.v('ava'), pg_temp.v('pub'), pg_temp.v('ava'))),
                      'joined');
SELECT pg_temp.expect('as member',
                      (SELECT role || '/' || status || '/' || coalesce(left_at::text, 'none')
                       FROM public.community_members
                       WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('ava')),
                      'member/active/none');
SELECT pg_temp.expect('count after rejoin', pg_temp.count_of(pg_temp.v('pub')), '2');

-- A closed community: one pending request, withdrawn by its maker, then asked again.
DELETE FROM public.community_members WHERE community_id = pg_temp.v('priv');
SELECT pg_temp.expect('requests', pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('ava')),
                      '{"status": "requested"}');
SELECT pg_temp.expect('pending', pg_temp.status_of(pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('ava'))),
                      'request_pending');
SELECT pg_temp.expect('one request', pg_temp.pending(pg_temp.v('priv'), pg_temp.v('ava')), '1');
SELECT pg_temp.expect('no member yet', pg_temp.count_of(pg_temp.v('priv')), '0');
SELECT pg_temp.expect('cancel',
                      pg_temp.run(pg_temp.v('ava'), 'SELECT public.community_cancel_request(:priv, :ava)::text'),
                      '{"cancelled": true}');
SELECT pg_temp.expect('cancelled', pg_temp.pending(pg_temp.v('priv'), pg_temp.v('ava')), '0');
SELECT pg_temp.expect('cancel twice',
                      pg_temp.run(pg_temp.v('ava'), 'SELECT public.community_cancel_request(:priv, :ava)::text'),
                      '{"cancelled": false}');
SELECT pg_temp.expect('asks again', pg_temp.status_of(pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('ava'))),
                      'requested');

-- Banned members stay out; a kick and an add move the count.
INSERT INTO public.community_members (community_id, user_id, status)
VALUES (pg_temp.v('priv'), pg_temp.v('linked'), 'banned');
SELECT pg_temp.expect('banned', pg_temp.join(pg_temp.v('ava'), pg_temp.v('priv'), pg_temp.v('linked')), '42501');
SELECT pg_temp.expect('banned not counted', pg_temp.count_of(pg_temp.v('priv')), '0');
INSERT INTO public.community_members (community_id, user_id, status)
VALUES (pg_temp.v('priv'), pg_temp.v('ben'), NULL);
SELECT pg_temp.expect('null status counts', pg_temp.count_of(pg_temp.v('priv')), '1');
DELETE FROM public.community_members WHERE community_id = pg_temp.v('pub') AND user_id = pg_temp.v('ava');
SELECT pg_temp.expect('kick', pg_temp.count_of(pg_temp.v('pub')), '1');

-- Trust mode without a session keeps the named id (accounts approved by the mobile app).
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.expect('trusted anon joins',
                      pg_temp.status_of(pg_temp.join(NULL, pg_temp.v('pub'), pg_temp.v('ava'))), 'joined');
SELECT pg_temp.expect('trusted session still own ids',
                      pg_temp.join(pg_temp.v('ben'), pg_temp.v('pub'), pg_temp.v('linked')), '42501');

ROLLBACK;
