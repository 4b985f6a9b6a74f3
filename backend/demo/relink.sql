-- Points the demo rows' media URLs at the running gateway (psql variable `base`, e.g.
-- http://127.0.0.1:54321/storage/v1/object/public). Only the demo's own objects (names under
-- demo/) are rewritten, whatever port they were written with, so it can run on every start.

\set pattern '^http://127\\.0\\.0\\.1:[0-9]+/storage/v1/object/public/([a-z_-]+)/demo/'
\set replacement :base '/\\1/demo/'

UPDATE public.profiles
SET avatar_url = regexp_replace(avatar_url, :'pattern', :'replacement'),
    profile_url = regexp_replace(profile_url, :'pattern', :'replacement'),
    banner_url = regexp_replace(banner_url, :'pattern', :'replacement')
WHERE avatar_url ~ :'pattern' OR profile_url ~ :'pattern' OR banner_url ~ :'pattern';

UPDATE public.communities
SET avatar_url = regexp_replace(avatar_url, :'pattern', :'replacement'),
    cover_url = regexp_replace(cover_url, :'pattern', :'replacement')
WHERE avatar_url ~ :'pattern' OR cover_url ~ :'pattern';

UPDATE public.community_messages
SET media_url = regexp_replace(media_url, :'pattern', :'replacement'),
    file_url = regexp_replace(file_url, :'pattern', :'replacement')
WHERE media_url ~ :'pattern' OR file_url ~ :'pattern';

-- Moment thumbnails, and the pictures a bundle lists inside its metadata.
\set inner_pattern 'http://127\\.0\\.0\\.1:[0-9]+/storage/v1/object/public/([a-z_-]+)/demo/'
UPDATE public.community_messages
SET thumbnail_url = regexp_replace(thumbnail_url, :'pattern', :'replacement'),
    attachment_metadata = regexp_replace(attachment_metadata::text, :'inner_pattern',
                                         :'replacement', 'g')::jsonb
WHERE thumbnail_url ~ :'pattern' OR attachment_metadata::text ~ :'inner_pattern';

UPDATE public.mini_chat_messages
SET media_url = regexp_replace(media_url, :'pattern', :'replacement')
WHERE media_url ~ :'pattern';

-- A song's cover and preview sit in its metadata.
\set inner 'http://127\\.0\\.0\\.1:[0-9]+/storage/v1/object/public/([a-z_-]+)/demo/'
UPDATE public.mini_chat_messages
SET metadata = regexp_replace(metadata::text, :'inner', :'replacement', 'g')::jsonb
WHERE metadata::text ~ :'inner';

UPDATE public.communities_notifier
SET sender_avatar = regexp_replace(sender_avatar, :'pattern', :'replacement'),
    community_avatar = regexp_replace(community_avatar, :'pattern', :'replacement')
WHERE sender_avatar ~ :'pattern' OR community_avatar ~ :'pattern';

UPDATE public.notifications
SET sender_avatar = regexp_replace(sender_avatar, :'pattern', :'replacement'),
    community_avatar = regexp_replace(community_avatar, :'pattern', :'replacement')
WHERE sender_avatar ~ :'pattern' OR community_avatar ~ :'pattern';

-- The demo drops keep their addresses inside their rows and JSON payloads too.
\set anywhere 'http://127\\.0\\.0\\.1:[0-9]+/storage/v1/object/public/([a-z_-]+)/demo/'

UPDATE public.moments
SET media_url = regexp_replace(media_url, :'anywhere', :'replacement', 'g'),
    moment_overlays = regexp_replace(moment_overlays::text, :'anywhere', :'replacement', 'g')::jsonb,
    moment_music = regexp_replace(moment_music::text, :'anywhere', :'replacement', 'g')::jsonb,
    editor_metadata =
      regexp_replace(editor_metadata::text, :'anywhere', :'replacement', 'g')::jsonb
WHERE id LIKE 'moment-demo-%';

UPDATE public.moment_assets
SET metadata = regexp_replace(metadata::text, :'anywhere', :'replacement', 'g')::jsonb
WHERE moment_id LIKE 'moment-demo-%';

UPDATE public.community_messages
SET attachment_metadata =
      regexp_replace(attachment_metadata::text, :'anywhere', :'replacement', 'g')::jsonb
WHERE moment_id LIKE 'moment-demo-%';
