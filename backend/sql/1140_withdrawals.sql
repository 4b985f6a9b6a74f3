-- Payouts: request_withdrawal records a creator's payout request and lowers the wallet once, in
-- one transaction, keyed by the client's idempotency key.
--
-- The wallet is the backend's: the client only reads creator_wallets and withdrawal_requests.
-- The procedure acts for the session's own ids when there is a session (whatever the trust
-- setting); without a session it acts for the named id only where app_private.acts_as() accepts
-- it (trust mode: the mobile-authorised accounts; strict mode: nobody).
-- Refusals the client tells apart come back as {ok: false, reason}; a caller who may not act for
-- the id gets 42501, so that nothing about another creator's wallet is answered.

SET client_min_messages = warning;

-- Whether the caller may act for p_user_id in payouts.
CREATE OR REPLACE FUNCTION app_private.pays_out_as(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce(btrim(p_user_id), '') <> ''
     AND CASE WHEN auth.uid() IS NOT NULL
              THEN btrim(p_user_id) IN (SELECT app_private.caller_ids())
              ELSE app_private.acts_as(btrim(p_user_id)) END
$$;

REVOKE ALL ON FUNCTION app_private.pays_out_as(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.request_withdrawal(
  p_user_id text, p_amount_usd double precision, p_fee_amount integer, p_tax_amount integer,
  p_currency_requested text, p_currency_settlement text, p_method text, p_payout_channel text,
  p_destination_summary text, p_destination_last4 text, p_destination_country text,
  p_destination_meta jsonb, p_withdrawal_account_id text, p_idempotency_key text,
  p_requester_device_id text, p_requester_user_agent text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_user text := btrim(coalesce(p_user_id, ''));
  v_key text := btrim(coalesce(p_idempotency_key, ''));
  v_amount numeric;
  v_balance numeric;
  v_existing public.withdrawal_requests;
  v_id text;
BEGIN
  IF NOT app_private.pays_out_as(v_user) THEN
    RAISE EXCEPTION 'not allowed to request a withdrawal for this creator'
      USING ERRCODE = '42501';
  END IF;
  IF v_key = '' OR length(v_key) > 200 THEN
    RETURN jsonb_build_object('ok', false, 'reason', 'invalid_idempotency_key');
  END IF;

  -- The wallet row is locked first, so that two requests of one creator run one after the
  -- other and the second sees the first's key and balance.
  SELECT w.wallet_balance_usd INTO v_balance
  FROM public.creator_wallets w WHERE w.creator_id = v_user FOR UPDATE;

  SELECT * INTO v_existing FROM public.withdrawal_requests r WHERE r.idempotency_key = v_key;
  IF FOUND THEN
    IF v_existing.user_id = v_user
       AND v_existing.amount_requested = p_amount_usd::numeric
       AND v_existing.withdrawal_account_id IS NOT DISTINCT FROM p_withdrawal_account_id THEN
      RETURN jsonb_build_object('ok', false, 'reason', 'idempotent_replay',
                                'withdrawal_id', v_existing.id);
    END IF;
    -- A key sent again with another amount or destination is a client fault, never a payout.
    RETURN jsonb_build_object('ok', false, 'reason', 'idempotency_key_reused');
  END IF;

  IF p_amount_usd IS NULL OR p_amount_usd IN ('NaN', 'Infinity') OR p_amount_usd <= 0 THEN
    RETURN jsonb_build_object('ok', false, 'reason', 'invalid_amount');
  END IF;
  v_amount := p_amount_usd::numeric;
  IF btrim(coalesce(p_destination_meta ->> 'account_holder_name', '')) = ''
     OR btrim(coalesce(p_destination_meta ->> 'bank_name', '')) = '' THEN
    RETURN jsonb_build_object('ok', false, 'reason', 'invalid_destination');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.saved_bank_accounts a
                 WHERE a.id = p_withdrawal_account_id AND a.user_id = v_user) THEN
    RETURN jsonb_build_object('ok', false, 'reason', 'invalid_withdrawal_account');
  END IF;
  IF v_balance IS NULL OR v_balance < v_amount THEN
    RETURN jsonb_build_object('ok', false, 'reason', 'insufficient_balance',
                              'current_balance', coalesce(v_balance, 0));
  END IF;

  UPDATE public.creator_wallets SET wallet_balance_usd = wallet_balance_usd - v_amount
  WHERE creator_id = v_user;
  INSERT INTO public.withdrawal_requests (
    user_id, amount, amount_requested, currency_requested, currency_settlement, fee_amount,
    tax_amount, method, payout_channel, status, destination_summary, destination_last4,
    destination_country, destination_meta, withdrawal_account_id, idempotency_key,
    requester_device_id, requester_user_agent)
  VALUES (v_user, v_amount, v_amount, coalesce(p_currency_requested, 'USD'),
          coalesce(p_currency_settlement, 'USD'), coalesce(p_fee_amount, 0),
          coalesce(p_tax_amount, 0), p_method, p_payout_channel, 'pending',
          p_destination_summary, p_destination_last4, p_destination_country, p_destination_meta,
          p_withdrawal_account_id, v_key, p_requester_device_id, p_requester_user_agent)
  RETURNING id INTO v_id;
  RETURN jsonb_build_object('ok', true, 'withdrawal_id', v_id,
                            'current_balance', v_balance - v_amount);
END
$$;

REVOKE ALL ON FUNCTION public.request_withdrawal(text, double precision, integer, integer, text,
  text, text, text, text, text, text, jsonb, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.request_withdrawal(text, double precision, integer, integer,
  text, text, text, text, text, text, text, jsonb, text, text, text, text)
  TO anon, authenticated, service_role;

-- Identity verification is granted by the backend alone, when the identity service reports a
-- verified result (the local identity stand-in calls this as the database owner).
CREATE OR REPLACE FUNCTION app_private.grant_identity_verified(p_creator_id text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.profiles SET is_verified = true WHERE id = p_creator_id;
  INSERT INTO public.creator_partner_programs (creator_id, is_active, monetization_unlocked,
                                               verified_badge, updated_at)
  VALUES (p_creator_id, true, app_private.monetization_earned(p_creator_id), true, now())
  ON CONFLICT (creator_id) DO UPDATE
    SET verified_badge = true, is_active = true, updated_at = now(),
        monetization_unlocked = creator_partner_programs.monetization_unlocked
                                OR app_private.monetization_earned(p_creator_id);
END
$$;

REVOKE ALL ON FUNCTION app_private.grant_identity_verified(text) FROM PUBLIC, anon, authenticated;

-- The identity stand-in's own records: one verification per creator.
CREATE SCHEMA IF NOT EXISTS kyc_standin;
REVOKE ALL ON SCHEMA kyc_standin FROM PUBLIC;
CREATE TABLE IF NOT EXISTS kyc_standin.verifications (
  creator_id text PRIMARY KEY,
  status text NOT NULL DEFAULT 'NOT_STARTED',
  session_token text UNIQUE,
  country_code text,
  currency_code text,
  is_adult boolean,
  failure_reason text,
  -- Tests make the stand-in refuse a creator's next check with 'refuse'.
  planned_outcome text,
  updated_at timestamptz NOT NULL DEFAULT now()
);
