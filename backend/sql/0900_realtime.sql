-- Change capture for the local realtime server.
-- Row triggers copy every committed change, with the whole new and old row,
-- into an outbox table; NOTIFY carries only the outbox id because NOTIFY
-- payloads stop at 8000 bytes. The realtime server LISTENs, reads the rows by
-- id and prunes old ones. Triggers (not the REST handler) feed the outbox, so
-- changes made inside procedures are delivered too.
-- The schema is private: no grants to anon or authenticated, so the REST
-- gateway never exposes it.

CREATE SCHEMA IF NOT EXISTS local_realtime;
REVOKE ALL ON SCHEMA local_realtime FROM PUBLIC;

CREATE TABLE IF NOT EXISTS local_realtime.outbox (
  id bigserial PRIMARY KEY,
  schema_name text NOT NULL,
  table_name text NOT NULL,
  type text NOT NULL CHECK (type IN ('INSERT', 'UPDATE', 'DELETE')),
  record jsonb,
  old_record jsonb,
  columns jsonb NOT NULL,
  commit_timestamp timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX IF NOT EXISTS outbox_commit_timestamp_idx
  ON local_realtime.outbox (commit_timestamp);

REVOKE ALL ON local_realtime.outbox FROM PUBLIC;

-- Runs as the owner so that anon and authenticated writers need no access to
-- the outbox.
CREATE OR REPLACE FUNCTION local_realtime.capture_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_id bigint;
  v_columns jsonb;
BEGIN
  SELECT coalesce(jsonb_agg(jsonb_build_object('name', a.attname, 'type', t.typname)
                            ORDER BY a.attnum), '[]'::jsonb)
    INTO v_columns
    FROM pg_attribute a
    JOIN pg_type t ON t.oid = a.atttypid
   WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped;

  INSERT INTO local_realtime.outbox (schema_name, table_name, type, record, old_record, columns)
  VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP,
          CASE WHEN TG_OP IN ('INSERT', 'UPDATE') THEN to_jsonb(NEW) END,
          CASE WHEN TG_OP IN ('UPDATE', 'DELETE') THEN to_jsonb(OLD) END,
          v_columns)
  RETURNING id INTO v_id;

  PERFORM pg_notify('local_realtime_outbox', v_id::text);
  RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION local_realtime.capture_change() FROM PUBLIC;

-- Attaches the change trigger to a table; safe to call again.
CREATE OR REPLACE FUNCTION local_realtime.track_table(p_table regclass) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format(
    'CREATE OR REPLACE TRIGGER local_realtime_capture '
    'AFTER INSERT OR UPDATE OR DELETE ON %s '
    'FOR EACH ROW EXECUTE FUNCTION local_realtime.capture_change()', p_table);
END
$$;

REVOKE ALL ON FUNCTION local_realtime.track_table(regclass) FROM PUBLIC;

-- Deletes outbox rows older than p_keep; returns how many went.
CREATE OR REPLACE FUNCTION local_realtime.prune_outbox(p_keep interval) RETURNS bigint
LANGUAGE sql AS $$
  WITH gone AS (
    DELETE FROM local_realtime.outbox WHERE commit_timestamp < now() - p_keep RETURNING 1
  )
  SELECT count(*) FROM gone
$$;

REVOKE ALL ON FUNCTION local_realtime.prune_outbox(interval) FROM PUBLIC;

-- The tables the client listens to; each is attached only when it exists.
DO $$
DECLARE
  v_name text;
BEGIN
  FOREACH v_name IN ARRAY ARRAY['community_messages', 'community_message_reactions',
                                'mini_chats', 'mini_chat_messages', 'notifications',
                                'communities_notifier']
  LOOP
    IF to_regclass(format('public.%I', v_name)) IS NOT NULL THEN
      PERFORM local_realtime.track_table(format('public.%I', v_name)::regclass);
    END IF;
  END LOOP;
END
$$;
