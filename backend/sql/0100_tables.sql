-- Every table the client reads or writes.
-- Ids are text (slugs and mixed id kinds meet in the same filters), times are
-- timestamptz in a UTC database, JSON is jsonb. Flags that readers filter with
-- "=eq.false" are NOT NULL so that ordinary rows match.

SET client_min_messages = warning;

-- Start-up, sign-in and shared services -------------------------------------

CREATE TABLE IF NOT EXISTS public.communities_config (
  id integer PRIMARY KEY,
  under_maintenance boolean NOT NULL DEFAULT false,
  maintenance_title text,
  maintenance_message text,
  maintenance_eta text
);

CREATE TABLE IF NOT EXISTS public.profiles (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  username text,
  above_name text,
  display_name text,
  avatar_url text,
  profile_url text,
  banner_url text,
  banner_updated_at timestamptz,
  bio text,
  is_private boolean DEFAULT false,
  is_verified boolean DEFAULT false,
  is_verified_max boolean DEFAULT false,
  profile_platform text DEFAULT 'korvantis',
  auth_user_id text,
  user_id text,
  followers_count integer NOT NULL DEFAULT 0,
  following_count integer NOT NULL DEFAULT 0,
  created_at timestamptz DEFAULT now(),
  updated_at timestamptz
);

-- Blank names belong to unfinished sign-ups and may repeat.
CREATE UNIQUE INDEX IF NOT EXISTS profiles_username_lower_key
  ON public.profiles (lower(username))
  WHERE username IS NOT NULL AND btrim(username) <> '';

CREATE TABLE IF NOT EXISTS public.user_accounts (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  profile_id text NOT NULL,
  auth_user_id text,
  user_id text,
  installation_id text NOT NULL,
  avatar_url text,
  banner_url text,
  login_type text,
  device_name text,
  -- Bindings are listed oldest first, also when made in one transaction.
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  updated_at timestamptz,
  CONSTRAINT user_accounts_installation_profile_key UNIQUE (installation_id, profile_id)
);
CREATE INDEX IF NOT EXISTS user_accounts_profile_id_idx ON public.user_accounts (profile_id);
CREATE INDEX IF NOT EXISTS user_accounts_auth_user_id_idx ON public.user_accounts (auth_user_id);

CREATE TABLE IF NOT EXISTS public.fcm_tokens (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  token text NOT NULL,
  user_id text,
  app_name text,
  is_active boolean,
  device_id text,
  device_model text,
  platform text,
  updated_at timestamptz DEFAULT now(),
  created_at timestamptz DEFAULT now(),
  CONSTRAINT fcm_tokens_token_key UNIQUE (token)
);

CREATE TABLE IF NOT EXISTS public.user_presence (
  user_id text PRIMARY KEY,
  online boolean,
  current_chat_id text,
  last_seen timestamptz
);

-- Home shell and discovery -------------------------------------------------------

CREATE TABLE IF NOT EXISTS public.communities (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  owner_id text,
  created_by text,
  creator_id text,
  name text,
  slug text,
  description text,
  avatar_url text,
  cover_url text,
  card_asset text,
  is_public boolean DEFAULT true,
  is_verified boolean DEFAULT false,
  member_count integer DEFAULT 0,
  post_count integer DEFAULT 0,
  last_activity_at timestamptz,
  community_category text,
  created_at timestamptz DEFAULT now(),
  updated_at timestamptz,
  chat_enabled boolean DEFAULT true,
  admin_ids jsonb,
  members_can_send_drops boolean,
  in_community_monetization_enabled boolean DEFAULT false,
  settings jsonb NOT NULL DEFAULT '{}'::jsonb,
  share_link text,
  auto_join_enabled boolean,
  posting_permission text,
  tags jsonb,
  status text,
  metadata jsonb,
  group_id text,
  can_send_messages boolean,
  CONSTRAINT communities_slug_key UNIQUE (slug)
);
CREATE INDEX IF NOT EXISTS communities_owner_id_idx ON public.communities (owner_id);

