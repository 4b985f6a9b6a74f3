-- Demo threads: a conversation with a reply and a GIF under the Lounge's welcome message, and a
-- message whose thread only admins may comment in. Idempotent, like seed_demo.sql.

INSERT INTO public.message_threads (id, message_id, community_id, sender_id, comment_text,
                                    reply_to_username, created_at)
VALUES
  ('b1000000-0000-4000-8000-000000000101', 'f0000000-0000-4000-8000-000000000101',
   'c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   'Glad to be here!', NULL, now() - interval '3 days'),
  ('b1000000-0000-4000-8000-000000000102', 'f0000000-0000-4000-8000-000000000101',
   'c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000003',
   'Same here, thanks for the invite', 'ben', now() - interval '3 days' + interval '10 minutes'),
  ('b1000000-0000-4000-8000-000000000103', 'f0000000-0000-4000-8000-000000000101',
   'c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   'Welcome both of you!', 'chloe', now() - interval '3 days' + interval '25 minutes')
ON CONFLICT (id) DO NOTHING;

UPDATE public.community_messages SET has_thread = true
WHERE id = 'f0000000-0000-4000-8000-000000000101' AND has_thread IS NOT true;

UPDATE public.community_messages SET thread_admin_only = true, has_thread = true
WHERE id = 'f0000000-0000-4000-8000-000000000102' AND thread_admin_only IS NOT true;

INSERT INTO public.message_threads (id, message_id, community_id, sender_id, comment_text,
                                    created_at)
VALUES
  ('b1000000-0000-4000-8000-000000000104', 'f0000000-0000-4000-8000-000000000102',
   'c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   'Announcements only here, please.', now() - interval '2 days')
ON CONFLICT (id) DO NOTHING;
