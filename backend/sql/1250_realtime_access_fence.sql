-- What ends someone's realtime access takes effect before the write that ended it is answered.
-- A change that may end access (a membership or community that moves or goes, a mini chat that
-- goes or changes hands, a session that is revoked or deleted) leaves its outbox id in the
-- transaction's local_realtime.fence; the gateway reads it before committing and holds the
-- answer until the realtime server has acted on that change. Without this, a member kicked or
-- signed out kept hearing the topic for the few milliseconds the server took to notice.
-- Only revocations of sessions reach the outbox: a new session ends nobody's access.

SET client_min_messages = warning;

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

  IF TG_OP <> 'INSERT' AND (TG_TABLE_SCHEMA, TG_TABLE_NAME) IN
       (('public', 'community_members'), ('public', 'communities'), ('public', 'mini_chats'),
        ('auth', 'sessions')) THEN
    PERFORM set_config('local_realtime.fence', v_id::text, true);
  END IF;

  PERFORM pg_notify('local_realtime_outbox', v_id::text);
  RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION local_realtime.capture_change() FROM PUBLIC;

CREATE OR REPLACE TRIGGER local_realtime_capture_revoked
  AFTER UPDATE OF revoked_at ON auth.sessions
  FOR EACH ROW WHEN (OLD.revoked_at IS NULL AND NEW.revoked_at IS NOT NULL)
  EXECUTE FUNCTION local_realtime.capture_change();

CREATE OR REPLACE TRIGGER local_realtime_capture_deleted
  AFTER DELETE ON auth.sessions
  FOR EACH ROW WHEN (OLD.revoked_at IS NULL)
  EXECUTE FUNCTION local_realtime.capture_change();
