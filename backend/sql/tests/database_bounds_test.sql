-- Values the database bounds whoever writes them: disappearing times, payout amounts, fees and
-- currencies, thought times, who may post in a community, and options of creator-less polls.
-- Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/database_bounds_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_statement as the caller (a session user id, or anon when null) in trust mode p_mode:
-- 'ok', a refusal's reason from a jsonb answer, or the SQLSTATE.
CREATE FUNCTION pg_temp.as_caller(p_caller text, p_statement text, p_mode text DEFAULT 'on')
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_answer jsonb;
BEGIN
  PERFORM set_config('app.trust_client_ids', p_mode, true);
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_caller IS NULL THEN '{"role": "anon"}'
                          ELSE json_build_object('role', 'authenticated', 'sub', p_caller)::text
                     END, true);
  PERFORM set_config('role', CASE WHEN p_caller IS NULL THEN 'anon' ELSE 'authenticated' END,
                     true);
  BEGIN
    IF p_statement ILIKE 'SELECT%' THEN
      EXECUTE p_statement INTO v_answer;
    ELSE
      EXECUTE p_statement;
    END IF;
    PERFORM set_config('role', 'none', true);
    RETURN CASE WHEN jsonb_typeof(v_answer) = 'object' AND v_answer ? 'ok'
                     AND NOT (v_answer ->> 'ok')::boolean
                THEN v_answer ->> 'reason' ELSE 'ok' END;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.withdrawal(p_amount text, p_fee integer, p_tax integer,
                                   p_currency text, p_summary text DEFAULT 's') RETURNS text
LANGUAGE sql AS $$
  SELECT format($q$SELECT to_jsonb(public.request_withdrawal(%L, %s, %s, %s, %L, 'USD', 'bank',
                  'bank', %L, '4821', 'US', '{"account_holder_name": "A", "bank_name": "H"}',
                  %L, %L, 'd', 'u'))$q$,
                pg_temp.v('ann'), p_amount, p_fee, p_tax, p_currency, p_summary,
                pg_temp.v('acct'), gen_random_uuid())
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ann', 'own', 'mem', 'mute', 'gone', 'out', 'club', 'open', 'acct', 'poll']) AS n;
INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['ann', 'own', 'mem', 'mute', 'gone', 'out']) AS n;
INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd) VALUES (pg_temp.v('ann'), 20);
INSERT INTO public.saved_bank_accounts (id, user_id, bank_name, account_number_or_iban, bank_identifier)
VALUES (pg_temp.v('acct'), pg_temp.v('ann'), 'H', 'GB00ANN', 'HARB');
INSERT INTO public.communities (id, owner_id, name, is_public)
VALUES (pg_temp.v('club'), pg_temp.v('own'), 'Club', false),
       (pg_temp.v('open'), pg_temp.v('own'), 'Open', true);
INSERT INTO public.community_members (community_id, user_id, role, status, muted)
VALUES (pg_temp.v('club'), pg_temp.v('own'), 'owner', 'active', false),
       (pg_temp.v('club'), pg_temp.v('mem'), 'member', 'active', false),
       (pg_temp.v('club'), pg_temp.v('mute'), 'member', 'active', true),
       (pg_temp.v('open'), pg_temp.v('mem'), 'member', 'active', false),
       (pg_temp.v('open'), pg_temp.v('gone'), 'member', 'left', false);

-- Disappearing messages: only off, a day, a week or 30 days, through the procedure or a write.
SELECT pg_temp.expect(format('disappearing %s', c.value),
                      pg_temp.as_caller(pg_temp.v('own'), format(
                        'SELECT to_jsonb(public.community_update_settings(%L, %L::jsonb, %L))',
                        pg_temp.v('club'), format('{"disappearing_seconds": %s}', c.value),
                        pg_temp.v('own'))),
                      c.want)
FROM (VALUES ('1e13', '22023'), ('1e-9', '22023'), ('3600', '22023'), ('-1', '22023'),
             ('"86400"', '22023'), ('0', 'ok'), ('86400', 'ok'), ('604800', 'ok'),
             ('2592000', 'ok')) AS c(value, want);
SELECT pg_temp.expect('direct write of 1e13', pg_temp.as_caller(NULL, format(
  'UPDATE public.communities SET settings = settings || ''{"disappearing_seconds": 1e13}'' WHERE id = %L',
  pg_temp.v('club'))), '22023');
-- A bad value stored before the check does not break sending.
ALTER TABLE public.communities DISABLE TRIGGER check_disappearing_seconds;
UPDATE public.communities SET settings = '{"disappearing_seconds": 1e13}' WHERE id = pg_temp.v('club');
ALTER TABLE public.communities ENABLE TRIGGER check_disappearing_seconds;
INSERT INTO public.community_messages (community_id, sender_id, message_text)
VALUES (pg_temp.v('club'), pg_temp.v('own'), 'still sent');
SELECT pg_temp.expect('bad stored value ignored',
  (SELECT (expires_at IS NULL)::text FROM public.community_messages
   WHERE community_id = pg_temp.v('club') AND message_text = 'still sent'), 'true');
UPDATE public.communities SET settings = '{}' WHERE id = pg_temp.v('club');

