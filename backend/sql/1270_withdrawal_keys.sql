-- A withdrawal's idempotency key belongs to its creator. Keys were unique across all creators,
-- so a request with a key another creator had used was refused as a reused key: it told the
-- sender that someone else's request carried that key, and cost them their own payout. Now the
-- key is unique per creator: the same creator repeating a key gets its one payment back
-- (idempotent_replay), and another creator's request with the same key is a request of its own.

SET client_min_messages = warning;

ALTER TABLE public.withdrawal_requests
  DROP CONSTRAINT IF EXISTS withdrawal_requests_idempotency_key_key,
  ADD CONSTRAINT withdrawal_requests_user_idempotency_key_key UNIQUE (user_id, idempotency_key);

-- As 1160_database_bounds.sql, with the key looked up among the creator's own requests.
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
  v_currencies constant text[] := ARRAY['AUD', 'BRL', 'CAD', 'EUR', 'GBP', 'IDR', 'INR', 'JPY',
                                        'MXN', 'NGN', 'PHP', 'SGD', 'USD', 'ZAR'];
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
  IF coalesce(p_fee_amount, 0) < 0 OR coalesce(p_tax_amount, 0) < 0 THEN
    RAISE EXCEPTION 'fees and taxes are zero or more' USING ERRCODE = '22023';
  END IF;
  IF NOT coalesce(p_currency_requested, 'USD') = ANY (v_currencies)
     OR NOT coalesce(p_currency_settlement, 'USD') = ANY (v_currencies) THEN
    RAISE EXCEPTION 'unsupported currency' USING ERRCODE = '22023';
  END IF;
  IF greatest(length(p_method), length(p_payout_channel), length(p_destination_summary),
              length(p_destination_last4), length(p_destination_country),
              length(p_withdrawal_account_id), length(p_requester_device_id),
              length(p_requester_user_agent)) > 500
     OR length(p_destination_meta::text) > 4000 THEN
    RAISE EXCEPTION 'a withdrawal field is too long' USING ERRCODE = '22023';
  END IF;

  -- The wallet row is locked first, so that two requests of one creator run one after the
  -- other and the second sees the first's key and balance. Keys are looked up among the
  -- creator's own requests only.
  SELECT w.wallet_balance_usd INTO v_balance
  FROM public.creator_wallets w WHERE w.creator_id = v_user FOR UPDATE;

  SELECT * INTO v_existing FROM public.withdrawal_requests r
  WHERE r.user_id = v_user AND r.idempotency_key = v_key;
  IF FOUND THEN
    IF v_existing.amount_requested = p_amount_usd::numeric
       AND v_existing.withdrawal_account_id IS NOT DISTINCT FROM p_withdrawal_account_id THEN
      RETURN jsonb_build_object('ok', false, 'reason', 'idempotent_replay',
                                'withdrawal_id', v_existing.id);
    END IF;
    -- A key sent again with another amount or destination is a client fault, never a payout.
    RETURN jsonb_build_object('ok', false, 'reason', 'idempotency_key_reused');
  END IF;

  IF p_amount_usd IS NULL OR p_amount_usd IN ('NaN', 'Infinity', '-Infinity')
     OR p_amount_usd < 0.01 OR p_amount_usd > 1e12
     OR round(p_amount_usd::numeric, 2) <> p_amount_usd::numeric THEN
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
