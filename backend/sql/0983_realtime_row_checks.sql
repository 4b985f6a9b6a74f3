-- Row checks of change events, cheaper for many subscribers: a row is first checked for each
-- role without a user (no claims); when that sees it, every subscriber of the role does, and
-- only otherwise is each subscriber checked with their own claims. The policies of this schema
-- grant by who the caller is (membership, ownership) and never take a row away from a caller
-- with a session that the role alone may read, so the answer is the same as checking each one.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION local_realtime.row_visibility(p_ids bigint[], p_identities jsonb)
RETURNS TABLE (id bigint, rls boolean, primary_key jsonb, visible jsonb)
LANGUAGE plpgsql AS $$
DECLARE
  v_row record;
  v_identity jsonb;
  v_sql text;
  v_seen boolean;
  v_visible boolean[];
  v_baseline jsonb;
BEGIN
  FOR v_row IN
    SELECT o.id, o.type, o.record, c.oid AS rel, coalesce(c.relrowsecurity, false) AS rls,
           (SELECT array_agg(a.attname::text ORDER BY k.ord)
              FROM pg_catalog.pg_index i
              CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord)
              JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
             WHERE i.indrelid = c.oid AND i.indisprimary) AS pk
      FROM unnest(p_ids) AS u(id)
      JOIN local_realtime.outbox o ON o.id = u.id
      LEFT JOIN pg_catalog.pg_class c
        ON c.oid = pg_catalog.to_regclass(pg_catalog.format('%I.%I', o.schema_name, o.table_name))
  LOOP
    id := v_row.id;
    rls := v_row.rls;
    primary_key := pg_catalog.to_jsonb(v_row.pk);
    visible := NULL;
    IF v_row.rls AND v_row.type <> 'DELETE' THEN
      v_visible := '{}';
      v_sql := NULL;
      IF v_row.pk IS NOT NULL THEN
        SELECT pg_catalog.format(
                 'SELECT EXISTS (SELECT 1 FROM %s t, pg_catalog.jsonb_populate_record(NULL::%s, $1) r WHERE (%s) = (%s))',
                 v_row.rel::regclass, v_row.rel::regclass,
                 string_agg(pg_catalog.format('t.%I', k), ', '),
                 string_agg(pg_catalog.format('r.%I', k), ', '))
          INTO v_sql
          FROM unnest(v_row.pk) AS k;
      END IF;
      v_baseline := '{}';
      FOR v_identity IN SELECT * FROM pg_catalog.jsonb_array_elements(p_identities) LOOP
        v_seen := false;
        -- The role without a user first, once per row: when it sees the row, every caller of
        -- the role does.
        IF v_sql IS NOT NULL AND v_identity->>'role' IN ('anon', 'authenticated')
           AND NOT v_baseline ? (v_identity->>'role') THEN
          PERFORM pg_catalog.set_config('request.jwt.claims',
                                        pg_catalog.jsonb_build_object('role', v_identity->>'role')::text,
                                        true);
          PERFORM pg_catalog.set_config('role', v_identity->>'role', true);
          BEGIN
            EXECUTE v_sql INTO v_seen USING v_row.record;
          EXCEPTION WHEN OTHERS THEN
            v_seen := false;
          END;
          PERFORM pg_catalog.set_config('role', 'none', true);
          v_baseline := v_baseline
                        || pg_catalog.jsonb_build_object(v_identity->>'role', coalesce(v_seen, false));
          v_seen := false;
        END IF;
        IF coalesce((v_baseline->>(v_identity->>'role'))::boolean, false) THEN
          v_seen := true;
        ELSIF v_sql IS NOT NULL AND v_identity->>'role' IN ('anon', 'authenticated') THEN
          PERFORM pg_catalog.set_config('request.jwt.claims',
                                        coalesce(v_identity->'claims', '{}')::text, true);
          PERFORM pg_catalog.set_config('role', v_identity->>'role', true);
          BEGIN
            EXECUTE v_sql INTO v_seen USING v_row.record;
          EXCEPTION WHEN OTHERS THEN
            v_seen := false; -- no privilege, or a policy that fails: not visible
          END;
          PERFORM pg_catalog.set_config('role', 'none', true);
        END IF;
        v_visible := v_visible || coalesce(v_seen, false);
      END LOOP;
      PERFORM pg_catalog.set_config('request.jwt.claims', '', true);
      visible := pg_catalog.to_jsonb(v_visible);
    END IF;
    RETURN NEXT;
  END LOOP;
END
$$;

REVOKE ALL ON FUNCTION local_realtime.row_visibility(bigint[], jsonb) FROM PUBLIC;
