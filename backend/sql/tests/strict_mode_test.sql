-- Strict mode (app.trust_client_ids = 'off'): writes the policies let through but only the
-- backend or another party may make, refused; the owner's own writes still allowed; trust mode
-- unchanged. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/strict_mode_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_sql with the placeholders :ava, :ben, ... replaced by the fixture's ids (quoted).
CREATE FUNCTION pg_temp.sql(p_sql text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_name text;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['ava', 'ben', 'cat', 'pub', 'priv', 'other', 'spare',
                                'pending', 'banned', 'left', 'msg_ben', 'msg_ava', 'mo_ben',
                                'mo_cat', 'follow', 'poll_priv', 'opt_priv', 'msg_priv']
  LOOP
    p_sql := replace(p_sql, ':' || v_name, quote_literal(pg_temp.v(v_name)));
  END LOOP;
  RETURN p_sql;
END
$$;

-- Runs each statement as the given caller; p_state null means it must succeed, else it must
-- fail with that SQLSTATE. Changes of the statements that succeed are kept.
CREATE FUNCTION pg_temp.check_writes(p_role text, p_sub text, p_cases text[][]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_i int;
  v_sql text;
  v_state text;
  v_rows bigint;
BEGIN
  FOR v_i IN 1 .. array_length(p_cases, 1) LOOP
    v_sql := pg_temp.sql(p_cases[v_i][1]);
    v_state := nullif(p_cases[v_i][2], '');
    PERFORM set_config('request.jwt.claims',
                       json_build_object('role', p_role, 'sub', p_sub)::text, true);
    PERFORM set_config('role', p_role, true);
    BEGIN
      EXECUTE v_sql;
      GET DIAGNOSTICS v_rows = ROW_COUNT;
      PERFORM set_config('role', 'none', true);
      IF v_state IS NOT NULL THEN
        RAISE EXCEPTION 'expected SQLSTATE % from [%], it succeeded', v_state, v_sql;
      END IF;
      IF v_rows <> 1 THEN
        RAISE EXCEPTION '[%] wrote % rows, expected 1', v_sql, v_rows;
      END IF;
    EXCEPTION WHEN OTHERS THEN
      PERFORM set_config('role', 'none', true);
      IF SQLERRM LIKE 'expected SQLSTATE%' OR SQLERRM LIKE '%wrote % rows, expected 1' THEN
        RAISE;
      END IF;
      IF v_state IS NULL OR SQLSTATE <> v_state THEN
        RAISE EXCEPTION 'expected % from [%], got % (%)',
          coalesce(v_state, 'success'), v_sql, SQLSTATE, SQLERRM;
      END IF;
    END;
  END LOOP;
END
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['ava', 'ben', 'cat', 'pub', 'priv', 'other', 'spare', 'pending', 'banned',
                  'left', 'msg_ben', 'msg_ava', 'mo_ben', 'mo_cat', 'follow', 'poll_priv',
                  'opt_priv', 'msg_priv']) AS n;

INSERT INTO public.profiles (id, username, is_private)
VALUES (pg_temp.v('ava'), NULL, false), (pg_temp.v('ben'), NULL, false),
       (pg_temp.v('cat'), NULL, true);
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('pub'), pg_temp.v('ben'), 'Pub', pg_temp.v('pub'), true),
       (pg_temp.v('priv'), pg_temp.v('ben'), 'Priv', pg_temp.v('priv'), false),
       (pg_temp.v('other'), pg_temp.v('ben'), 'Other', pg_temp.v('other'), true),
       (pg_temp.v('spare'), pg_temp.v('ben'), 'Spare', pg_temp.v('spare'), true);
