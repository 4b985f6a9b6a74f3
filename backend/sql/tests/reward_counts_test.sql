-- Counters a caller cannot inflate: a drop's counted rewards (one per stored reward, with the
-- drop's own required count), reward id forms, and reactions (one emoji, a bounded number per
-- user and message). Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/reward_counts_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- Runs p_sql as an anonymous caller; the SQLSTATE it fails with, or '' when it succeeds.
CREATE FUNCTION pg_temp.outcome(p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('request.jwt.claims', '{"role":"anon"}', true);
  PERFORM set_config('role', 'anon', true);
  BEGIN
    EXECUTE p_sql;
    PERFORM set_config('role', 'none', true);
    RETURN '';
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.reward(p_n int) RETURNS text
LANGUAGE sql AS $$
  SELECT format('INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (%L, %L, %L, %L, 1)',
                pg_temp.v('creator'), pg_temp.v('viewer'), pg_temp.v('viewer'),
                'admob:' || pg_temp.v('drop') || ':' || p_n)
$$;

CREATE FUNCTION pg_temp.monetize(p_required int) RETURNS text
LANGUAGE sql AS $$
  SELECT format('SELECT public.record_moment_monetize(%L, %L, %L, %s)',
                pg_temp.v('drop'), pg_temp.v('viewer'), pg_temp.v('creator'), p_required)
$$;

CREATE FUNCTION pg_temp.unlock_row() RETURNS text
LANGUAGE sql AS $$
  SELECT monetize_count || '/' || unlock_required_count || '/' || (unlocked_at IS NOT NULL)
    FROM public.moment_viewer_unlocks
   WHERE moment_id = pg_temp.v('drop') AND viewer_id = pg_temp.v('viewer')
$$;

SELECT set_config('t.' || n, gen_random_uuid()::text, true)
FROM unnest(ARRAY['creator', 'viewer', 'drop', 'plain', 'community', 'message']) AS n;

INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count)
VALUES (pg_temp.v('drop'), pg_temp.v('creator'), 3);

-- Without a stored reward nothing counts, whatever the caller says.
SELECT pg_temp.expect('count without a reward', pg_temp.outcome(pg_temp.monetize(1)), '22023');

-- Two stored rewards count twice, and a third call finds none; the caller's lower required
-- count is ignored, so the drop stays locked at 2 of 3.
SELECT pg_temp.expect('reward ' || n, pg_temp.outcome(pg_temp.reward(n)), '') FROM generate_series(1, 2) n;
SELECT pg_temp.expect('count ' || n, pg_temp.outcome(pg_temp.monetize(1)), '') FROM generate_series(1, 2) n;
SELECT pg_temp.expect('count past the rewards', pg_temp.outcome(pg_temp.monetize(1)), '22023');
SELECT pg_temp.expect('row after two', pg_temp.unlock_row(), '2/3/false');

-- A named reward counts once; a reward of another drop or an unknown one not at all.
SELECT pg_temp.expect('reward 3', pg_temp.outcome(pg_temp.reward(3)), '');
SELECT pg_temp.expect('named reward',
  pg_temp.outcome(format('SELECT public.record_moment_monetize(%L, %L, NULL, 0, %L)',
                         pg_temp.v('drop'), pg_temp.v('viewer'),
                         'admob:' || pg_temp.v('drop') || ':3')), '');
SELECT pg_temp.expect('named reward again',
  pg_temp.outcome(format('SELECT public.record_moment_monetize(%L, %L, NULL, 0, %L)',
                         pg_temp.v('drop'), pg_temp.v('viewer'),
                         'admob:' || pg_temp.v('drop') || ':3')), '22023');
SELECT pg_temp.expect('reward of another drop',
  pg_temp.outcome(format('SELECT public.record_moment_monetize(%L, %L, NULL, 0, %L)',
                         pg_temp.v('plain'), pg_temp.v('viewer'),
                         'admob:' || pg_temp.v('drop') || ':3')), '22023');
SELECT pg_temp.expect('row at the unlock', pg_temp.unlock_row(), '3/3/true');

-- A drop without settings: the viewer's count may raise its own limit, never lower it.
INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta)
SELECT pg_temp.v('creator'), pg_temp.v('viewer'), pg_temp.v('viewer'),
       'admob:' || pg_temp.v('plain') || ':' || n, 1
FROM generate_series(1, 2) n;
SELECT pg_temp.expect('plain count ' || r, pg_temp.outcome(
  format('SELECT public.record_moment_monetize(%L, %L, NULL, %s)', pg_temp.v('plain'),
         pg_temp.v('viewer'), r)), '')
FROM unnest(ARRAY[3, 1]) r;
SELECT pg_temp.expect('plain row',
  (SELECT monetize_count || '/' || unlock_required_count || '/' || (unlocked_at IS NOT NULL)
     FROM public.moment_viewer_unlocks
    WHERE moment_id = pg_temp.v('plain') AND viewer_id = pg_temp.v('viewer')), '2/3/false');

-- Reward ids have one form.
SELECT pg_temp.expect('reward id ' || id, pg_temp.outcome(format(
  'INSERT INTO public.zap_score_events (creator_id, actor_id, viewer_id, reward_id, zap_delta) VALUES (%L, %L, %L, %L, 1)',
  pg_temp.v('creator'), pg_temp.v('viewer'), pg_temp.v('viewer'), id)), '23514')
FROM unnest(ARRAY['free text', 'admob:x:', 'admob::1', 'admob:x:12a', 'other:x:1',
                  'admob:x:123456789012345678901']) id;

-- Reactions: one emoji each, at most 20 per user and message.
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('community'), pg_temp.v('creator'), 'C', pg_temp.v('community'), true);
INSERT INTO public.community_messages (id, community_id, sender_id, message_text)
VALUES (pg_temp.v('message'), pg_temp.v('community'), pg_temp.v('creator'), 'hi');

SELECT pg_temp.expect('emoji ' || e, app_private.is_emoji(e)::text, ok::text)
FROM (VALUES ('👍', true), ('😂', true), ('❤️', true), ('👍🏽', true), ('👨‍👩‍👧‍👦', true),
             ('🇫🇷', true), ('1️⃣', true), ('#⃣', true), ('©️', true), ('✨', true),
             ('like', false), (':+1:', false), ('a👍', false), ('👍 ', false), ('', false),
             (' ', false), ('1', false), ('é', false), (E'\u200D', false), (E'\uFE0F', false),
             ('👍👍👍👍👍👍👍👍👍👍👍👍👍👍👍👍👍', false), (repeat('x', 5000), false)) AS t(e, ok);

SELECT pg_temp.expect('reaction ' || n, pg_temp.outcome(format(
  'INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (%L, %L, %L)',
  pg_temp.v('message'), pg_temp.v('viewer'), chr(x'1F600'::int + n))), '')
FROM generate_series(0, 19) n;
SELECT pg_temp.expect('the 21st reaction', pg_temp.outcome(format(
  'INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (%L, %L, %L)',
  pg_temp.v('message'), pg_temp.v('viewer'), '🚀')), '23514');
SELECT pg_temp.expect('free text reaction', pg_temp.outcome(format(
  'INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (%L, %L, %L)',
  pg_temp.v('message'), pg_temp.v('creator'), 'lol')), '23514');
SELECT pg_temp.expect('another user''s reaction', pg_temp.outcome(format(
  'INSERT INTO public.community_message_reactions (message_id, user_id, emoji) VALUES (%L, %L, %L)',
  pg_temp.v('message'), pg_temp.v('creator'), '🚀')), '');

ROLLBACK;
