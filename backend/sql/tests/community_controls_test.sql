-- Settings patches merge into the stored object and are for the owner and admins; the lock
-- keeps only a bcrypt hash and is for admins and, when members may edit settings, members;
-- monetisation needs 500 active members to turn on; disappearing messages expire. Run as the
-- database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/community_controls_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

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

CREATE FUNCTION pg_temp.patch(p_caller text, p_patch text, p_editor text DEFAULT NULL)
RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.as_caller(p_caller, format(
    'SELECT public.community_update_settings(%L, %L::jsonb, %L)', pg_temp.v('club'), p_patch,
    p_editor))
$$;

CREATE FUNCTION pg_temp.lock(p_type text, p_secret text, p_editor text) RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.as_caller(NULL, format(
    'SELECT public.community_set_lock(%L, %L, %L, %L)', pg_temp.v('club'), p_type, p_secret,
    p_editor))
$$;

CREATE FUNCTION pg_temp.monetize(p_community text, p_on boolean, p_editor text) RETURNS text
LANGUAGE sql AS $$
  SELECT pg_temp.as_caller(NULL, format(
    'SELECT public.community_set_monetization(%L, %L, %L)', p_community, p_on, p_editor))
$$;

CREATE FUNCTION pg_temp.settings() RETURNS jsonb
LANGUAGE sql AS $$ SELECT settings FROM public.communities WHERE id = pg_temp.v('club') $$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['owner', 'admin', 'member', 'gone', 'club', 'big']) AS n;

INSERT INTO public.profiles (id)
SELECT pg_temp.v(n) FROM unnest(ARRAY['owner', 'admin', 'member', 'gone']) AS n;
-- Settings stored as JSON text by an older client: its keys must survive a merge.
INSERT INTO public.communities (id, owner_id, name, slug, settings)
VALUES (pg_temp.v('club'), pg_temp.v('owner'), 'Club', pg_temp.v('club'),
        to_jsonb('{"admins_can_edit_admins": false}'::text));
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('club'), pg_temp.v('admin'), 'admin', 'active'),
       (pg_temp.v('club'), pg_temp.v('member'), 'member', 'active'),
       (pg_temp.v('club'), pg_temp.v('gone'), 'admin', 'left');