-- Payouts: amounts in whole cents from 0.01 to the balance, no negative fee or tax, listed
-- currencies, bounded texts. Refusals leave the wallet as it was.
SELECT pg_temp.expect(format('withdraw %s/%s/%s/%s', c.amount, c.fee, c.tax, c.currency),
                      pg_temp.as_caller(pg_temp.v('ann'), pg_temp.withdrawal(c.amount, c.fee, c.tax, c.currency, c.summary)),
                      c.want)
FROM (VALUES
  ('1e-300', 0, 0, 'USD', 's', 'invalid_amount'),
  ('0.001', 0, 0, 'USD', 's', 'invalid_amount'),
  ('0.005', 0, 0, 'USD', 's', 'invalid_amount'),
  ('1.234', 0, 0, 'USD', 's', 'invalid_amount'),
  ('20.01', 0, 0, 'USD', 's', 'insufficient_balance'),
  ('5', -1000000, 0, 'USD', 's', '22023'),
  ('5', 0, -2147483648, 'USD', 's', '22023'),
  ('5', 0, 0, 'BTC', 's', '22023'),
  ('5', 0, 0, 'USD', repeat('x', 1000000), '22023')
) AS c(amount, fee, tax, currency, summary, want);
SELECT pg_temp.expect('refusals lower nothing',
  (SELECT wallet_balance_usd::text FROM public.creator_wallets WHERE creator_id = pg_temp.v('ann')), '20');
SELECT pg_temp.expect('a cent', pg_temp.as_caller(pg_temp.v('ann'), pg_temp.withdrawal('0.01', 0, 0, 'USD')), 'ok');
SELECT pg_temp.expect('two decimals', pg_temp.as_caller(pg_temp.v('ann'), pg_temp.withdrawal('12.34', 0, 0, 'EUR')), 'ok');
SELECT pg_temp.expect('balance after both',
  (SELECT wallet_balance_usd::text FROM public.creator_wallets WHERE creator_id = pg_temp.v('ann')), '7.65');

-- Thoughts: made now, gone within 24 hours, whatever the client sends.
SELECT pg_temp.expect('note with forged times', pg_temp.as_caller(pg_temp.v('ann'), format(
  'INSERT INTO public.notes (user_id, content, created_at, expires_at) VALUES (%L, ''hi'', ''2100-01-01T00:00:00Z'', ''2100-01-02T00:00:00Z'')',
  pg_temp.v('ann'))), 'ok');
SELECT pg_temp.expect('note times are the backend''s',
  (SELECT (created_at = now() AND expires_at = now() + interval '24 hours')::text
   FROM public.notes WHERE user_id = pg_temp.v('ann')), 'true');

-- Posting, in both modes: muted members, members while only admins send, members who left and
-- people without a membership post nothing; the owner and active members do.
UPDATE public.communities SET settings = '{"only_admins_can_send": true}' WHERE id = pg_temp.v('open');
SELECT pg_temp.expect(format('%s posts in %s, trust=%s', c.who, c.place, m.mode),
                      pg_temp.as_caller(CASE WHEN m.mode = 'on' THEN NULL ELSE pg_temp.v(c.who) END,
                                        format('INSERT INTO public.community_messages (community_id, sender_id, message_text) VALUES (%L, %L, ''x'')',
                                               pg_temp.v(c.place), pg_temp.v(c.who)), m.mode),
                      c.want)
FROM (VALUES ('on'), ('off')) AS m(mode)
CROSS JOIN (VALUES
  ('own', 'club', 'ok'), ('mem', 'club', 'ok'), ('mute', 'club', '42501'),
  ('out', 'club', '42501'), ('own', 'open', 'ok'), ('mem', 'open', '42501'),
  ('gone', 'open', '42501'), ('out', 'open', '42501')
) AS c(who, place, want);

-- A removed member no longer reads the private community, with a session in either mode.
CREATE FUNCTION pg_temp.messages_seen(p_caller text, p_mode text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v text;
BEGIN
  PERFORM set_config('app.trust_client_ids', p_mode, true);
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', 'authenticated', 'sub', p_caller)::text, true);
  SET LOCAL ROLE authenticated;
  SELECT count(*)::text INTO v FROM public.community_messages
   WHERE community_id = pg_temp.v('club');
  RESET ROLE;
  RETURN v;
END
$$;
SELECT pg_temp.expect('member reads', (pg_temp.messages_seen(pg_temp.v('mem'), 'on') <> '0')::text, 'true');
DELETE FROM public.community_members WHERE community_id = pg_temp.v('club') AND user_id = pg_temp.v('mem');
SELECT pg_temp.expect(format('removed member reads, trust=%s', m.mode),
                      pg_temp.messages_seen(pg_temp.v('mem'), m.mode), '0')
FROM (VALUES ('on'), ('off')) AS m(mode);

-- Options of a poll with no creator are added only by session-less callers in trust mode.
INSERT INTO public.community_polls (id, community_id, question) VALUES (pg_temp.v('poll'), pg_temp.v('open'), 'Q?');
SELECT pg_temp.expect(format('option as %s, trust=%s', coalesce(c.who, 'anon'), c.mode),
                      pg_temp.as_caller(c.who, format(
                        'INSERT INTO public.community_poll_options (poll_id, option_text) VALUES (%L, ''yes'')',
                        pg_temp.v('poll')), c.mode),
                      c.want)
FROM (VALUES (pg_temp.v('mem'), 'off', '42501'), (pg_temp.v('mem'), 'on', '42501'),
             (NULL, 'off', '42501'), (NULL, 'on', 'ok')) AS c(who, mode, want);

ROLLBACK;
