-- Demo rows for the Lounge settings page's shared-content tabs beside the pictures and the GIF
-- of the other demo files: a message with community links (the demo names no outside address)
-- and a sticker.
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       media_url, created_at)
VALUES
  ('f0000000-0000-4000-8000-000000000701', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002',
   'Meet the night crowd at https://communities.korvantis.com/c/night-owls and the palettes at https://communities.korvantis.com/c/design-circle.',
   'text', NULL, now() - interval '15 hours'),
  ('f0000000-0000-4000-8000-000000000702', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', '', 'sticker',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/owl.gif',
   now() - interval '14 hours')
ON CONFLICT (id) DO NOTHING;
