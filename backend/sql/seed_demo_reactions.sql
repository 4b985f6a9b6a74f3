-- Demo reactions and pins in the Lounge, after seed_demo.sql. Fixed ids; running it again
-- leaves existing rows alone.

SET client_min_messages = warning;

-- The meetup question: six emojis, so its pill row ends in "+2 more"; Ava gave two of them.
INSERT INTO public.community_message_reactions (id, message_id, user_id, emoji)
VALUES
  ('b0000000-0000-4000-8000-000000000101', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000001', '🙌'),
  ('b0000000-0000-4000-8000-000000000102', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000002', '🙌'),
  ('b0000000-0000-4000-8000-000000000103', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000004', '🎉'),
  ('b0000000-0000-4000-8000-000000000104', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000001', '👍'),
  ('b0000000-0000-4000-8000-000000000105', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000002', '🤔'),
  ('b0000000-0000-4000-8000-000000000106', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000004', '🍕'),
  ('b0000000-0000-4000-8000-000000000107', 'f0000000-0000-4000-8000-000000000107',
   'd0000000-0000-4000-8000-000000000003', '😎'),
  ('b0000000-0000-4000-8000-000000000108', 'f0000000-0000-4000-8000-000000000104',
   'd0000000-0000-4000-8000-000000000002', '😍')
ON CONFLICT DO NOTHING;

-- Two pins: the welcome (pinned first) and the sunset picture (the latest pin).
UPDATE public.community_messages
SET is_pinned = true, pinned_at = now() - interval '3 days',
    pinned_by = 'd0000000-0000-4000-8000-000000000001'
WHERE id = 'f0000000-0000-4000-8000-000000000101' AND is_pinned IS NOT true;
UPDATE public.community_messages
SET is_pinned = true, pinned_at = now() - interval '1 day',
    pinned_by = 'd0000000-0000-4000-8000-000000000001'
WHERE id = 'f0000000-0000-4000-8000-000000000104' AND is_pinned IS NOT true;
