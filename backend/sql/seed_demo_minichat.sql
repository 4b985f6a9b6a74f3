-- Demo mini chat rows of every kind beside the texts and the GIF of seed_demo.sql: Ava and Ben
-- share a photo, a voice clip, a song and a sticker. Media live in the demo storage (the URLs are
-- pointed at the running gateway by backend/demo/relink.sql).
INSERT INTO public.mini_chat_messages (id, chat_id, sender_id, receiver_id, message_text,
                                       message_type, media_url, metadata, created_at)
VALUES
  ('a2000000-0000-4000-8000-000000000011', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'Photo', 'photo',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/messages/sunset.jpg',
   '{}'::jsonb, now() - interval '2 days 20 hours'),
  ('a2000000-0000-4000-8000-000000000012', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   'Audio', 'audio',
   'http://127.0.0.1:0/storage/v1/object/public/voice-messages/demo/voice/hello.mp3',
   '{}'::jsonb, now() - interval '2 days 19 hours'),
  ('a2000000-0000-4000-8000-000000000013', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'Lounge Hello by Demo Band', 'music',
   'http://127.0.0.1:0/storage/v1/object/public/voice-messages/demo/voice/hello.mp3',
   jsonb_build_object(
     'id', 'demo-song-1', 'title', 'Lounge Hello', 'artist', 'Demo Band',
     'cover', 'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/lounge.png',
     'preview_url', 'http://127.0.0.1:0/storage/v1/object/public/voice-messages/demo/voice/hello.mp3',
     'provider', 'itunes'),
   now() - interval '2 days 18 hours'),
  ('a2000000-0000-4000-8000-000000000014', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   'Sticker', 'sticker',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/owl.gif',
   '{"provider": "giphy"}'::jsonb, now() - interval '2 days 17 hours')
ON CONFLICT (id) DO NOTHING;
