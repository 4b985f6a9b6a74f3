-- Calls to the edge functions are recorded here instead of being delivered (pushes, launcher
-- approval requests), so tests and developers can see what would have been sent.

CREATE SCHEMA IF NOT EXISTS local_backend;

CREATE TABLE IF NOT EXISTS local_backend.function_calls (
  id bigserial PRIMARY KEY,
  function_name text NOT NULL,
  payload jsonb NOT NULL,
  caller_role text NOT NULL,
  caller_sub text,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS function_calls_name_idx ON local_backend.function_calls (function_name, id);

-- Metadata of stored objects; the bytes live in the data directory under the object's id.
CREATE TABLE IF NOT EXISTS local_backend.storage_buckets (
  id text PRIMARY KEY,
  public boolean NOT NULL DEFAULT true
);
INSERT INTO local_backend.storage_buckets (id, public)
VALUES ('attachments', true), ('korvantis_public', true), ('voice-messages', true),
       ('note-media', true), ('moments-media', true)
ON CONFLICT (id) DO NOTHING;

CREATE TABLE IF NOT EXISTS local_backend.storage_objects (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  bucket_id text NOT NULL REFERENCES local_backend.storage_buckets (id),
  name text NOT NULL,
  content_type text NOT NULL DEFAULT 'application/octet-stream',
  cache_control text NOT NULL DEFAULT 'max-age=3600',
  size bigint NOT NULL DEFAULT 0,
  owner text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (bucket_id, name)
);

REVOKE ALL ON SCHEMA local_backend FROM PUBLIC;