-- Patches: members and a left admin are refused, admins merge key by key.
SELECT pg_temp.expect('member patches', pg_temp.patch(NULL, '{"only_admins_can_send": true}', pg_temp.v('member')), '42501');
SELECT pg_temp.expect('left admin patches', pg_temp.patch(NULL, '{"only_admins_can_send": true}', pg_temp.v('gone')), '42501');
SELECT pg_temp.expect('not an object', pg_temp.patch(NULL, '[1]', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('lock key', pg_temp.patch(NULL, '{"community_lock": false}', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('bad seconds', pg_temp.patch(NULL, '{"disappearing_seconds": "soon"}', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('owner patches', pg_temp.patch(NULL, '{"only_admins_can_send": true}', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('admin patches', pg_temp.patch(NULL, '{"members_can_send_drops": false}', pg_temp.v('admin')), 'ok');
SELECT pg_temp.expect('merged', pg_temp.settings()::text,
  '{"only_admins_can_send": true, "admins_can_edit_admins": false, "members_can_send_drops": false}'::jsonb::text);
SELECT pg_temp.expect('column mirror', (SELECT members_can_send_drops::text FROM public.communities WHERE id = pg_temp.v('club')), 'false');
SELECT pg_temp.expect('answer', (SELECT (public.community_update_settings(pg_temp.v('club'), '{"disappearing_seconds": 86400}', pg_temp.v('owner')) -> 'settings' ->> 'only_admins_can_send')), 'true');

-- Lock: the secret is kept only as a bcrypt hash; the lock and its kind are kept beside it,
-- never in the settings everyone reads.
SELECT pg_temp.expect('member locks', pg_temp.lock('number', '1234', pg_temp.v('member')), '42501');
SELECT pg_temp.expect('short PIN', pg_temp.lock('number', '12', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('letters in PIN', pg_temp.lock('number', '12ab', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('odd type', pg_temp.lock('emoji', 'abcd', pg_temp.v('owner')), '22023');
SELECT pg_temp.expect('admin locks', pg_temp.lock('number', ' 482915 ', pg_temp.v('admin')), 'ok');
SELECT pg_temp.expect('locked', app_private.lock_state(pg_temp.v('club'))::text, '{"community_lock": true, "community_lock_type": "number"}');
SELECT pg_temp.expect('not in the settings', (pg_temp.settings() ?| ARRAY['community_lock', 'community_lock_type'])::text, 'false');
SELECT pg_temp.expect('other keys kept', pg_temp.settings() ->> 'disappearing_seconds', '86400');
SELECT pg_temp.expect('hashed', (SELECT secret_hash LIKE '$2a$10$%' AND position('482915' IN secret_hash) = 0
                                 FROM app_private.community_lock_secrets WHERE community_id = pg_temp.v('club'))::text, 'true');
SELECT pg_temp.expect('secret matches', app_private.community_lock_matches(pg_temp.v('club'), '482915')::text, 'true');
SELECT pg_temp.expect('wrong secret', app_private.community_lock_matches(pg_temp.v('club'), '482916')::text, 'false');
SELECT pg_temp.expect('nowhere in the row', (SELECT position('482915' IN to_jsonb(c)::text) FROM public.communities c WHERE id = pg_temp.v('club'))::text, '0');
SELECT pg_temp.expect('clients read no hash', pg_temp.as_caller(pg_temp.v('owner'), 'SELECT 1 FROM app_private.community_lock_secrets'), '42501');
-- Members may change the lock once the community lets them edit its settings.
SELECT pg_temp.expect('let members edit', pg_temp.patch(NULL, '{"members_can_edit_settings": true}', pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('member relocks', pg_temp.lock('text', 'open sesame', pg_temp.v('member')), 'ok');
SELECT pg_temp.expect('new secret', app_private.community_lock_matches(pg_temp.v('club'), 'open sesame')::text, 'true');
SELECT pg_temp.expect('member unlocks', pg_temp.as_caller(NULL, format('SELECT public.community_remove_lock(%L, %L)', pg_temp.v('club'), pg_temp.v('member'))), 'ok');
SELECT pg_temp.expect('unlocked', app_private.lock_state(pg_temp.v('club'))::text, '{"community_lock": false}');
SELECT pg_temp.expect('no hash left', (SELECT count(*) FROM app_private.community_lock_secrets WHERE community_id = pg_temp.v('club'))::text, '0');

-- Monetisation: 499 active members cannot turn it on, 500 can; off is always allowed.
INSERT INTO public.communities (id, owner_id, name, slug) VALUES (pg_temp.v('big'), pg_temp.v('owner'), 'Big', pg_temp.v('big'));
INSERT INTO public.profiles (id) SELECT pg_temp.v('big') || '-' || g FROM generate_series(1, 500) AS g;
INSERT INTO public.community_members (community_id, user_id, role, status)
SELECT pg_temp.v('big'), pg_temp.v('big') || '-' || g, 'member', 'active' FROM generate_series(1, 499) AS g;
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('big'), pg_temp.v('big') || '-500', 'member', 'left');
SELECT pg_temp.expect('499 members', pg_temp.monetize(pg_temp.v('big'), true, pg_temp.v('owner')), '23514');
SELECT pg_temp.expect('member switches', pg_temp.monetize(pg_temp.v('big'), false, pg_temp.v('big') || '-1'), '42501');
UPDATE public.community_members SET status = 'active' WHERE user_id = pg_temp.v('big') || '-500';
SELECT pg_temp.expect('500 members', pg_temp.monetize(pg_temp.v('big'), true, pg_temp.v('owner')), 'ok');
DELETE FROM public.community_members WHERE community_id = pg_temp.v('big') AND user_id LIKE '%-4__';
SELECT pg_temp.expect('off below 500', pg_temp.monetize(pg_temp.v('big'), false, pg_temp.v('owner')), 'ok');
SELECT pg_temp.expect('stored off', (SELECT in_community_monetization_enabled::text FROM public.communities WHERE id = pg_temp.v('big')), 'false');

-- Disappearing messages: a message sent under 86400 seconds expires a day later and is not read
-- once expired.
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, created_at)
VALUES (pg_temp.v('club') || '-old', pg_temp.v('club'), pg_temp.v('owner'), 'old', now() - interval '2 days'),
       (pg_temp.v('club') || '-new', pg_temp.v('club'), pg_temp.v('owner'), 'new', now());
SELECT pg_temp.expect('expiry', (SELECT (expires_at - created_at)::text FROM public.community_messages WHERE id = pg_temp.v('club') || '-new'), '1 day');
SELECT pg_temp.expect('expired unread', pg_temp.as_caller(pg_temp.v('owner'), format(
  'DO $d$ BEGIN IF (SELECT string_agg(message_text, %L) FROM public.community_messages WHERE community_id = %L) <> %L '
  'THEN RAISE EXCEPTION USING ERRCODE = ''P0001''; END IF; END $d$', ',', pg_temp.v('club'), 'new')), 'ok');

-- Strict mode: the session decides; a plain update cannot switch monetisation or the lock.
SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.expect('member names the owner', pg_temp.patch(pg_temp.v('member'), '{"approve_new_members": true}', pg_temp.v('owner')), '42501');
SELECT pg_temp.expect('session admin patches', pg_temp.patch(pg_temp.v('admin'), '{"approve_new_members": true}'), 'ok');
SELECT pg_temp.expect('direct monetization', pg_temp.as_caller(pg_temp.v('owner'), format(
  'UPDATE public.communities SET in_community_monetization_enabled = true WHERE id = %L', pg_temp.v('club'))), '42501');
SELECT pg_temp.expect('direct lock', pg_temp.as_caller(pg_temp.v('owner'), format(
  'UPDATE public.communities SET settings = settings || ''{"community_lock": true}'' WHERE id = %L', pg_temp.v('club'))), '42501');
SELECT pg_temp.expect('direct settings', pg_temp.as_caller(pg_temp.v('owner'), format(
  'UPDATE public.communities SET settings = settings || ''{"approve_new_members": false}'' WHERE id = %L', pg_temp.v('club'))), 'ok');

ROLLBACK;
\o
\echo community_controls_test: ok
