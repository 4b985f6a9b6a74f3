-- Payouts: a request lowers the wallet once and is listed; a replay of its key lowers nothing,
-- and the key is its creator's own; amounts, names, keys and accounts are checked; nobody
-- withdraws from another creator's wallet, with or without a session. Run as the database owner
-- against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/withdrawals_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs the procedure as the caller (authenticated with p_sub, anon when null) for p_user with
-- the amount, key, holder name and account; the answer's reason ('ok' when recorded), or the
-- SQLSTATE of a refusal. The whole answer is kept in t.answer.
CREATE FUNCTION pg_temp.withdraw(p_sub text, p_user text, p_amount float8, p_key text,
                                 p_holder text DEFAULT 'Ann Lee', p_account text DEFAULT NULL)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_role text := CASE WHEN p_sub IS NULL THEN 'anon' ELSE 'authenticated' END;
  v_answer jsonb;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', v_role, 'sub', p_sub)::text, true);
  PERFORM set_config('role', v_role, true);
  BEGIN
    v_answer := public.request_withdrawal(
      p_user, p_amount, 0, 0, 'USD', 'USD', 'bank', 'bank', 'Harbor • ****4821', '4821', 'US',
      jsonb_build_object('account_holder_name', p_holder, 'bank_name', 'Harbor'),
      coalesce(p_account, pg_temp.v('acct')), p_key, 'device', 'Unknown Device');
    PERFORM set_config('role', 'none', true);
    PERFORM set_config('t.answer', v_answer::text, true);
    RETURN CASE WHEN (v_answer ->> 'ok')::boolean THEN 'ok' ELSE v_answer ->> 'reason' END;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.balance(p_name text) RETURNS text
LANGUAGE sql AS $$
  SELECT wallet_balance_usd::text FROM public.creator_wallets WHERE creator_id = pg_temp.v(p_name)
$$;

CREATE FUNCTION pg_temp.requests(p_name text) RETURNS text
LANGUAGE sql AS $$
  SELECT count(*)::text FROM public.withdrawal_requests WHERE user_id = pg_temp.v(p_name)
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ann', 'bob', 'cat', 'acct', 'bobacct', 'catacct', 'k1', 'k2', 'k3', 'k4']) AS n;
INSERT INTO public.profiles (id, username)
VALUES (pg_temp.v('ann'), 'ann'), (pg_temp.v('bob'), 'bob'), (pg_temp.v('cat'), 'cat');
INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd)
VALUES (pg_temp.v('ann'), 20), (pg_temp.v('bob'), 50), (pg_temp.v('cat'), 30);
INSERT INTO public.saved_bank_accounts (id, user_id, bank_name, account_number_or_iban, bank_identifier)
VALUES (pg_temp.v('acct'), pg_temp.v('ann'), 'Harbor', '12344821', 'HARB'),
       (pg_temp.v('bobacct'), pg_temp.v('bob'), 'Harbor', '99990000', 'HARB'),
       (pg_temp.v('catacct'), pg_temp.v('cat'), 'Harbor', '55550000', 'HARB');

-- Strict mode: only the session's own ids.
SET LOCAL app.trust_client_ids = 'off';
SELECT pg_temp.expect('recorded', pg_temp.withdraw(pg_temp.v('ann'), pg_temp.v('ann'), 7.5, pg_temp.v('k1')), 'ok');
SELECT pg_temp.expect('lowered once', pg_temp.balance('ann'), '12.5');
SELECT pg_temp.expect('replay', pg_temp.withdraw(pg_temp.v('ann'), pg_temp.v('ann'), 7.5, pg_temp.v('k1')), 'idempotent_replay');
SELECT pg_temp.expect('replay lowers nothing', pg_temp.balance('ann'), '12.5');
SELECT pg_temp.expect('key with another amount', pg_temp.withdraw(pg_temp.v('ann'), pg_temp.v('ann'), 2, pg_temp.v('k1')), 'idempotency_key_reused');
SELECT pg_temp.expect('one request listed', pg_temp.requests('ann'), '1');