CREATE TABLE IF NOT EXISTS public.community_members (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text NOT NULL REFERENCES public.communities (id) ON DELETE CASCADE,
  user_id text NOT NULL REFERENCES public.profiles (id) ON DELETE CASCADE,
  role text DEFAULT 'member',
  status text DEFAULT 'active',
  muted boolean DEFAULT false,
  notification_level text,
  is_favorite boolean DEFAULT false,
  meme_autoplay_enabled boolean,
  is_important boolean DEFAULT false,
  nickname text,
  joined_at timestamptz DEFAULT now(),
  last_seen_at timestamptz,
  left_at timestamptz,
  rejoin_after timestamptz,
  updated_at timestamptz,
  profile_id text,
  is_banned boolean NOT NULL DEFAULT false,
  CONSTRAINT community_members_community_user_key UNIQUE (community_id, user_id)
);
CREATE INDEX IF NOT EXISTS community_members_user_id_idx ON public.community_members (user_id);
CREATE INDEX IF NOT EXISTS community_members_profile_id_idx ON public.community_members (profile_id);

-- Community chat ---------------------------------------------------------------

CREATE TABLE IF NOT EXISTS public.community_messages (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text NOT NULL REFERENCES public.communities (id) ON DELETE CASCADE,
  sender_id text,
  message_text text,
  message_type text,
  media_url text,
  file_url text,
  moment_id text,
  attachment_type text,
  storage_type text,
  attachment_metadata jsonb,
  metadata jsonb,
  media_duration integer,
  media_size bigint,
  reply_to_message_id text,
  is_pinned boolean DEFAULT false,
  pinned_at timestamptz,
  pinned_by text,
  updated_at timestamptz,
  is_edited boolean DEFAULT false,
  edited_at timestamptz,
  original_text text,
  text_font_family text,
  text_font_mode text,
  text_style_metadata jsonb,
  deleted_for_user_ids jsonb DEFAULT '[]'::jsonb,
  is_deleted_for_everyone boolean DEFAULT false,
  is_deleted boolean NOT NULL DEFAULT false,
  deleted_by_admin boolean DEFAULT false,
  deleted_at timestamptz,
  is_system_event boolean NOT NULL DEFAULT false,
  event_type text,
  event_metadata jsonb,
  link_url text,
  link_title text,
  has_thread boolean DEFAULT false,
  thread_admin_only boolean DEFAULT false,
  is_forwarded boolean DEFAULT false,
  drop_type text,
  bg_type text,
  bg_style text,
  quote_text text,
  poll_question text,
  poll_options jsonb,
  thumbnail_url text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS community_messages_community_created_idx
  ON public.community_messages (community_id, created_at DESC);

CREATE TABLE IF NOT EXISTS public.community_message_reactions (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  message_id text NOT NULL REFERENCES public.community_messages (id) ON DELETE CASCADE,
  user_id text NOT NULL,
  emoji text NOT NULL,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT community_message_reactions_message_user_emoji_key UNIQUE (message_id, user_id, emoji)
);

CREATE TABLE IF NOT EXISTS public.message_threads (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  message_id text NOT NULL,
  community_id text,
  sender_id text REFERENCES public.profiles (id) ON DELETE CASCADE,
  comment_text text,
  reply_to_username text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS message_threads_message_id_idx ON public.message_threads (message_id);

CREATE TABLE IF NOT EXISTS public.saved_community_resources (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL,
  community_id text,
  message_id text NOT NULL,
  message_type text,
  message_text text,
  media_url text,
  sender_id text,
  sender_name text,
  community_name text,
  community_slug text,
  saved_at timestamptz DEFAULT now(),
  CONSTRAINT saved_community_resources_user_message_key UNIQUE (user_id, message_id)
);

CREATE TABLE IF NOT EXISTS public.user_reports (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  reporter_id text,
  reported_user_id text,
  content_type text,
  content_id text,
  community_id text,
  category text,
  custom_note text,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.community_events (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text,
  creator_id text,
  title text,
  description text,
  start_at timestamptz,
  end_at timestamptz,
  location_text text,
  latitude double precision,
  longitude double precision,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.saved_communities (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  profile_id text NOT NULL,
  community_id text NOT NULL REFERENCES public.communities (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT saved_communities_profile_community_key UNIQUE (profile_id, community_id)
);

CREATE TABLE IF NOT EXISTS public.scheduled_notifications (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  receiver_id text,
  sender_id text,
  community_id text,
  title text,
  body text,
  payload jsonb,
  scheduled_for timestamptz,
  delivered boolean NOT NULL DEFAULT false,
  delivered_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.moments (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text,
  caption text,
  inline_text text,
  is_processing boolean,
  media_url text,
  media_type text,
  moment_type text,
  attachment_type text,
  drop_type text,
  storage_type text,
  external_title text,
  in_drop_title text,
  quote_text text,
  poll_question text,
  poll_options jsonb,
  links jsonb,
  thumbnail_url text,
  downloads_allowed boolean DEFAULT false,
  external_open_allowed boolean DEFAULT false,
  monetize_to_watch_limit integer DEFAULT 0,
  is_locked boolean DEFAULT false,
  moment_overlays jsonb,
  moment_text_overlays jsonb,
  moment_sticker_overlays jsonb,
  moment_drawing_overlays jsonb,
  editor_metadata jsonb,
  editor_canvas jsonb,
  canvas_payload jsonb,
  attachment_metadata jsonb,
  bg_type text,
  bg_style integer,
  processing_status text,
  upload_stage text,
  processing_progress integer,
  media_ready boolean DEFAULT false,
  preview_ready boolean DEFAULT false,
  thumb_ready boolean DEFAULT false,
  is_deleted_for_everyone boolean DEFAULT false,
  is_deleted boolean DEFAULT false,
  deleted_by_admin boolean DEFAULT false,
  deleted_at timestamptz,
  feed_url text,
  hd_url text,
  thumb_url text,
  moment_music jsonb,
  music_label_position text,
  moment_crop jsonb,
  metadata jsonb,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.community_polls (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text,
  creator_id text,
  question text NOT NULL,
  description text,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.community_poll_options (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  poll_id text NOT NULL REFERENCES public.community_polls (id) ON DELETE CASCADE,
  option_text text NOT NULL,
  position integer
);
CREATE INDEX IF NOT EXISTS community_poll_options_poll_id_idx ON public.community_poll_options (poll_id);

CREATE TABLE IF NOT EXISTS public.community_poll_votes (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  poll_id text NOT NULL REFERENCES public.community_polls (id) ON DELETE CASCADE,
  option_id text NOT NULL REFERENCES public.community_poll_options (id) ON DELETE CASCADE,
  user_id text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT community_poll_votes_poll_user_key UNIQUE (poll_id, user_id)
);

-- Message content, inbox and mini chat --------------------------------------

CREATE TABLE IF NOT EXISTS public.mini_chats (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  participant_low text NOT NULL,
  participant_high text NOT NULL,
  created_by text,
  last_message text,
  last_message_type text,
  last_message_at timestamptz,
  last_sender_id text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT mini_chats_participants_key UNIQUE (participant_low, participant_high),
  CONSTRAINT mini_chats_participants_ordered CHECK (participant_low < participant_high COLLATE "C")
);
CREATE INDEX IF NOT EXISTS mini_chats_participant_high_idx ON public.mini_chats (participant_high);

CREATE TABLE IF NOT EXISTS public.mini_chat_messages (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  chat_id text NOT NULL REFERENCES public.mini_chats (id) ON DELETE CASCADE,
  sender_id text,
  receiver_id text,
  message_text text,
  message_type text,
  media_url text,
  metadata jsonb DEFAULT '{}'::jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  is_deleted boolean DEFAULT false,
  deleted_at timestamptz,
  deleted boolean DEFAULT false
);
CREATE INDEX IF NOT EXISTS mini_chat_messages_chat_created_idx
  ON public.mini_chat_messages (chat_id, created_at DESC);

CREATE TABLE IF NOT EXISTS public.mini_chat_read_states (
  chat_id text NOT NULL,
  user_id text NOT NULL,
  last_read_at timestamptz,
  PRIMARY KEY (chat_id, user_id)
);

CREATE TABLE IF NOT EXISTS public.notifications (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  receiver_id text,
  sender_id text,
  type text,
  message text,
  is_read boolean DEFAULT false,
  read_at timestamptz,
  community_name text,
  community_avatar text,
  sender_avatar text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS notifications_receiver_created_idx
  ON public.notifications (receiver_id, created_at DESC);

CREATE TABLE IF NOT EXISTS public.communities_notifier (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  creator_id text,
  title text,
  message text,
  sender_name text,
  sender_username text,
  sender_avatar text,
  community_name text,
  community_avatar text,
  is_read boolean DEFAULT false,
  read_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS communities_notifier_creator_created_idx
  ON public.communities_notifier (creator_id, created_at DESC);

CREATE TABLE IF NOT EXISTS public.followers (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  follower_id text NOT NULL,
  following_id text NOT NULL,
  status text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT followers_pair_key UNIQUE (follower_id, following_id)
);
CREATE INDEX IF NOT EXISTS followers_following_id_idx ON public.followers (following_id);

-- Moment viewer and monetisation ----------------------------------------------

CREATE TABLE IF NOT EXISTS public.moment_assets (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  moment_id text NOT NULL REFERENCES public.moments (id) ON DELETE CASCADE,
  user_id text,
  asset_type text,
  r2_key text,
  bucket text,
  mime_type text,
  size_bytes bigint,
  layer_index integer,
  item_caption text,
  canvas_bg_color integer,
  is_link boolean,
  link_data jsonb,
  metadata jsonb,
  custom_link_name text,
  show_link_bg boolean,
  text_font_family text,
  text_color text,
  is_text_bold boolean,
  position jsonb,
  transform jsonb,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS moment_assets_moment_id_idx ON public.moment_assets (moment_id, layer_index);

CREATE TABLE IF NOT EXISTS public.moment_unlock_settings (
  moment_id text PRIMARY KEY,
  owner_id text,
  required_count integer,
  max_required_count integer,
  unlock_mode text,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.moment_viewer_unlocks (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  moment_id text NOT NULL,
  viewer_id text NOT NULL,
  sender_id text,
  monetize_count integer DEFAULT 0,
  unlock_required_count integer DEFAULT 0,
  unlocked_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT moment_viewer_unlocks_moment_viewer_key UNIQUE (moment_id, viewer_id)
);

CREATE TABLE IF NOT EXISTS public.zap_score_events (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  creator_id text,
  actor_id text,
  viewer_id text,
  ad_network text,
  reward_id text NOT NULL,
  zap_delta integer,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT zap_score_events_reward_id_key UNIQUE (reward_id)
);

-- Community management ----------------------------------------------------------

CREATE TABLE IF NOT EXISTS public.community_join_requests (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text NOT NULL REFERENCES public.communities (id) ON DELETE CASCADE,
  user_id text NOT NULL,
  status text NOT NULL DEFAULT 'pending',
  message text,
  reviewed_by text,
  reviewed_at timestamptz,
  review_note text,
  created_at timestamptz NOT NULL DEFAULT now()
);
-- One open request per user and community.
CREATE UNIQUE INDEX IF NOT EXISTS community_join_requests_pending_key
  ON public.community_join_requests (community_id, user_id) WHERE status = 'pending';

CREATE TABLE IF NOT EXISTS public.community_reports (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  community_id text,
  reporter_id text,
  reason text,
  created_at timestamptz NOT NULL DEFAULT now()
);

-- Drops and thoughts ------------------------------------------------------------

CREATE TABLE IF NOT EXISTS public.notes (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text,
  content text,
  emoji text,
  emoji_corner text,
  emoji_rotation_degrees integer,
  share_mode text,
  note_type text,
  location_lat double precision,
  location_lng double precision,
  location_label text,
  media_url text,
  media_preview_url text,
  media_type text,
  expires_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS notes_created_at_idx ON public.notes (created_at DESC);

CREATE TABLE IF NOT EXISTS public.notes_media (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  note_id text NOT NULL,
  media_type text,
  media_url text,
  preview_url text,
  provider text,
  metadata jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT notes_media_note_id_key UNIQUE (note_id)
);

CREATE TABLE IF NOT EXISTS public.note_media (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  note_id text NOT NULL,
  media_type text,
  media_url text,
  preview_url text,
  provider text,
  metadata jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT note_media_note_id_key UNIQUE (note_id)
);

-- Profiles, settings and help -----------------------------------------------------

CREATE TABLE IF NOT EXISTS public.profile_music (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL,
  apple_music_id text,
  song_title text,
  song_artist text,
  song_cover_url text,
  song_preview_url text,
  is_active boolean,
  selected_at timestamptz
);
CREATE UNIQUE INDEX IF NOT EXISTS profile_music_active_user_key
  ON public.profile_music (user_id) WHERE is_active;

CREATE TABLE IF NOT EXISTS public.profile_links (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL,
  title text,
  url text,
  sort_order integer,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS profile_links_user_id_idx ON public.profile_links (user_id);

CREATE TABLE IF NOT EXISTS public.velto_help_centre_requests (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text,
  category text,
  subject text,
  problem_text text,
  requested_backup boolean,
  status text,
  priority text,
  source text,
  metadata jsonb,
  created_at timestamptz NOT NULL DEFAULT now()
);

-- Earnings and payouts ------------------------------------------------------------

CREATE TABLE IF NOT EXISTS public.creator_partner_programs (
  creator_id text PRIMARY KEY,
  is_active boolean DEFAULT false,
  monetization_unlocked boolean DEFAULT false,
  verified_badge boolean DEFAULT false,
  program_tier text DEFAULT 'standard',
  approved_at timestamptz,
  updated_at timestamptz
);

CREATE TABLE IF NOT EXISTS public.creator_wallets (
  creator_id text PRIMARY KEY,
  wallet_balance_usd numeric NOT NULL DEFAULT 0,
  lifetime_earnings numeric NOT NULL DEFAULT 0,
  last_settlement timestamptz
);

CREATE TABLE IF NOT EXISTS public.creator_zap_scores (
  creator_id text PRIMARY KEY,
  current_zap_score numeric NOT NULL DEFAULT 0,
  lifetime_zap_score numeric NOT NULL DEFAULT 0,
  updated_at timestamptz
);

CREATE TABLE IF NOT EXISTS public.creator_daily_earnings (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  creator_id text NOT NULL,
  date date NOT NULL,
  earning numeric NOT NULL DEFAULT 0,
  total_zaps integer NOT NULL DEFAULT 0,
  CONSTRAINT creator_daily_earnings_creator_date_key UNIQUE (creator_id, date)
);

CREATE TABLE IF NOT EXISTS public.withdrawal_requests (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL,
  amount numeric,
  amount_requested numeric,
  currency_requested text,
  currency_settlement text,
  fee_amount numeric,
  tax_amount numeric,
  method text,
  payout_channel text,
  status text NOT NULL DEFAULT 'pending',
  message text,
  destination_summary text,
  destination_last4 text,
  destination_country text,
  destination_meta jsonb,
  withdrawal_account_id text,
  idempotency_key text,
  requester_device_id text,
  requester_user_agent text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT withdrawal_requests_idempotency_key_key UNIQUE (idempotency_key)
);
CREATE INDEX IF NOT EXISTS withdrawal_requests_user_created_idx
  ON public.withdrawal_requests (user_id, created_at DESC);

CREATE TABLE IF NOT EXISTS public.saved_bank_accounts (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL,
  bank_name text,
  account_holder_name text,
  account_number_or_iban text,
  bank_identifier text,
  bank_address text,
  currency_code text,
  country_code text,
  details jsonb,
  is_default boolean,
  is_active boolean,
  destination_last4 text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT saved_bank_accounts_identity_key
    UNIQUE (user_id, bank_name, account_number_or_iban, bank_identifier)
);

CREATE TABLE IF NOT EXISTS public.creator_connect (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  creator_id text NOT NULL,
  request_type text,
  message text,
  item_details text,
  status text DEFAULT 'pending',
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS creator_connect_creator_created_idx
  ON public.creator_connect (creator_id, created_at DESC);
