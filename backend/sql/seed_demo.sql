-- Demo data for a local backend started with --demo. Fixed ids; running it
-- again leaves existing rows alone. Times are relative to the first run.
-- Pictures and media are the files of backend/demo/storage, put into the local storage by
-- scripts/localbackend; their URLs are written with port 0 here and pointed at the gateway's
-- port by backend/demo/relink.sql once it listens.

SET client_min_messages = warning;

INSERT INTO public.communities_config (id, under_maintenance, maintenance_title,
                                       maintenance_message, maintenance_eta)
VALUES (1, false, NULL, NULL, NULL)
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.profiles (id, username, above_name, display_name, avatar_url, profile_url,
                             banner_url, bio, is_private, is_verified, is_verified_max,
                             profile_platform, created_at)
VALUES
  ('d0000000-0000-4000-8000-000000000001', 'ava', 'Ava Hart', 'Ava Hart',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/avatars/ava.png',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/avatars/ava.png',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/banners/ava.png', 'Community builder. Coffee first.',
   false, true, false, 'both', now() - interval '400 days'),
  ('d0000000-0000-4000-8000-000000000002', 'ben', 'Ben Ortiz', 'Ben Ortiz',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/avatars/ben.png', NULL, NULL, 'Night shift, day dreams.',
   false, false, false, 'korvantis', now() - interval '200 days'),
  ('d0000000-0000-4000-8000-000000000003', 'chloe', 'Chloe Lin', 'Chloe Lin',
   NULL, NULL, NULL, 'Designer. Grids and gradients.',
   true, true, true, 'communities', now() - interval '90 days'),
  ('d0000000-0000-4000-8000-000000000004', 'dev', 'Dev Patel', 'Dev Patel',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/avatars/dev.png',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/avatars/dev.png',
   NULL, NULL, false, false, false, 'korvantis', now() - interval '30 days'),
  ('d0000000-0000-4000-8000-000000000005', 'emma', NULL, NULL,
   NULL, NULL, NULL, NULL, false, false, false, 'communities', now() - interval '3 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.communities (id, owner_id, name, slug, description, avatar_url, cover_url,
                                card_asset, is_public, is_verified, member_count, post_count,
                                last_activity_at, community_category, created_at, chat_enabled,
                                settings, share_link, auto_join_enabled, posting_permission,
                                tags, status, metadata)
VALUES
  ('c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   'Korvantis Lounge', 'korvantis-lounge', 'The official hangout of the Korvantis community.',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/lounge.png',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/lounge_cover.png',
   'assets/3.png', true, true, 4, 0, NULL, 'General', now() - interval '120 days', true,
   '{}'::jsonb, 'https://communities.korvantis.com/c/korvantis-lounge', true, 'members',
   '["General"]'::jsonb, 'active', '{"share_link": "https://communities.korvantis.com/c/korvantis-lounge"}'::jsonb),
  ('c0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000002',
   'Night Owls', 'night-owls', 'For everyone awake after midnight.',
   NULL, NULL, 'assets/8.png', true, false, 3, 0, NULL, 'Lifestyle', now() - interval '60 days', true,
   '{"members_can_send_drops": true}'::jsonb, NULL, true, 'members',
   '["General"]'::jsonb, 'active', '{}'::jsonb),
  ('c0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000003',
   'Design Circle', 'design-circle', 'Critique, share and learn. Members are approved.',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/design.png',
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/design_cover.png',
   NULL, false, true, 2, 0, NULL, 'Art', now() - interval '45 days', true,
   '{"approve_new_members": true, "only_admins_can_send": false}'::jsonb, NULL, false, 'members',
   '["General"]'::jsonb, 'active', '{}'::jsonb),
  ('c0000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000004',
   'Retro Games', 'retro-games', 'Pixels, cartridges and high scores.',
   NULL, NULL, 'assets/7.png', true, false, 2, 0, NULL, 'Gaming', now() - interval '10 days', true,
   '{"only_admins_can_send": true}'::jsonb, NULL, true, 'admins',
   '["General"]'::jsonb, 'active', '{}'::jsonb)
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.community_members (id, community_id, user_id, role, status, muted,
                                      is_important, joined_at)
