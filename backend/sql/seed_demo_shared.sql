-- Demo rows for the Lounge settings page's shared-content tabs beside the pictures and the GIF
-- of the other demo files: a message with web links and a sticker.
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       media_url, created_at)
VALUES
  ('f0000000-0000-4000-8000-000000000701', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002',
   'Route for Saturday: https://www.openstreetmap.org/#map=14/53.5453/9.9665 and the ferry times at https://example.com/ferry.',
   'text', NULL, now() - interval '15 hours'),
  ('f0000000-0000-4000-8000-000000000702', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', '', 'sticker',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/owl.gif',
   now() - interval '14 hours')
ON CONFLICT (id) DO NOTHING;
