-- Money, identity and private rows need their owner's session, in both modes; a caller with a
-- session acts only for its own ids; verification, badge and monetisation flags are the
-- backend's. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/owner_sessions_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Acts as the caller (a session user id, or anon when null), in trust mode 'on' or 'off' when
-- p_mode is given.
CREATE FUNCTION pg_temp.become(p_caller text, p_mode text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_mode IS NOT NULL THEN
    PERFORM set_config('app.trust_client_ids', p_mode, true);
  END IF;
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_caller IS NULL THEN '{"role": "anon"}'
                          ELSE json_build_object('role', 'authenticated', 'sub', p_caller)::text
                     END, true);
  PERFORM set_config('role', CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END,
                     true);
END
$$;

-- Runs p_statement as the caller: 'ok' or the SQLSTATE.
CREATE FUNCTION pg_temp.as_caller(p_caller text, p_statement text, p_mode text DEFAULT NULL)
RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_temp.become(p_caller, p_mode);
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

-- The first column of p_query's first row as the caller.
CREATE FUNCTION pg_temp.value_as(p_caller text, p_query text, p_mode text DEFAULT NULL)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v text;
BEGIN
  PERFORM pg_temp.become(p_caller, p_mode);
  EXECUTE p_query INTO v;
  PERFORM set_config('role', 'none', true);
  RETURN v;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.balance() RETURNS text
LANGUAGE sql AS $$
  SELECT wallet_balance_usd::text FROM public.creator_wallets WHERE creator_id = pg_temp.v('ann')
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ann', 'mal', 'own', 'adm', 'club', 'req', 'acct', 'drop', 'msg']) AS n;
INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['ann', 'mal', 'own', 'adm']) AS n;
INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd) VALUES (pg_temp.v('ann'), 20);
INSERT INTO public.creator_zap_scores (creator_id, current_zap_score) VALUES (pg_temp.v('ann'), 60);
INSERT INTO public.creator_daily_earnings (creator_id, date, earning)
VALUES (pg_temp.v('ann'), current_date, 3);
INSERT INTO public.saved_bank_accounts (id, user_id, bank_name, account_number_or_iban, bank_identifier)
VALUES (pg_temp.v('acct'), pg_temp.v('ann'), 'Harbor', 'GB00ANN', 'HARB');
INSERT INTO public.withdrawal_requests (user_id, amount, idempotency_key)
VALUES (pg_temp.v('ann'), 1, pg_temp.v('ann'));
INSERT INTO public.creator_connect (creator_id, request_type, message)
VALUES (pg_temp.v('ann'), 'priority_support', 'help');
INSERT INTO public.creator_partner_programs (creator_id, is_active) VALUES (pg_temp.v('ann'), true);
INSERT INTO public.communities (id, owner_id, name, is_public)
VALUES (pg_temp.v('club'), pg_temp.v('own'), 'Club', false);
-- The admin's role as some clients store it: the rules read it as the review procedure does.
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('club'), pg_temp.v('own'), 'owner', 'active'),
       (pg_temp.v('club'), pg_temp.v('adm'), 'Admin ', 'active');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('msg'), pg_temp.v('club'), pg_temp.v('own'), 'hello');
INSERT INTO public.saved_community_resources (user_id, community_id, message_id)
VALUES (pg_temp.v('ann'), pg_temp.v('club'), pg_temp.v('msg'));
INSERT INTO public.community_join_requests (id, community_id, user_id)
VALUES (pg_temp.v('req'), pg_temp.v('club'), pg_temp.v('ann'));
INSERT INTO public.moments (id, user_id) VALUES (pg_temp.v('drop'), pg_temp.v('own'));

-- Private rows: read by their owner's session only, in both modes. Join requests also by the
-- community's admins, with a session.
SELECT pg_temp.expect(format('%s as %s, trust=%s', c.tab, c.who, m.mode),
                      pg_temp.value_as(CASE c.who WHEN 'anon' THEN NULL ELSE pg_temp.v(c.who) END,
                                       format('SELECT count(*)::text FROM public.%I WHERE %I = %L',
                                              c.tab, c.col, pg_temp.v('ann')), m.mode),
                      c.want)
