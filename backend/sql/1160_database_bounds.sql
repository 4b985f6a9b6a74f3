-- Values the database checks itself, whoever writes them: a community's disappearing time, a
-- payout's amount, fees and currencies, a thought's times, and who may post in a community.

SET client_min_messages = warning;

-- Disappearing messages ---------------------------------------------------------------------------

-- Off, a day, a week or 30 days.
CREATE OR REPLACE FUNCTION app_private.disappearing_seconds(p_settings jsonb) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(v) = 'number' AND (v #>> '{}')::numeric IN (86400, 604800, 2592000)
              THEN (v #>> '{}')::integer END
  FROM (SELECT app_private.settings_object(p_settings) -> 'disappearing_seconds' AS v) AS s
$$;

CREATE OR REPLACE FUNCTION app_private.check_disappearing_seconds() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_new jsonb := app_private.settings_object(NEW.settings) -> 'disappearing_seconds';
BEGIN
  IF v_new IS NOT NULL AND jsonb_typeof(v_new) <> 'null'
     AND (TG_OP = 'INSERT'
          OR v_new IS DISTINCT FROM app_private.settings_object(OLD.settings)
                                    -> 'disappearing_seconds')
     AND NOT (jsonb_typeof(v_new) = 'number'
              AND (v_new #>> '{}')::numeric IN (0, 86400, 604800, 2592000)) THEN
    RAISE EXCEPTION 'disappearing_seconds must be 0, 86400, 604800 or 2592000'
      USING ERRCODE = '22023';
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION app_private.disappearing_seconds(jsonb),
  app_private.check_disappearing_seconds() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.disappearing_seconds(jsonb),
  app_private.check_disappearing_seconds() TO anon, authenticated, service_role;
CREATE OR REPLACE TRIGGER check_disappearing_seconds BEFORE INSERT OR UPDATE
  ON public.communities
  FOR EACH ROW EXECUTE FUNCTION app_private.check_disappearing_seconds();

-- A value stored before the check (or by hand) is ignored rather than breaking every send.
CREATE OR REPLACE FUNCTION app_private.set_message_expiry() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_seconds integer;
BEGIN
  SELECT app_private.disappearing_seconds(c.settings) INTO v_seconds
  FROM public.communities c WHERE c.id = NEW.community_id;
  NEW.expires_at := CASE WHEN v_seconds IS NOT NULL
                         THEN coalesce(NEW.created_at, now()) + make_interval(secs => v_seconds)
                    END;
  RETURN NEW;
END
$$;

-- Payouts -----------------------------------------------------------------------------------------

-- As 1140_withdrawals.sql, acting for the session's own ids only, with the amount a whole number
-- of cents from 0.01 up to the balance, fees and taxes of zero or more, listed currencies and
-- bounded texts. A value no client sends is an error (22023); an amount the creator may mistype
-- answers invalid_amount.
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

-- Thoughts ----------------------------------------------------------------------------------------

-- A thought is made now and lasts at most 24 hours, whatever times the client sends.
CREATE OR REPLACE FUNCTION app_private.note_times() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF app_private.client_write() THEN
    NEW.created_at := now();
    IF NEW.expires_at IS NULL OR NEW.expires_at > now() + interval '24 hours' THEN
      NEW.expires_at := now() + interval '24 hours';
    END IF;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.note_times() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.note_times() TO anon, authenticated;
CREATE OR REPLACE TRIGGER note_times BEFORE INSERT ON public.notes
  FOR EACH ROW EXECUTE FUNCTION app_private.note_times();

-- Posting -------------------------------------------------------------------------------------------

-- A client's message is posted by the community's owner or an active admin, or by an active
-- member who is not muted while the community lets members send; a removed or banned member,
-- and anyone without a membership, posts nothing. The same rule the chat's send bar shows.
CREATE OR REPLACE FUNCTION app_private.may_post(p_community_id text, p_sender_id text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.communities c
                 WHERE c.id = p_community_id
                   AND (lower(btrim(c.owner_id)) = lower(btrim(p_sender_id))
                        OR (jsonb_typeof(app_private.settings_object(c.settings) -> 'admin_ids')
                              = 'array'
                            AND app_private.settings_object(c.settings) -> 'admin_ids'
                                ? p_sender_id)))
      OR EXISTS (SELECT 1 FROM public.community_members m
                 WHERE m.community_id = p_community_id
                   AND lower(m.user_id) = lower(btrim(p_sender_id))
                   AND coalesce(lower(m.status), 'active') = 'active'
                   AND NOT m.is_banned
                   AND (lower(btrim(m.role)) IN ('owner', 'admin')
                        OR (m.muted IS NOT TRUE
                            AND m.notification_level IS DISTINCT FROM 'none'
                            AND NOT app_private.settings_flag(
                                  (SELECT app_private.settings_object(c.settings)
                                   FROM public.communities c WHERE c.id = p_community_id),
                                  'only_admins_can_send', false)
                            AND app_private.settings_flag(
                                  (SELECT app_private.settings_object(c.settings)
                                   FROM public.communities c WHERE c.id = p_community_id),
                                  'members_can_send_messages', true))))
$$;
REVOKE ALL ON FUNCTION app_private.may_post(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.may_post(text, text) TO anon, authenticated, service_role;

DROP POLICY IF EXISTS community_messages_poster ON public.community_messages;
CREATE POLICY community_messages_poster ON public.community_messages AS RESTRICTIVE
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.may_post(community_id, sender_id));
