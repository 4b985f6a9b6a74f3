-- Demo drops of every kind the moment viewer plays (picture, video, audio, document, text,
-- link, several items) and the drop cards in the Lounge that open them. Media live under
-- attachments/demo/moments/ (backend/demo/storage); relink.sql points them at the gateway.
-- Idempotent: fixed ids, ON CONFLICT DO NOTHING.

\set base 'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/moments'

INSERT INTO public.moments (id, user_id, caption, media_url, media_type, moment_type, drop_type,
                            external_title, in_drop_title, downloads_allowed,
                            monetize_to_watch_limit, moment_overlays, moment_music,
                            editor_metadata, attachment_metadata, created_at)
VALUES
  ('moment-demo-picture', 'd0000000-0000-4000-8000-000000000001', 'Aurora over the lake',
   :'base' || '/aurora.jpg', 'image', 'image', NULL, 'Northern lights',
   'Taken at 2 am from the jetty. The sky moved faster than the camera.', true, 0,
   jsonb_build_array(
     jsonb_build_object('type', 'text', 'text', 'Look up tonight', 'x', 0.5, 'y', 0.3,
                        'color', 'FFFFFF', 'fontSize', 24),
     jsonb_build_object('type', 'link', 'x', 0.5, 'y', 0.62, 'text', 'Sky watching guide',
                        'linkMetadata', jsonb_build_object('url', :'base' || '/field-guide.pdf',
                          'title', 'Sky watching guide', 'domain', 'demo files')),
     jsonb_build_object('type', 'drawing', 'strokes', jsonb_build_array(
       jsonb_build_object('color', 'FFE066', 'stroke_width', 5,
                          'points', '[[0.15,0.8],[0.3,0.75],[0.45,0.82],[0.6,0.76]]'::jsonb)))),
   jsonb_build_object('title', 'Night tune', 'preview_url', :'base' || '/tune.mp3'),
   NULL, NULL, now() - interval '30 hours'),
  ('moment-demo-video', 'd0000000-0000-4000-8000-000000000002', 'Waves at dawn',
   :'base' || '/waves.mp4', 'video', 'video', NULL, 'Waves at dawn', NULL, false, 0, NULL, NULL,
   NULL, NULL, now() - interval '29 hours'),
  ('moment-demo-audio', 'd0000000-0000-4000-8000-000000000003', 'chime.mp3',
   :'base' || '/chime.mp3', 'audio', 'audio', NULL, 'Morning chime', NULL, true, 0, NULL, NULL,
   NULL, NULL, now() - interval '28 hours'),
  ('moment-demo-document', 'd0000000-0000-4000-8000-000000000004', 'field-guide.pdf',
   :'base' || '/field-guide.pdf', 'file', 'file', NULL, 'Field guide', 'Birds of the lake shore',
   true, 0, NULL, NULL, NULL, NULL, now() - interval '27 hours'),
  ('moment-demo-text', 'd0000000-0000-4000-8000-000000000001', NULL, NULL, NULL, NULL, 'text',
   'A note for the Lounge', NULL, false, 0, NULL, NULL,
   jsonb_build_object(
     'canvas', jsonb_build_object('width', 360, 'height', 500),
     'canvas_bg_color', 3,
     'elements', jsonb_build_array(
       jsonb_build_object('id', 't1', 'type', 'text', 'x', 0.5, 'y', 0.28, 'z', 2,
                          'data', jsonb_build_object('text', 'Movie night is Friday!',
                                                     'size', 30, 'isBold', true,
                                                     'color', 'FFFFFF')),
       jsonb_build_object('id', 't2', 'type', 'text', 'x', 0.5, 'y', 0.5, 'z', 1,
                          'rotation', -0.08,
                          'data', jsonb_build_object('text', 'Bring snacks, pick a film.',
                                                     'size', 20, 'color', 'FFF3C4')),
       jsonb_build_object('id', 't3', 'type', 'text', 'x', 0.5, 'y', 0.72, 'z', 3,
                          'data', jsonb_build_object('storyMode', true,
                                                     'storyTitle', 'How we vote',
                                                     'storyBody', 'Everyone names one film. We draw three and vote with emoji.')),
       jsonb_build_object('id', 'd1', 'type', 'drawing', 'z', 0,
                          'strokes', jsonb_build_array(jsonb_build_object(
                            'color', 'FFFFFF', 'stroke_width', 4,
                            'points', '[[0.2,0.36],[0.5,0.38],[0.8,0.36]]'::jsonb))))),
   NULL, now() - interval '26 hours'),
  ('moment-demo-link', 'd0000000-0000-4000-8000-000000000002', NULL, NULL, NULL, NULL, 'link',
   'A good read', NULL, false, 0, NULL, NULL,
   jsonb_build_object(
     'is_link', true,
     'canvas_bg_color', 1,
     'link_data', jsonb_build_object('url', :'base' || '/field-guide.pdf',
                                     'title', 'Lake birds, a short guide',
                                     'description', 'Which birds you will meet on the shore.'),
     'elements', jsonb_build_array(
       jsonb_build_object('id', 'l1', 'type', 'link', 'x', 0.5, 'y', 0.45,
                          'data', jsonb_build_object('text', 'Lake birds, a short guide',
                            'linkMetadata', jsonb_build_object(
                              'url', :'base' || '/field-guide.pdf',
                              'title', 'Lake birds, a short guide',
                              'domain', 'demo files',
                              'description', 'Which birds you will meet on the shore.'))),
       jsonb_build_object('id', 'l2', 'type', 'text', 'x', 0.5, 'y', 0.2,
                          'data', jsonb_build_object('text', 'Worth ten minutes', 'size', 24,
                                                     'isBold', true)))),
   NULL, now() - interval '25 hours'),
  ('moment-demo-items', 'd0000000-0000-4000-8000-000000000004', 'Weekend trip', NULL, 'image',
   'image', NULL, 'Weekend trip', 'Three things from the weekend', true, 0, NULL, NULL, NULL,
   NULL, now() - interval '24 hours')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.moment_assets (id, moment_id, user_id, asset_type, r2_key, bucket, mime_type,
                                  layer_index, metadata)