FROM (VALUES ('on'), ('off')) AS m(mode)
CROSS JOIN (VALUES
  ('saved_bank_accounts', 'user_id', 'anon', '0'), ('saved_bank_accounts', 'user_id', 'mal', '0'),
  ('saved_bank_accounts', 'user_id', 'ann', '1'),
  ('withdrawal_requests', 'user_id', 'anon', '0'), ('withdrawal_requests', 'user_id', 'ann', '1'),
  ('creator_wallets', 'creator_id', 'anon', '0'), ('creator_wallets', 'creator_id', 'mal', '0'),
  ('creator_wallets', 'creator_id', 'ann', '1'),
  ('creator_daily_earnings', 'creator_id', 'anon', '0'),
  ('creator_daily_earnings', 'creator_id', 'ann', '1'),
  ('creator_zap_scores', 'creator_id', 'anon', '0'), ('creator_zap_scores', 'creator_id', 'ann', '1'),
  ('creator_connect', 'creator_id', 'anon', '0'), ('creator_connect', 'creator_id', 'mal', '0'),
  ('creator_connect', 'creator_id', 'ann', '1'),
  ('saved_community_resources', 'user_id', 'anon', '0'),
  ('saved_community_resources', 'user_id', 'ann', '1'),
  ('community_join_requests', 'user_id', 'anon', '0'),
  ('community_join_requests', 'user_id', 'mal', '0'),
  ('community_join_requests', 'user_id', 'ann', '1'),
  ('community_join_requests', 'user_id', 'adm', '1')
) AS c(tab, col, who, want);

-- Payouts: nobody but the owner's session saves an account or withdraws; the balance stays.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.expect(c.what, pg_temp.as_caller(c.who, c.stmt), '42501')
FROM (VALUES
  ('anon saves an account for ann', NULL,
   format('INSERT INTO public.saved_bank_accounts (user_id, bank_name, account_number_or_iban) VALUES (%L, %L, %L)',
          pg_temp.v('ann'), 'X', 'GB00ATTACKER')),
  ('mal saves an account for ann', pg_temp.v('mal'),
   format('INSERT INTO public.saved_bank_accounts (user_id, bank_name, account_number_or_iban) VALUES (%L, %L, %L)',
          pg_temp.v('ann'), 'X', 'GB00ATTACKER')),
  ('anon withdraws for ann', NULL,
   format($q$SELECT public.request_withdrawal(%L, 5, 0, 0, 'USD', 'USD', 'bank', 'bank', 's', '4821', 'US',
            '{"account_holder_name": "M", "bank_name": "X"}', %L, %L, 'd', 'u')$q$,
          pg_temp.v('ann'), pg_temp.v('acct'), gen_random_uuid())),
  ('mal withdraws for ann', pg_temp.v('mal'),
   format($q$SELECT public.request_withdrawal(%L, 5, 0, 0, 'USD', 'USD', 'bank', 'bank', 's', '4821', 'US',
            '{"account_holder_name": "M", "bank_name": "X"}', %L, %L, 'd', 'u')$q$,
          pg_temp.v('ann'), pg_temp.v('acct'), gen_random_uuid()))
) AS c(what, who, stmt);
SELECT pg_temp.expect('ann''s balance unchanged', pg_temp.balance(), '20');
SELECT pg_temp.expect('no account added for ann',
  (SELECT count(*)::text FROM public.saved_bank_accounts WHERE user_id = pg_temp.v('ann')), '1');

-- Flags only the backend sets: refused to the owner's own session and to anon, in both modes.
SELECT pg_temp.expect(format('%s as %s, trust=%s', c.what, coalesce(c.who, 'anon'), m.mode),
                      pg_temp.as_caller(CASE WHEN c.who IS NULL THEN NULL ELSE pg_temp.v(c.who) END,
                                        format(c.stmt, pg_temp.v('ann')), m.mode),
                      '42501')
FROM (VALUES ('on'), ('off')) AS m(mode)
CROSS JOIN (VALUES
  ('verifies the profile', 'ann', 'UPDATE public.profiles SET is_verified = true WHERE id = %L'),
  ('sets the badge', 'ann',
   'UPDATE public.creator_partner_programs SET verified_badge = true WHERE creator_id = %L'),
  ('unlocks monetisation', 'ann',
   'UPDATE public.creator_partner_programs SET monetization_unlocked = true WHERE creator_id = %L'),
  ('upserts the badge', 'ann',
   'INSERT INTO public.creator_partner_programs (creator_id, verified_badge) VALUES (%L, true) ON CONFLICT (creator_id) DO UPDATE SET verified_badge = true'),
  ('anon verifies the profile', NULL, 'UPDATE public.profiles SET is_verified = true WHERE id = %L')
) AS c(what, who, stmt)
WHERE m.mode = 'on' OR c.who IS NOT NULL;
SELECT pg_temp.expect('still unverified',
  (SELECT is_verified::text FROM public.profiles WHERE id = pg_temp.v('ann')), 'false');

