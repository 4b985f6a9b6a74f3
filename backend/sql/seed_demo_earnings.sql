-- Demo earnings: two weeks of settlement runs and two past payout requests for ava, and a
-- creator (dev) with a wallet who has not verified the identity yet.

SET client_min_messages = warning;

INSERT INTO public.creator_daily_earnings (id, creator_id, date, earning, total_zaps)
SELECT 'b5100000-0000-4000-8000-' || lpad(n::text, 12, '0'),
       'd0000000-0000-4000-8000-000000000001', current_date - n,
       round((1.2 + (n * 37 % 11) * 0.45)::numeric, 4), 10 + (n * 13 % 29)
FROM generate_series(3, 16) AS n
ON CONFLICT DO NOTHING;

INSERT INTO public.withdrawal_requests (id, user_id, amount, amount_requested, currency_requested,
                                        currency_settlement, method, payout_channel, status,
                                        message, destination_summary, destination_last4,
                                        idempotency_key, created_at)
VALUES
  ('b5200000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001', 25, 25,
   'USD', 'USD', 'bank', 'bank', 'paid', 'Sent on the 3rd. Thanks for creating!',
   'Harbor Bank • ****4821', '4821', 'b5200000-demo-key-1', now() - interval '20 days'),
  ('b5200000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001', 12.5, 12.5,
   'USD', 'USD', 'bank', 'bank', 'under_review', NULL,
   'Harbor Bank • ****4821', '4821', 'b5200000-demo-key-2', now() - interval '4 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, lifetime_earnings, last_settlement)
VALUES ('d0000000-0000-4000-8000-000000000004', 9.80, 9.80, now() - interval '2 days')
ON CONFLICT (creator_id) DO NOTHING;

INSERT INTO public.creator_zap_scores (creator_id, current_zap_score, lifetime_zap_score, updated_at)
VALUES ('d0000000-0000-4000-8000-000000000004', 12, 64, now() - interval '2 days')
ON CONFLICT (creator_id) DO NOTHING;

-- ava's e-mail sign-in: her profile is the one this auth user's e-mail code signs into (its id is
-- the user's), so an ava approved through the mobile app gets a session with the code sent to
-- ava@korvantis.test (scripts/localbackend otp DIR ava@korvantis.test).
INSERT INTO auth.users (id, email, email_confirmed_at)
VALUES ('d0000000-0000-4000-8000-000000000001', 'ava@korvantis.test', now())
ON CONFLICT DO NOTHING;
