-- Counters a caller must not inflate: a drop's counted rewards, Zap events and reactions.
--
-- A counted reward of a locked drop stands for one stored Zap event of the viewer for that
-- drop, used once; the required count is the drop's own setting, never lowered by a caller.
-- Reward ids have one form, admob:<drop key>:<digits>. A reaction is one emoji, and a user
-- gives a message a bounded number of them.

SET client_min_messages = warning;

-- Reward ids --------------------------------------------------------------------------------

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'zap_score_events_reward_id_form') THEN
    ALTER TABLE public.zap_score_events
      ADD CONSTRAINT zap_score_events_reward_id_form
      CHECK (char_length(reward_id) <= 600 AND reward_id ~ '^admob:.+:[0-9]{1,20}$') NOT VALID;
  END IF;
END
$$;

CREATE INDEX IF NOT EXISTS zap_score_events_viewer_idx
  ON public.zap_score_events (viewer_id, created_at);

-- The rewards already counted towards a drop's unlock, one row each.
CREATE TABLE IF NOT EXISTS app_private.counted_rewards (
  reward_id text PRIMARY KEY,
  moment_id text NOT NULL,
  viewer_id text NOT NULL,
  counted_at timestamptz NOT NULL DEFAULT now()
);
REVOKE ALL ON app_private.counted_rewards FROM PUBLIC;

-- Counting a reward -------------------------------------------------------------------------

DROP FUNCTION IF EXISTS public.record_moment_monetize(text, text, text, integer);

-- Adds one counted reward to the viewer's row of the drop and stamps the unlock when the count
-- reaches the required count. The reward is p_reward_id, or else the viewer's (or the session's)
-- oldest stored Zap event for the drop that has not counted yet; without one nothing is
-- counted (22023).
-- The required count is the drop's setting; a drop without settings keeps the highest count
-- the viewer's row has held (p_required_count may only raise it there). Two rewards that arrive
-- at once both count. Answers the stored row.
CREATE OR REPLACE FUNCTION public.record_moment_monetize(
  p_moment_id text, p_viewer_id text, p_sender_id text, p_required_count integer DEFAULT NULL,
  p_reward_id text DEFAULT NULL)
RETURNS TABLE (monetize_count integer, unlock_required_count integer, unlocked_at timestamptz)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_moment text := app_private.require_text(p_moment_id, 'p_moment_id', 200);
  v_viewer text := app_private.require_text(p_viewer_id, 'p_viewer_id', 200);
  v_sender text := coalesce(nullif(btrim(coalesce(p_sender_id, '')), ''), v_viewer);
  v_prefix text := 'admob:' || v_moment || ':';
  v_reward text;
  v_try integer;
  v_setting integer;
  v_required integer;
BEGIN
  PERFORM app_private.require_acting_as(v_viewer);
  -- A reward another call counted meanwhile is passed over: the next statement sees it.
  FOR v_try IN 1 .. 5 LOOP
    IF p_reward_id IS NOT NULL THEN
      SELECT z.reward_id INTO v_reward FROM public.zap_score_events z
       WHERE z.reward_id = p_reward_id
         AND (z.viewer_id = v_viewer OR z.viewer_id IN (SELECT app_private.caller_ids()))
         AND left(z.reward_id, length(v_prefix)) = v_prefix;
    ELSE
      SELECT z.reward_id INTO v_reward FROM public.zap_score_events z
       WHERE (z.viewer_id = v_viewer OR z.viewer_id IN (SELECT app_private.caller_ids()))
         AND left(z.reward_id, length(v_prefix)) = v_prefix
         AND NOT EXISTS (SELECT 1 FROM app_private.counted_rewards c
                          WHERE c.reward_id = z.reward_id)
       ORDER BY z.created_at, z.reward_id
       LIMIT 1
       FOR UPDATE SKIP LOCKED;
    END IF;
    IF v_reward IS NULL THEN
      RAISE EXCEPTION 'no stored reward of this viewer for drop % is left to count', v_moment
        USING ERRCODE = '22023';
    END IF;
    INSERT INTO app_private.counted_rewards (reward_id, moment_id, viewer_id)
    VALUES (v_reward, v_moment, v_viewer)
    ON CONFLICT (reward_id) DO NOTHING;
    EXIT WHEN FOUND;
    IF p_reward_id IS NOT NULL OR v_try = 5 THEN
      RAISE EXCEPTION 'reward % was already counted', v_reward USING ERRCODE = '22023';
    END IF;
    v_reward := NULL;
  END LOOP;

  SELECT s.required_count INTO v_setting
    FROM public.moment_unlock_settings s WHERE s.moment_id = v_moment;
  v_required := CASE WHEN v_setting IS NOT NULL THEN greatest(v_setting, 0)
                     ELSE greatest(coalesce(p_required_count, 0), 0) END;

  RETURN QUERY
  INSERT INTO public.moment_viewer_unlocks AS u
    (moment_id, viewer_id, sender_id, monetize_count, unlock_required_count, unlocked_at)
  VALUES (v_moment, v_viewer, v_sender, 1, v_required,
          CASE WHEN v_required >= 1 AND 1 >= v_required THEN now() END)
  ON CONFLICT ON CONSTRAINT moment_viewer_unlocks_moment_viewer_key DO UPDATE SET
    sender_id = excluded.sender_id,
    monetize_count = coalesce(u.monetize_count, 0) + 1,
    unlock_required_count = CASE WHEN v_setting IS NOT NULL THEN excluded.unlock_required_count
                                 ELSE greatest(coalesce(u.unlock_required_count, 0),
                                               excluded.unlock_required_count) END,
    unlocked_at = coalesce(u.unlocked_at,
                           CASE WHEN (CASE WHEN v_setting IS NOT NULL THEN v_required
                                           ELSE greatest(coalesce(u.unlock_required_count, 0),
                                                         v_required) END) >= 1
                                 AND coalesce(u.monetize_count, 0) + 1
                                     >= (CASE WHEN v_setting IS NOT NULL THEN v_required
                                              ELSE greatest(coalesce(u.unlock_required_count, 0),
                                                            v_required) END)
                                THEN now() END)
  RETURNING u.monetize_count, u.unlock_required_count, u.unlocked_at;
