-- Rows for bench/backend/pages, written as the owner with triggers off (no outbox, no counters).
--
-- For each size N (5,000 and 200,000): a public and a private community with N messages each;
-- N/25 active members; N/5 thread comments, 50 of them on the newest message; 5 reactions on
-- each of the 50 newest messages and N more on older ones. Beside them, 300 other communities
-- (the member belongs to 30, and left 5), and N notes per size of which 1 in 10 is less than a
-- day old, by 2,000 authors of whom the member follows 200.
--
-- bench-member is an active member of the four bench communities; bench-outsider of none.

SET session_replication_role = replica;
SET client_min_messages = warning;

INSERT INTO public.profiles (id, username)
SELECT 'bench-user-' || i, 'bench_user_' || i FROM generate_series(1, 8000) AS i
UNION ALL VALUES ('bench-member', 'bench_member'), ('bench-outsider', 'bench_outsider')
ON CONFLICT DO NOTHING;

INSERT INTO public.communities (id, owner_id, name, slug, is_public)
SELECT 'bench-other-' || i, 'bench-user-' || (1 + i % 50), 'Other ' || i, 'bench-other-' || i,
       i % 2 = 0
FROM generate_series(1, 300) AS i;
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES ('bench-backlog', 'bench-user-1', 'Backlog', 'bench-backlog', true);
INSERT INTO public.community_members (community_id, user_id, role, status)
SELECT 'bench-other-' || i, 'bench-member', 'member', CASE WHEN i <= 30 THEN 'active' ELSE 'left' END
FROM generate_series(1, 35) AS i;

DO $$
DECLARE
  n integer;
  kind text;
  c text;
BEGIN
  FOREACH n IN ARRAY ARRAY[5000, 200000] LOOP
    FOREACH kind IN ARRAY ARRAY['pub', 'priv'] LOOP
      c := format('bench-%s-%s', kind, n);
      INSERT INTO public.communities (id, owner_id, name, slug, is_public, member_count)
      VALUES (c, 'bench-user-1', c, c, kind = 'pub', n / 25 + 1);

      INSERT INTO public.community_members (community_id, user_id, role, status)
      SELECT c, 'bench-user-' || i, CASE WHEN i = 1 THEN 'owner' ELSE 'member' END, 'active'
      FROM generate_series(1, n / 25) AS i
      UNION ALL VALUES (c, 'bench-member', 'member', 'active');

      -- Message i is i seconds old: message 1 is the newest.
      INSERT INTO public.community_messages (id, community_id, sender_id, message_type,
                                             message_text, created_at)
      SELECT c || '-m' || i, c, 'bench-user-' || (1 + i % 200), 'text',
             'bench message ' || i, now() - make_interval(secs => i)
      FROM generate_series(1, n) AS i;

      INSERT INTO public.message_threads (message_id, community_id, sender_id, comment_text,
                                          created_at)
      SELECT c || '-m' || CASE WHEN i <= 50 THEN 1 ELSE 2 + (i % (n / 50)) END, c,
             'bench-user-' || (1 + i % 200), 'comment ' || i, now() - make_interval(secs => i)
      FROM generate_series(1, n / 5) AS i;

      INSERT INTO public.community_message_reactions (message_id, user_id, emoji, created_at)
      SELECT c || '-m' || m, 'bench-user-' || u, '👍', now() - make_interval(secs => m)
      FROM generate_series(1, 50) AS m, generate_series(1, 5) AS u;
      INSERT INTO public.community_message_reactions (message_id, user_id, emoji, created_at)
      SELECT c || '-m' || (51 + i % (n - 50)), 'bench-user-' || (1 + i / (n - 50)), '❤',
             now() - make_interval(secs => 51 + i % (n - 50))
      FROM generate_series(0, n - 1) AS i;
    END LOOP;
  END LOOP;
END
$$;

-- Notes: 205,000 in all, one in ten of the last day.
INSERT INTO public.notes (user_id, content, created_at)
SELECT 'bench-user-' || (1 + i % 2000), 'note ' || i,
       CASE WHEN i % 10 = 0 THEN now() - make_interval(secs => i % 80000)
            ELSE now() - interval '2 days' - make_interval(secs => i) END
FROM generate_series(1, 205000) AS i;
INSERT INTO public.followers (follower_id, following_id, status)
SELECT 'bench-member', 'bench-user-' || i, 'accepted' FROM generate_series(1, 200) AS i;

RESET session_replication_role;
ANALYZE;