-- A key is its creator's own: cat sending ann's key gets a withdrawal of her own, and then her
-- replay, never ann's request or a hint that ann's key exists.
SELECT pg_temp.expect('ann''s key for cat', pg_temp.withdraw(pg_temp.v('cat'), pg_temp.v('cat'), 7.5, pg_temp.v('k1'), 'Cat Ray', pg_temp.v('catacct')), 'ok');
SELECT pg_temp.expect('cat''s replay of it', pg_temp.withdraw(pg_temp.v('cat'), pg_temp.v('cat'), 7.5, pg_temp.v('k1'), 'Cat Ray', pg_temp.v('catacct')), 'idempotent_replay');
SELECT pg_temp.expect('the replay names cat''s request', current_setting('t.answer')::jsonb ->> 'withdrawal_id',
  (SELECT id FROM public.withdrawal_requests WHERE user_id = pg_temp.v('cat')));
SELECT pg_temp.expect('cat paid once', pg_temp.balance('cat') || ',' || pg_temp.requests('cat'), '22.5,1');
SELECT pg_temp.expect('ann untouched', pg_temp.balance('ann') || ',' || pg_temp.requests('ann'), '12.5,1');

-- Refusals: the wallet and the list stay as they are.
SELECT pg_temp.expect(c[1], pg_temp.withdraw(pg_temp.v('ann'), pg_temp.v('ann'), c[2]::float8, pg_temp.v('k2'), c[3], nullif(c[4], '')), c[5])
FROM (VALUES
  (ARRAY['zero amount', '0', 'Ann Lee', '', 'invalid_amount']),
  (ARRAY['negative amount', '-5', 'Ann Lee', '', 'invalid_amount']),
  (ARRAY['NaN amount', 'NaN', 'Ann Lee', '', 'invalid_amount']),
  (ARRAY['over the balance', '12.51', 'Ann Lee', '', 'insufficient_balance']),
  (ARRAY['blank holder', '1', '   ', '', 'invalid_destination']),
  (ARRAY['another creator''s account', '1', 'Ann Lee', current_setting('t.bobacct'), 'invalid_withdrawal_account'])
) AS t(c);
SELECT pg_temp.expect('blank key', pg_temp.withdraw(pg_temp.v('ann'), pg_temp.v('ann'), 1, '  '), 'invalid_idempotency_key');
SELECT pg_temp.expect('refusals lower nothing', pg_temp.balance('ann'), '12.5');

-- Another account cannot withdraw from my wallet: not with its session, not without one.
SELECT pg_temp.expect('bob for ann', pg_temp.withdraw(pg_temp.v('bob'), pg_temp.v('ann'), 1, pg_temp.v('k3')), '42501');
SELECT pg_temp.expect('anon for ann, strict', pg_temp.withdraw(NULL, pg_temp.v('ann'), 1, pg_temp.v('k3')), '42501');

-- Trust mode too: payouts need the owner's session.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.expect('bob session for ann, trust', pg_temp.withdraw(pg_temp.v('bob'), pg_temp.v('ann'), 1, pg_temp.v('k3')), '42501');
SELECT pg_temp.expect('anon for ann, trust', pg_temp.withdraw(NULL, pg_temp.v('ann'), 2.5, pg_temp.v('k4')), '42501');
SELECT pg_temp.expect('ann after both', pg_temp.balance('ann'), '12.5');
SELECT pg_temp.expect('bob untouched', pg_temp.balance('bob'), '50');

-- Clients read their own requests and write neither wallets nor requests.
SELECT set_config('request.jwt.claims', json_build_object('role', 'authenticated', 'sub', pg_temp.v('bob'))::text, true);
SET LOCAL app.trust_client_ids = 'off';
SET LOCAL ROLE authenticated;
SELECT pg_temp.expect('bob sees none of ann''s', (SELECT count(*)::text FROM public.withdrawal_requests WHERE user_id = pg_temp.v('ann')), '0');
DO $$
BEGIN
  UPDATE public.creator_wallets SET wallet_balance_usd = 1000;
  RAISE EXCEPTION 'a client wrote a wallet';
EXCEPTION WHEN insufficient_privilege THEN NULL;
END
$$;
RESET ROLE;

-- The identity grant sets the verified flags the client only reads.
SELECT app_private.grant_identity_verified(pg_temp.v('ann'));
SELECT pg_temp.expect('verified', (SELECT is_verified::text FROM public.profiles WHERE id = pg_temp.v('ann')), 'true');
SELECT pg_temp.expect('badge', (SELECT verified_badge::text || ',' || is_active::text FROM public.creator_partner_programs WHERE creator_id = pg_temp.v('ann')), 'true,true');

ROLLBACK;