END
$$;

REVOKE ALL ON FUNCTION public.record_moment_monetize(text, text, text, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_moment_monetize(text, text, text, integer, text)
  TO anon, authenticated, service_role;

-- Reactions ---------------------------------------------------------------------------------

-- One emoji: at most 16 code points, each an emoji, a pictographic symbol or one of the
-- joiners, selectors and tags that build one; or a keycap (digit, # or * with U+20E3).
CREATE OR REPLACE FUNCTION app_private.is_emoji(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_text IS NOT NULL
     AND char_length(p_text) BETWEEN 1 AND 16
     AND (p_text ~ '^[0-9#*]\uFE0F?\u20E3$'
          OR (p_text ~ '^[\u00A9\u00AE\u200D\u203C\u2049\u20E3\u2122\u2139\u2194-\u21AA\u231A-\u23FF\u24C2\u25AA-\u27BF\u2934\u2935\u2B05-\u2B55\u3030\u303D\u3297\u3299\uFE0E\uFE0F\U0001F000-\U0001FAFF\U000E0020-\U000E007F]+$'
              AND p_text ~ '[\u00A9\u00AE\u203C\u2049\u2122\u2139\u2194-\u21AA\u231A-\u23FF\u24C2\u25AA-\u27BF\u2934\u2935\u2B05-\u2B55\u3030\u303D\u3297\u3299\U0001F000-\U0001F3FA\U0001F400-\U0001FAFF]'))
$$;
GRANT EXECUTE ON FUNCTION app_private.is_emoji(text) TO anon, authenticated, service_role;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint
                 WHERE conname = 'community_message_reactions_emoji_form') THEN
    ALTER TABLE public.community_message_reactions
      ADD CONSTRAINT community_message_reactions_emoji_form
      CHECK (app_private.is_emoji(emoji)) NOT VALID;
  END IF;
END
$$;

-- A user gives one message at most this many different emoji.
CREATE OR REPLACE FUNCTION app_private.limit_reactions_per_user() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  -- Serialises one user's reactions to one message, so the count below stays exact.
  PERFORM pg_advisory_xact_lock(hashtextextended(NEW.message_id || '/' || NEW.user_id, 0));
  IF (SELECT count(*) FROM public.community_message_reactions r
       WHERE r.message_id = NEW.message_id AND r.user_id = NEW.user_id) >= 20 THEN
    RAISE EXCEPTION 'a user reacts to one message with at most 20 emoji'
      USING ERRCODE = '23514';
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.limit_reactions_per_user() FROM PUBLIC;

CREATE OR REPLACE TRIGGER limit_reactions_per_user
  BEFORE INSERT ON public.community_message_reactions
  FOR EACH ROW EXECUTE FUNCTION app_private.limit_reactions_per_user();