VALUES
  ('e0000000-0000-4000-8000-000000000101', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'owner', 'active', false, true, now() - interval '120 days'),
  ('e0000000-0000-4000-8000-000000000102', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'admin', 'active', false, false, now() - interval '100 days'),
  ('e0000000-0000-4000-8000-000000000103', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'member', 'active', false, false, now() - interval '40 days'),
  ('e0000000-0000-4000-8000-000000000104', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', 'member', 'active', true, false, now() - interval '20 days'),
  ('e0000000-0000-4000-8000-000000000105', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000005', 'member', 'left', false, false, now() - interval '3 days'),
  ('e0000000-0000-4000-8000-000000000201', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000002', 'owner', 'active', false, false, now() - interval '60 days'),
  ('e0000000-0000-4000-8000-000000000202', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000001', 'member', 'active', false, false, now() - interval '50 days'),
  ('e0000000-0000-4000-8000-000000000203', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000004', 'member', 'active', false, false, now() - interval '9 days'),
  ('e0000000-0000-4000-8000-000000000301', 'c0000000-0000-4000-8000-000000000003',
   'd0000000-0000-4000-8000-000000000003', 'owner', 'active', false, false, now() - interval '45 days'),
  ('e0000000-0000-4000-8000-000000000302', 'c0000000-0000-4000-8000-000000000003',
   'd0000000-0000-4000-8000-000000000001', 'admin', 'active', false, true, now() - interval '44 days'),
  ('e0000000-0000-4000-8000-000000000401', 'c0000000-0000-4000-8000-000000000004',
   'd0000000-0000-4000-8000-000000000004', 'owner', 'active', false, false, now() - interval '10 days'),
  ('e0000000-0000-4000-8000-000000000402', 'c0000000-0000-4000-8000-000000000004',
   'd0000000-0000-4000-8000-000000000002', 'member', 'active', false, false, now() - interval '8 days')
ON CONFLICT (id) DO NOTHING;

-- The demo communities count their seeded members: the member trigger has added each new row to
-- the count written above.
UPDATE public.communities c
SET member_count = (SELECT count(*) FROM public.community_members m
                    WHERE m.community_id = c.id AND m.status = 'active')
WHERE c.id::text LIKE 'c0000000-%';

-- The backend stamps left_at when the row is made: moved back a day once, on the fresh row.
UPDATE public.community_members
SET left_at = now() - interval '1 day', rejoin_after = now() - interval '1 day' + interval '600 seconds',
    updated_at = now() - interval '1 day'
WHERE id = 'e0000000-0000-4000-8000-000000000105'
  AND (left_at IS NULL OR left_at > now() - interval '1 hour');

INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       media_url, file_url, media_duration, media_size,
                                       attachment_metadata, metadata, is_system_event, event_type,
                                       event_metadata, reply_to_message_id, created_at)
VALUES
  ('f0000000-0000-4000-8000-000000000101', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'Welcome to the Lounge! Say hi 👋', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, now() - interval '4 days'),
  ('f0000000-0000-4000-8000-000000000102', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'Hi everyone!', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL,
   'f0000000-0000-4000-8000-000000000101', now() - interval '4 days' + interval '5 minutes'),
  ('f0000000-0000-4000-8000-000000000103', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', '', 'gif',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/wave.gif', NULL, NULL, NULL, NULL,
   '{}'::jsonb, false, NULL, NULL, NULL, now() - interval '3 days'),
  ('f0000000-0000-4000-8000-000000000104', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', 'Sunset from the office', 'image',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/messages/sunset.jpg',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/messages/sunset.jpg', NULL, 16172,
   '{"filename": "sunset.jpg", "size": 16172}'::jsonb, NULL, false, NULL, NULL, NULL,
   now() - interval '2 days'),
  ('f0000000-0000-4000-8000-000000000105', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'Voice message', 'voice_note',
   'http://127.0.0.1:0/storage/v1/object/public/voice-messages/demo/voice/hello.mp3',
   'http://127.0.0.1:0/storage/v1/object/public/voice-messages/demo/voice/hello.mp3',
   3, 9288, NULL, NULL, false, NULL, NULL, NULL, now() - interval '1 day'),
  ('f0000000-0000-4000-8000-000000000106', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'ava removed emma from the community', 'system',
   NULL, NULL, NULL, NULL, NULL, NULL, true, 'member_removed',
   '{"actor_username": "ava", "target_username": "emma", "user_id": "d0000000-0000-4000-8000-000000000005"}'::jsonb, NULL,
   now() - interval '1 day' + interval '1 hour'),
  ('f0000000-0000-4000-8000-000000000107', 'c0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'Who is joining the meetup on Friday?', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, now() - interval '3 hours'),
  ('f0000000-0000-4000-8000-000000000201', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000002', 'Anyone else up?', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, now() - interval '2 days'),
  ('f0000000-0000-4000-8000-000000000202', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000001', 'Always 🦉', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, now() - interval '2 days' + interval '2 minutes'),
  ('f0000000-0000-4000-8000-000000000203', 'c0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000004', '', 'gif',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/owl.gif', NULL, NULL, NULL, NULL,
   '{}'::jsonb, false, NULL, NULL, NULL, now() - interval '5 hours'),
  ('f0000000-0000-4000-8000-000000000301', 'c0000000-0000-4000-8000-000000000003',
   'd0000000-0000-4000-8000-000000000003', 'New palette exploration', 'image',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/messages/palette.png',
   'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/messages/palette.png', NULL, 3432,
   '{"filename": "palette.png", "size": 3432}'::jsonb, NULL, false, NULL, NULL, NULL,
   now() - interval '6 days'),
  ('f0000000-0000-4000-8000-000000000302', 'c0000000-0000-4000-8000-000000000003',
   'd0000000-0000-4000-8000-000000000001', 'Love the second swatch.', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL,
   'f0000000-0000-4000-8000-000000000301', now() - interval '5 days'),
  ('f0000000-0000-4000-8000-000000000401', 'c0000000-0000-4000-8000-000000000004',
   'd0000000-0000-4000-8000-000000000004', 'High score thread: post your best runs here.', 'text',
   NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL, now() - interval '7 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.community_message_reactions (id, message_id, user_id, emoji)
VALUES
  ('b0000000-0000-4000-8000-000000000001', 'f0000000-0000-4000-8000-000000000101',
   'd0000000-0000-4000-8000-000000000002', '❤️'),
  ('b0000000-0000-4000-8000-000000000002', 'f0000000-0000-4000-8000-000000000101',
   'd0000000-0000-4000-8000-000000000003', '❤️'),
  ('b0000000-0000-4000-8000-000000000003', 'f0000000-0000-4000-8000-000000000104',
   'd0000000-0000-4000-8000-000000000001', '🔥'),
  ('b0000000-0000-4000-8000-000000000004', 'f0000000-0000-4000-8000-000000000202',
   'd0000000-0000-4000-8000-000000000002', '😂')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.message_threads (id, message_id, community_id, sender_id, comment_text,
                                    created_at)
VALUES
  ('b1000000-0000-4000-8000-000000000001', 'f0000000-0000-4000-8000-000000000107',
   'c0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   'Count me in!', now() - interval '2 hours')
ON CONFLICT (id) DO NOTHING;
UPDATE public.community_messages SET has_thread = true
WHERE id = 'f0000000-0000-4000-8000-000000000107' AND has_thread IS NOT true;

-- Participants are ordered as text: ava < ben < chloe by id.
INSERT INTO public.mini_chats (id, participant_low, participant_high, created_by, created_at)
VALUES
  ('a1000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   now() - interval '3 days'),
  ('a1000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000003',
   now() - interval '2 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.mini_chat_messages (id, chat_id, sender_id, receiver_id, message_text,
                                       message_type, media_url, metadata, created_at)
VALUES
  ('a2000000-0000-4000-8000-000000000001', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   'Thanks for moderating the Lounge!', 'text', NULL, '{}'::jsonb, now() - interval '3 days'),
  ('a2000000-0000-4000-8000-000000000002', 'a1000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'Any time 🙌', 'text', NULL, '{}'::jsonb, now() - interval '3 days' + interval '10 minutes'),
  ('a2000000-0000-4000-8000-000000000003', 'a1000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001',
   'GIF', 'gif', 'http://127.0.0.1:0/storage/v1/object/public/attachments/demo/gifs/confetti.gif',
   '{"provider": "giphy"}'::jsonb, now() - interval '2 days'),
  ('a2000000-0000-4000-8000-000000000004', 'a1000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001',
   'Can you review my mockups tonight?', 'text', NULL, '{}'::jsonb, now() - interval '4 hours')
ON CONFLICT (id) DO NOTHING;

-- Ava has read her chat with Ben but not Chloe's latest message.
INSERT INTO public.mini_chat_read_states (chat_id, user_id, last_read_at)
VALUES
  ('a1000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   now() - interval '2 days'),
  ('a1000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   now() - interval '3 days' + interval '10 minutes'),
  ('a1000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   now() - interval '2 days')
ON CONFLICT (chat_id, user_id) DO NOTHING;

INSERT INTO public.followers (id, follower_id, following_id, status, created_at)
VALUES
  ('b2000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
   'd0000000-0000-4000-8000-000000000001', 'accepted', now() - interval '90 days'),
  ('b2000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
   'd0000000-0000-4000-8000-000000000001', 'accepted', now() - interval '30 days'),
  ('b2000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'accepted', now() - interval '30 days'),
  ('b2000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000004',
   'd0000000-0000-4000-8000-000000000003', 'pending', now() - interval '1 day')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.saved_communities (id, profile_id, community_id)
VALUES ('b3000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
        'c0000000-0000-4000-8000-000000000002')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.notifications (id, receiver_id, sender_id, type, message, is_read, created_at)
VALUES ('b4000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
        'd0000000-0000-4000-8000-000000000002', 'new_follower', 'ben: started following you',
        false, now() - interval '90 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.creator_partner_programs (creator_id, is_active, monetization_unlocked,
                                             verified_badge, program_tier, approved_at, updated_at)
VALUES ('d0000000-0000-4000-8000-000000000001', true, true, true, 'partner',
        now() - interval '60 days', now() - interval '60 days')
ON CONFLICT (creator_id) DO NOTHING;

INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, lifetime_earnings, last_settlement)
VALUES ('d0000000-0000-4000-8000-000000000001', 42.50, 118.75, now() - interval '1 day')
ON CONFLICT (creator_id) DO NOTHING;

INSERT INTO public.creator_zap_scores (creator_id, current_zap_score, lifetime_zap_score, updated_at)
VALUES ('d0000000-0000-4000-8000-000000000001', 37, 412, now() - interval '1 day')
ON CONFLICT (creator_id) DO NOTHING;

INSERT INTO public.creator_daily_earnings (id, creator_id, date, earning, total_zaps)
VALUES
  ('b5000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   current_date - 2, 3.25, 26),
  ('b5000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   current_date - 1, 4.60, 37)
ON CONFLICT (id) DO NOTHING;

-- A longer Lounge history (120 older messages, one every 40 minutes before the welcome), so that
-- the chat pages back through more than its cache holds.
INSERT INTO public.community_messages (id, community_id, sender_id, message_text, message_type,
                                       created_at)
SELECT 'f0000000-0000-4000-8000-' || lpad((1000 + n)::text, 12, '0'),
       'c0000000-0000-4000-8000-000000000001',
       'd0000000-0000-4000-8000-00000000000' || (1 + n % 4),
       (ARRAY['Morning all', 'Anyone tried the new cafe?', 'Back from the gym',
              'That match last night!', 'Sharing a playlist later', 'Who is around this weekend?',
              'Coffee count: 3', 'Great idea, count me in'])[1 + n % 8] || ' (#' || n || ')',
       'text', now() - interval '4 days' - n * interval '40 minutes'
FROM generate_series(1, 120) AS n
ON CONFLICT (id) DO NOTHING;

-- Inbox: community notices and notifications of each kind for ava, and pending follow requests.
-- Most rows leave their pictures to the inbox, which finds them by sender and community name.
INSERT INTO public.communities_notifier (id, creator_id, title, message, sender_name,
                                         sender_username, sender_avatar, community_name,
                                         community_avatar, is_read, created_at)
VALUES
  ('b6000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
   '💧 New drop in Night Owls', 'ben posted a new drop: midnight playlist', 'ben', NULL, NULL,
   NULL, NULL, false, now() - interval '20 minutes'),
  ('b6000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'New member joined', 'chloe joined Korvantis Lounge', NULL, 'chloe', NULL,
   'Korvantis Lounge', NULL, false, now() - interval '3 hours'),
  ('b6000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001',
   'Security alert', 'New login to your account from a desktop computer', 'Korvantis', NULL,
   NULL, NULL, NULL, false, now() - interval '2 days'),
  ('b6000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000001',
   'A member left from Design Circle', 'emma left the community', 'emma', NULL, NULL, NULL,
   'http://127.0.0.1:0/storage/v1/object/public/korvantis_public/demo/communities/design.png',
   true, now() - interval '5 days'),
  ('b6000000-0000-4000-8000-000000000005', 'd0000000-0000-4000-8000-000000000001',
   'New request', 'dev: asked to become a moderator of Retro Games', NULL, NULL, NULL,
   'Retro Games', NULL, true, now() - interval '12 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.notifications (id, receiver_id, sender_id, type, message, is_read, read_at,
                                  community_name, community_avatar, sender_avatar, created_at)
VALUES
  ('b4000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000003', 'mini_chat_message',
   'chloe: Can you review my mockups tonight?', false, NULL, NULL, NULL, NULL,
   now() - interval '4 hours'),
  ('b4000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000002', 'community_message', 'ben: Anyone else up?', false,
   now() - interval '1 day', 'Night Owls', NULL, NULL, now() - interval '2 days'),
  ('b4000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000001',
   'd0000000-0000-4000-8000-000000000004', 'mention',
   'dev: @ava the high score thread is waiting for you', false, NULL, 'Retro Games', NULL, NULL,
   now() - interval '20 days')
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.followers (id, follower_id, following_id, status, created_at)
VALUES
  ('b2000000-0000-4000-8000-000000000005', 'd0000000-0000-4000-8000-000000000004',
   'd0000000-0000-4000-8000-000000000001', 'pending', now() - interval '2 hours'),
  ('b2000000-0000-4000-8000-000000000006', 'd0000000-0000-4000-8000-000000000005',
   'd0000000-0000-4000-8000-000000000001', 'pending', now() - interval '3 days')
ON CONFLICT (id) DO NOTHING;
