-- Whose ids a caller has, for reading a community's pending join requests (and a requester's
-- own) and for renaming its members: the session's with a session (whatever id it names), in trust mode without one the
-- admin it names, in strict mode without one nobody. An outsider with a session reads and renames
-- nothing, in either mode, whoever it names. Run as the database owner against a migrated
-- database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/named_callers_test.sql

\ir fixture.sql

SELECT pg_temp.ids(ARRAY['asker']);
INSERT INTO public.profiles (id, username) VALUES (pg_temp.v('asker'), 'asker');
INSERT INTO public.community_join_requests (community_id, user_id, message)
VALUES (pg_temp.v('com'), pg_temp.v('asker'), 'let me in');

CREATE FUNCTION pg_temp.nickname() RETURNS text
LANGUAGE sql AS $$
  SELECT coalesce(nickname, '') FROM public.community_members
  WHERE community_id = pg_temp.v('com') AND user_id = pg_temp.v('member')
$$;

-- 'ok 1': the caller read the one pending request; 'ok 0': it read none.
SELECT pg_temp.cases(ARRAY[
  ['owner', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com)) = 1', 'ok 1'],
  ['admin', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :stranger)) = 1', 'ok 1'],
  ['stranger', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :owner)) = 1', 'ok 0'],
  ['member', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :admin)) = 1', 'ok 0'],
  ['stranger', 'SELECT public.community_set_member_nickname(:com, :member, ''owned'', :owner)', '42501'],
  ['stranger', 'UPDATE public.community_members SET nickname = ''owned'' WHERE community_id = :com AND user_id = :member', 'ok 0'],
  ['stranger', 'SELECT 1 WHERE public.community_has_pending_request(:com, :asker)', 'ok 0'],
  ['', 'SELECT 1 FROM public.community_join_requests WHERE community_id = :com', 'ok 0'],
  ['', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :stranger)) = 1', 'ok 0'],
  ['', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com)) = 1', 'ok 0'],
  ['', 'SELECT public.community_set_member_nickname(:com, :member, ''nobody'')', '42501'],
  ['', 'SELECT public.community_set_member_nickname(:com, :member, ''stranger'', :stranger)', '42501']
], ARRAY['on', 'off']);
SELECT pg_temp.expect('nobody renamed the member', pg_temp.nickname(), '');

-- Without a session, trust mode reads and renames as the admin named; strict mode as nobody.
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :admin)) = 1', 'ok 1'],
  ['', 'SELECT public.community_set_member_nickname(:com, :member, ''Mo'', :admin)', 'ok 1'],
  ['', 'SELECT 1 WHERE public.community_has_pending_request(:com, :asker)', 'ok 1']
], ARRAY['on']);
SELECT pg_temp.expect('renamed by the admin named', pg_temp.nickname(), 'Mo');
SELECT pg_temp.cases(ARRAY[
  ['', 'SELECT 1 WHERE jsonb_array_length(public.community_pending_join_requests(:com, :admin)) = 1', 'ok 0'],
  ['', 'SELECT public.community_set_member_nickname(:com, :member, ''Strict'', :admin)', '42501'],
  ['', 'SELECT 1 WHERE public.community_has_pending_request(:com, :asker)', 'ok 0']
], ARRAY['off']);
SELECT pg_temp.expect('strict mode renames nothing', pg_temp.nickname(), 'Mo');

ROLLBACK;