-- A community's verification mark is the backend's too: refused to its owner's session, to anon,
-- and to an owner creating a community, in both modes.
SELECT pg_temp.expect(format('%s as %s, trust=%s', c.what, coalesce(c.who, 'anon'), m.mode),
                      pg_temp.as_caller(CASE WHEN c.who IS NULL THEN NULL ELSE pg_temp.v(c.who) END,
                                        format(c.stmt, pg_temp.v('club'), pg_temp.v('own')),
                                        m.mode),
                      '42501')
FROM (VALUES ('on'), ('off')) AS m(mode)
CROSS JOIN (VALUES
  ('verifies the community', 'own', 'UPDATE public.communities SET is_verified = true WHERE id = %L'),
  ('creates a verified community', 'own',
   'INSERT INTO public.communities (id, owner_id, name, is_verified) VALUES (gen_random_uuid()::text || %L, %L, ''Fake'', true)'),
  ('anon verifies the community', NULL,
   'UPDATE public.communities SET is_verified = true WHERE id = %L')
) AS c(what, who, stmt)
WHERE m.mode = 'on' OR c.who IS NOT NULL;
SELECT pg_temp.expect('community still unverified',
  (SELECT is_verified::text FROM public.communities WHERE id = pg_temp.v('club')), 'false');

-- With a session every procedure acts for the session's ids, not for an id it names (mal names
-- the community's owner); state stays as it was.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.expect(c.what, pg_temp.as_caller(pg_temp.v('mal'), format(c.stmt, pg_temp.v('club'), pg_temp.v('own'))), '42501')
FROM (VALUES
  ('update profile', 'SELECT public.community_update_profile(%L, ''Taken'', NULL, NULL, %L)'),
  ('update settings', 'SELECT public.community_update_settings(%L, ''{"only_admins_can_send": true}'', %L)'),
  ('set lock', 'SELECT public.community_set_lock(%L, ''number'', ''1234'', %L)'),
  ('remove lock', 'SELECT public.community_remove_lock(%L, %L)'),
  ('set monetization', 'SELECT public.community_set_monetization(%L, false, %L)'),
  ('set favorite', 'SELECT public.community_set_favorite(%L, true, %L)'),
  ('mute', 'SELECT public.community_set_my_notification_level(%L, true, %L)'),
  ('clear chat', 'SELECT public.community_clear_chat_for_me(%L, %L)'),
  ('review join request', format('SELECT public.community_review_join_request(%L, ''approved'', NULL, %%2$L) WHERE %%1$L IS NOT NULL', pg_temp.v('req'))),
  ('profile music', 'SELECT public.set_profile_music(%2$L, ''1'', ''t'', ''a'', '''', '''') WHERE %1$L IS NOT NULL')
) AS c(what, stmt);
SELECT pg_temp.expect('name kept', (SELECT name FROM public.communities WHERE id = pg_temp.v('club')), 'Club');
SELECT pg_temp.expect('owner''s favourite kept',
  (SELECT is_favorite::text FROM public.community_members WHERE community_id = pg_temp.v('club') AND user_id = pg_temp.v('own')), 'false');
SELECT pg_temp.expect('owner''s chat not cleared',
  (SELECT coalesce(deleted_for_user_ids::text, '') FROM public.community_messages WHERE id = pg_temp.v('msg')), '[]');
SELECT pg_temp.expect('request still pending',
  (SELECT status FROM public.community_join_requests WHERE id = pg_temp.v('req')), 'pending');
SELECT pg_temp.expect('owner''s drop not withdrawn by mal',
  pg_temp.value_as(pg_temp.v('mal'), format('SELECT public.withdraw_unpublished_drop(ARRAY[%L])::text', pg_temp.v('drop'))), '0');

-- A follower does not accept its own follow request.
INSERT INTO public.followers (follower_id, following_id, status)
VALUES (pg_temp.v('mal'), pg_temp.v('ann'), 'pending');
SELECT pg_temp.as_caller(pg_temp.v('mal'), format(
  'UPDATE public.followers SET status = ''accepted'' WHERE follower_id = %L', pg_temp.v('mal')));
SELECT pg_temp.expect('follow still pending',
  (SELECT status FROM public.followers WHERE follower_id = pg_temp.v('mal')), 'pending');

-- The reviewer recorded is the session's admin, not the owner it names.
SELECT pg_temp.expect('admin reviews', pg_temp.as_caller(pg_temp.v('adm'), format(
  'SELECT public.community_review_join_request(%L, ''approved'', NULL, %L)', pg_temp.v('req'), pg_temp.v('own'))), 'ok');
SELECT pg_temp.expect('reviewer is the admin',
  (SELECT reviewed_by FROM public.community_join_requests WHERE id = pg_temp.v('req')), pg_temp.v('adm'));

ROLLBACK;