INSERT INTO public.community_members (id, community_id, user_id, role, status)
VALUES (pg_temp.v('pending'), pg_temp.v('priv'), pg_temp.v('ava'), 'member', 'pending'),
       (pg_temp.v('banned'), pg_temp.v('other'), pg_temp.v('ava'), 'member', 'banned'),
       (pg_temp.v('left'), pg_temp.v('pub'), pg_temp.v('ava'), 'member', 'left');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('msg_ben'), pg_temp.v('pub'), pg_temp.v('ben'), 'hello'),
       (pg_temp.v('msg_ava'), pg_temp.v('pub'), pg_temp.v('ava'), 'mine');
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('msg_priv'), pg_temp.v('priv'), pg_temp.v('ben'), 'members only');
INSERT INTO public.community_polls (id, community_id, question)
VALUES (pg_temp.v('poll_priv'), pg_temp.v('priv'), 'Members only?');
INSERT INTO public.community_poll_options (id, poll_id, option_text)
VALUES (pg_temp.v('opt_priv'), pg_temp.v('poll_priv'), 'Yes');
INSERT INTO public.moments (id, user_id) VALUES (pg_temp.v('mo_ben'), pg_temp.v('ben')),
                                                 (pg_temp.v('mo_cat'), pg_temp.v('cat'));
INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count)
VALUES (pg_temp.v('mo_ben'), pg_temp.v('ben'), 3);

SET LOCAL app.trust_client_ids = 'off';

