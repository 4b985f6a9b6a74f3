-- Demo rows of every bubble kind in the Lounge chat: pictures (one and a bundle), a clip, a file,
-- audio, a poll with votes, an event and a shared location with coordinates, a moment card, a
-- system event, an assistant answer, a deleted message, a forwarded one and a reply. Fixed ids;
-- running it again leaves existing rows alone. The media are the files of
-- backend/demo/storage/attachments/demo/bubbles (tools/make_demo_bubble_media.py), written with
-- port 0 and pointed at the gateway by backend/demo/relink.sql.

SET client_min_messages = warning;

INSERT INTO public.community_polls (id, community_id, creator_id, question, description,
                                    created_at)
VALUES ('b5000000-0000-4000-8000-000000000001', 'c0000000-0000-4000-8000-000000000001',
        'd0000000-0000-4000-8000-000000000003', 'Where should the spring meetup be?',
        'Pick one; we book on Monday.', now() - interval '20 hours')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.community_poll_options (id, poll_id, option_text, position)
VALUES
  ('b5100000-0000-4000-8000-000000000001', 'b5000000-0000-4000-8000-000000000001',
   'Pier cafe', 0),
  ('b5100000-0000-4000-8000-000000000002', 'b5000000-0000-4000-8000-000000000001',
   'Rooftop garden', 1),
  ('b5100000-0000-4000-8000-000000000003', 'b5000000-0000-4000-8000-000000000001',
   'Online', 2)
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.community_poll_votes (id, poll_id, option_id, user_id, created_at)
VALUES
  ('b5200000-0000-4000-8000-000000000001', 'b5000000-0000-4000-8000-000000000001',
   'b5100000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   now() - interval '19 hours'),
  ('b5200000-0000-4000-8000-000000000002', 'b5000000-0000-4000-8000-000000000001',
   'b5100000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000004',
   now() - interval '18 hours'),
  ('b5200000-0000-4000-8000-000000000003', 'b5000000-0000-4000-8000-000000000001',
   'b5100000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
   now() - interval '18 hours')
ON CONFLICT DO NOTHING;

INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       media_url, file_url, thumbnail_url, moment_id,
                                       media_duration, media_size, attachment_metadata,
                                       is_system_event, event_type, event_metadata,
                                       reply_to_message_id, is_forwarded,
                                       is_deleted_for_everyone, created_at)
VALUES
  ('f0000000-0000-4000-8000-000000000501', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', '', 'poll', NULL, NULL, NULL, NULL, NULL, NULL,
   '{"poll_id": "b5000000-0000-4000-8000-000000000001",
     "question": "Where should the spring meetup be?",
     "options": ["Pier cafe", "Rooftop garden", "Online"]}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '20 hours'),
  ('f0000000-0000-4000-8000-000000000502', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'Spring meetup', 'event', NULL, NULL, NULL, NULL,
   NULL, NULL,
   '{"title": "Spring meetup", "description": "Coffee, stories and a walk along the water.",
     "location_text": "Pier cafe, harbour front", "latitude": 53.5453, "longitude": 9.9665,
     "start_at": "2027-03-20T17:00:00Z", "end_at": "2027-03-20T20:00:00Z"}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '19 hours'),
  ('f0000000-0000-4000-8000-000000000503', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', '', 'location', NULL, NULL, NULL, NULL, NULL, NULL,
   '{"placeName": "Pier cafe", "address": "Harbour front 12, by the ferry landing",
     "latitude": 53.5453, "longitude": 9.9665}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '18 hours'),
  ('f0000000-0000-4000-8000-000000000504', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', 'The harbour this morning', 'image',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/harbour.jpg',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/harbour.jpg',
   NULL, NULL, NULL, 13494, '{"filename": "harbour.jpg", "size": 13494}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '17 hours'),
  ('f0000000-0000-4000-8000-000000000505', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'Market, lanterns, harbour', 'image',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/market.jpg',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/market.jpg',
   NULL, NULL, NULL, 23718,
   '{"items": ["http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/market.jpg",
               "http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/lanterns.jpg",
               "http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/harbour.jpg"]}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '16 hours'),
  ('f0000000-0000-4000-8000-000000000506', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', '', 'video',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/harbour_clip.avi',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/harbour_clip.avi',
   NULL, NULL, 2, 91912, '{"filename": "harbour_clip.avi", "size": 91912}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '15 hours'),
  ('f0000000-0000-4000-8000-000000000507', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'meetup-notes.pdf', 'file',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/meetup-notes.pdf',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/meetup-notes.pdf',
   NULL, NULL, NULL, 709, '{"filename": "meetup-notes.pdf", "size": 709}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '14 hours'),
  ('f0000000-0000-4000-8000-000000000508', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'lounge-jingle.mp3', 'audio',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/lounge-jingle.mp3',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/lounge-jingle.mp3',
   NULL, NULL, 4, 16300, '{"filename": "lounge-jingle.mp3", "size": 16300}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '13 hours'),
  ('f0000000-0000-4000-8000-000000000509', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'Golden hour', 'moment',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/golden_hour.jpg', NULL,
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/bubbles/golden_hour.jpg',
   'b7000000-0000-4000-8000-000000000001', NULL, 10446,
   '{"caption": "**Golden** hour at the pier", "size": 10446}'::jsonb,
   false, NULL, NULL, NULL, false, false, now() - interval '12 hours'),
  ('f0000000-0000-4000-8000-000000000510', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'ava made ben community ADMIN', 'system',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, true, 'role_changed',
   '{"actor_username": "ava", "target_username": "ben", "new_role": "admin",
     "action": "promoted"}'::jsonb,
   NULL, false, false, now() - interval '11 hours'),
  ('f0000000-0000-4000-8000-000000000511', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001',
   '{"text": "Summary of today: the spring meetup is at the Pier cafe on 20 March (see the event), the poll leans to the Pier cafe, and the meetup notes are in the shared PDF."}',
   'ai_text', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   false, NULL, NULL, NULL, false, false, now() - interval '10 hours'),
  ('f0000000-0000-4000-8000-000000000512', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', '🚫 Message deleted for everyone', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   false, NULL, NULL, NULL, false, true, now() - interval '9 hours'),
  ('f0000000-0000-4000-8000-000000000513', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'Ferries run every 20 minutes from the landing.',
   'text', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   false, NULL, NULL, NULL, true, false, now() - interval '8 hours'),
  ('f0000000-0000-4000-8000-000000000514', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'Perfect, I voted for the Pier cafe too @ben',
   'text', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   false, NULL, NULL, 'f0000000-0000-4000-8000-000000000501', false, false,
   now() - interval '7 hours')
ON CONFLICT (id) DO NOTHING;
