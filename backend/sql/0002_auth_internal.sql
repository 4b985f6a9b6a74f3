-- The local auth service's own state: users, sessions, rotating refresh tokens and the
-- outbox of one-time codes. Only the gateway's login role touches these tables; the API
-- roles get no grants on them.

CREATE TABLE IF NOT EXISTS auth.users (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  email text NOT NULL,
  raw_app_meta_data jsonb NOT NULL DEFAULT '{"provider": "email", "providers": ["email"]}',
  raw_user_meta_data jsonb NOT NULL DEFAULT '{}',
  email_confirmed_at timestamptz,
  last_sign_in_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS users_email_key ON auth.users (lower(email));

CREATE TABLE IF NOT EXISTS auth.sessions (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  revoked_at timestamptz
);
CREATE INDEX IF NOT EXISTS sessions_user_id_idx ON auth.sessions (user_id);

-- A refresh token is used once: refreshing revokes it and issues its successor.
CREATE TABLE IF NOT EXISTS auth.refresh_tokens (
  token text PRIMARY KEY,
  session_id text NOT NULL REFERENCES auth.sessions (id) ON DELETE CASCADE,
  revoked boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS refresh_tokens_session_id_idx ON auth.refresh_tokens (session_id);

-- Codes are not mailed: this table is the outbox that `scripts/localbackend otp` and the
-- test hook read. Only the newest code of an address is accepted.
CREATE TABLE IF NOT EXISTS auth.one_time_codes (
  id bigserial PRIMARY KEY,
  email text NOT NULL,
  code text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);
CREATE INDEX IF NOT EXISTS one_time_codes_email_idx ON auth.one_time_codes (lower(email), id DESC);

REVOKE ALL ON auth.users, auth.sessions, auth.refresh_tokens, auth.one_time_codes
  FROM anon, authenticated;