SELECT pg_temp.check_writes('authenticated', pg_temp.v('ava'), ARRAY[
  -- memberships: no reactivation, no move, no promotion; leaving and rejoining an open one
  ['UPDATE public.community_members SET status = ''active'' WHERE id = :pending', '42501'],
  ['UPDATE public.community_members SET status = ''active'' WHERE id = :banned', '42501'],
  ['UPDATE public.community_members SET status = ''left'' WHERE id = :banned', '42501'],
  ['UPDATE public.community_members SET community_id = :spare WHERE id = :left', '42501'],
  ['UPDATE public.community_members SET role = ''admin'' WHERE id = :left', '42501'],
  ['UPDATE public.community_members SET status = ''active'' WHERE id = :left', ''],
  ['UPDATE public.community_members SET is_favorite = true WHERE id = :left', ''],
  ['UPDATE public.community_members SET muted = true WHERE id = :left', '42501'],
  -- others' messages: thread and hide for oneself only
  ['UPDATE public.community_messages SET message_text = ''forged'' WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET is_deleted = true WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET is_deleted_for_everyone = true WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:ben::text) WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET is_pinned = true, pinned_by = :ben WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:ava::text) WHERE id = :msg_ben', ''],
  ['UPDATE public.community_messages SET is_pinned = true, pinned_by = :ava, pinned_at = now() WHERE id = :msg_ben', '42501'],
  ['UPDATE public.community_messages SET has_thread = true WHERE id = :msg_ben', ''],
  ['UPDATE public.community_messages SET deleted_for_user_ids = ''[]'' WHERE id = :msg_ben', '42501'],
  -- own message: edited in place, hidden only for oneself; others' hides stay
  ['UPDATE public.community_messages SET message_text = ''edited'' WHERE id = :msg_ava', ''],
  ['UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:ben::text) WHERE id = :msg_ava', '42501'],
  ['UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:ava::text) WHERE id = :msg_ava', ''],
  ['UPDATE public.community_messages SET deleted_for_user_ids = ''[]'' WHERE id = :msg_ava', '42501'],
  -- a private community she is not a member of: no polls, votes, options or reactions
  ['INSERT INTO public.community_polls (community_id, creator_id, question) VALUES (:priv, :ava, ''Q'')', '42501'],
  ['INSERT INTO public.community_poll_options (poll_id, option_text) VALUES (:poll_priv, ''No'')', '42501'],
  ['INSERT INTO public.community_poll_votes (poll_id, option_id, user_id) VALUES (:poll_priv, :opt_priv, :ava)', '42501'],
  ['SELECT public.replace_community_poll_vote(:poll_priv, :opt_priv, :ava)', '42501'],
  ['INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (:msg_priv, :ava, ''👍'')', '42501'],
  ['INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (:msg_ben, :ava, ''👍'')', ''],
  -- reports name their own reporter: one naming another is stored under the session's user
  ['INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:pub, :ben, ''spam'')', ''],
  ['INSERT INTO public.community_reports (community_id, reporter_id, reason) VALUES (:pub, :ava, ''spam'')', ''],
  ['UPDATE public.community_messages SET community_id = :other WHERE id = :msg_ava', '42501'],
  -- own profile: no self-verification, no counts
  ['UPDATE public.profiles SET is_verified = true WHERE id = :ava', '42501'],
  ['UPDATE public.profiles SET is_verified_max = true WHERE id = :ava', '42501'],
  ['UPDATE public.profiles SET followers_count = 1000 WHERE id = :ava', '42501'],
  ['UPDATE public.profiles SET bio = ''hi'' WHERE id = :ava', ''],
  -- creator programme: nothing earned yet, no badge
  ['INSERT INTO public.creator_partner_programs (creator_id, is_active, monetization_unlocked) VALUES (:ava, true, true)', '42501'],
  ['INSERT INTO public.creator_partner_programs (creator_id, verified_badge) VALUES (:ava, true)', '42501'],
  ['INSERT INTO public.creator_partner_programs (creator_id, program_tier) VALUES (:ava, ''partner'')', '42501'],
  -- Zap events: one point to the poster of the named drop, never to oneself
  ['INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (:ben, :ava, :ava, ''admob:'' || :mo_ben || '':1'', 1)', ''],
  ['INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (:cat, :ava, :ava, ''admob:'' || :mo_ben || '':2'', 1)', '42501'],
  ['INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (:ben, :ava, :ava, ''admob:'' || :mo_ben || '':3'', 50)', '42501'],
  ['INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (:ava, :ava, :ava, ''admob:x:4'', 1)', '42501'],
  ['INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (:spare, :ava, :ava, ''admob:x:5'', 1)', '42501'],
  -- follows: a private profile's follow starts pending whatever is sent (follows_test.sql)
  ['INSERT INTO public.followers (id, follower_id, following_id, status) VALUES (:follow, :ava, :cat, ''accepted'')', ''],
  ['INSERT INTO public.followers (follower_id, following_id, status) VALUES (:ava, :ben, ''accepted'')', ''],
  -- drops: unlock only at the required count, one view per write
  ['INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count) VALUES (:mo_cat, :ava, 1)', '42501'],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count, unlocked_at) VALUES (:mo_ben, :ava, 0, 3, now())', '42501'],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count) VALUES (:mo_ben, :ava, 1, 1)', '42501'],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count) VALUES (:mo_ben, :ava, 5, 3)', '42501'],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count) VALUES (:mo_ben, :ava, 1, 3)', ''],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count) VALUES (:mo_ben, :ava, 2, 3) ON CONFLICT (moment_id, viewer_id) DO UPDATE SET monetize_count = excluded.monetize_count', ''],
  ['UPDATE public.moment_viewer_unlocks SET monetize_count = 3, unlocked_at = now() WHERE moment_id = :mo_ben AND viewer_id = :ava', ''],
  ['UPDATE public.moment_viewer_unlocks SET monetize_count = 10 WHERE moment_id = :mo_ben AND viewer_id = :ava', '42501'],
  ['UPDATE public.moment_viewer_unlocks SET unlock_required_count = 1 WHERE moment_id = :mo_ben AND viewer_id = :ava', '42501']
]);