VALUES
  ('moment-demo-items-1', 'moment-demo-items', 'd0000000-0000-4000-8000-000000000004', 'image',
   'demo/moments/dusk.jpg', 'attachments', 'image/jpeg', 0,
   jsonb_build_object('url', :'base' || '/dusk.jpg', 'filename', 'dusk.jpg')),
  ('moment-demo-items-2', 'moment-demo-items', 'd0000000-0000-4000-8000-000000000004', 'image',
   'demo/moments/aurora.jpg', 'attachments', 'image/jpeg', 1,
   jsonb_build_object('url', :'base' || '/aurora.jpg', 'filename', 'aurora.jpg')),
  ('moment-demo-items-3', 'moment-demo-items', 'd0000000-0000-4000-8000-000000000004', 'file',
   'demo/moments/field-guide.pdf', 'attachments', 'application/pdf', 2,
   jsonb_build_object('url', :'base' || '/field-guide.pdf', 'filename', 'field-guide.pdf'))
ON CONFLICT (id) DO NOTHING;

-- The drop cards in the Lounge, one per kind, posted yesterday.
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       media_url, moment_id, attachment_metadata, created_at)
SELECT 'f2500000-0000-4000-8000-00000000000' || n, 'c0000000-0000-4000-8000-000000000001',
       m.user_id, COALESCE(m.external_title, ''), 'moment', m.media_url, m.id,
       CASE WHEN m.media_type = 'image' AND m.media_url IS NOT NULL
            THEN jsonb_build_object('thumbnail_url', m.media_url) ELSE '{}'::jsonb END,
       now() - interval '20 hours' + n * interval '3 minutes'
FROM (VALUES (1, 'moment-demo-picture'), (2, 'moment-demo-video'), (3, 'moment-demo-audio'),
             (4, 'moment-demo-document'), (5, 'moment-demo-text'), (6, 'moment-demo-link'),
             (7, 'moment-demo-items')) AS d (n, id)
JOIN public.moments m ON m.id = d.id
ON CONFLICT (id) DO NOTHING;