-- What a caller reads of a private community's polls, options, votes and reactions: members
-- see them, a non-member and an anonymous caller do not.
CREATE FUNCTION pg_temp.visible(p_role text, p_sub text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_result text;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', p_role, 'sub', p_sub)::text, true);
  PERFORM set_config('role', p_role, true);
  SELECT (SELECT count(*) FROM public.community_polls WHERE id = pg_temp.v('poll_priv')) || ','
      || (SELECT count(*) FROM public.community_poll_options WHERE poll_id = pg_temp.v('poll_priv')) || ','
      || (SELECT count(*) FROM public.community_poll_votes WHERE poll_id = pg_temp.v('poll_priv')) || ','
      || (SELECT count(*) FROM public.community_message_reactions
           WHERE message_id = pg_temp.v('msg_priv'))
    INTO v_result;
  PERFORM set_config('role', 'none', true);
  RETURN v_result;
END
$$;

INSERT INTO public.community_poll_votes (poll_id, option_id, user_id)
VALUES (pg_temp.v('poll_priv'), pg_temp.v('opt_priv'), pg_temp.v('ben'));
INSERT INTO public.community_message_reactions (message_id, user_id, emoji)
VALUES (pg_temp.v('msg_priv'), pg_temp.v('ben'), '🎉');
DO $$
BEGIN
  IF pg_temp.visible('authenticated', pg_temp.v('ben')) <> '1,1,1,1'
     OR pg_temp.visible('authenticated', pg_temp.v('ava')) <> '0,0,0,0'
     OR pg_temp.visible('anon', NULL) <> '0,0,0,0' THEN
    RAISE EXCEPTION 'private community rows: member %, non-member %, anon %',
      pg_temp.visible('authenticated', pg_temp.v('ben')),
      pg_temp.visible('authenticated', pg_temp.v('ava')), pg_temp.visible('anon', NULL);
  END IF;
END
$$;

-- The sender cannot undo a hide of someone else, nor can an admin.
SELECT pg_temp.check_writes('authenticated', pg_temp.v('ben'), ARRAY[
  ['UPDATE public.community_messages SET deleted_for_user_ids = deleted_for_user_ids || jsonb_build_array(:ben::text) WHERE id = :msg_ava', ''],
  ['UPDATE public.community_messages SET deleted_for_user_ids = jsonb_build_array(:ben::text) WHERE id = :msg_ava', '42501'],
  ['UPDATE public.community_messages SET deleted_for_user_ids = ''[]'' WHERE id = :msg_ben', '42501']
]);

-- The followed private profile accepts the request, and changes nothing else of it.
SELECT pg_temp.check_writes('authenticated', pg_temp.v('cat'), ARRAY[
  ['UPDATE public.followers SET follower_id = :ben WHERE id = :follow', '42501'],
  ['UPDATE public.followers SET status = ''accepted'' WHERE id = :follow', '']
]);

-- The programme's unlock and badge are the backend's, even once the numbers say it is earned.
INSERT INTO public.creator_zap_scores (creator_id, current_zap_score, lifetime_zap_score)
VALUES (pg_temp.v('ava'), 60, 60);
SELECT pg_temp.check_writes('authenticated', pg_temp.v('ava'), ARRAY[
  ['INSERT INTO public.creator_partner_programs (creator_id, is_active, monetization_unlocked, program_tier) VALUES (:ava, true, true, ''standard'') ON CONFLICT (creator_id) DO UPDATE SET is_active = excluded.is_active', '42501'],
  ['INSERT INTO public.creator_partner_programs (creator_id, is_active, program_tier) VALUES (:ava, true, ''standard'') ON CONFLICT (creator_id) DO UPDATE SET is_active = excluded.is_active', ''],
  ['UPDATE public.creator_partner_programs SET verified_badge = true WHERE creator_id = :ava', '42501']
]);

-- Trust mode (the default) leaves these writes to the client, as the hosted protocol does;
-- verification stays the backend's.
SET LOCAL app.trust_client_ids = 'on';
SELECT pg_temp.check_writes('anon', NULL, ARRAY[
  ['UPDATE public.profiles SET is_verified = true WHERE id = :ben', '42501'],
  ['UPDATE public.community_members SET status = ''active'' WHERE id = :banned', ''],
  ['INSERT INTO public.moment_viewer_unlocks (moment_id, viewer_id, monetize_count, unlock_required_count, unlocked_at) VALUES (:mo_ben, :ben, 0, 3, now())', '']
]);

ROLLBACK;
