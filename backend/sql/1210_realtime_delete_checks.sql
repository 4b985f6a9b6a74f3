-- Row checks of change events, deletes included.
--
-- A deleted row can no longer be looked up in its table, so it reached everyone who may read the
-- table: an anonymous subscriber learnt the ids of a private community's deleted messages. It is
-- now checked against the table's read policies themselves, evaluated on the old row with the
-- subscriber's role and claims. The policies see the database as it is when the event is read, so
-- a delete that took its parent along (a community's messages as the community goes) reaches
-- nobody but the service role.
--
-- The shared check per role ran without a user, which trust mode reads as "may read everything";
-- so every signed-in subscriber got what a session-less one may see. It now runs as a session
-- nobody has (an id made up for each call), which sees what every caller of the role sees.

SET client_min_messages = warning;

-- A statement that is true when its $1 (a row of p_rel as JSON) passes p_rel's read policies for
-- p_role: permissive ones or-ed, restrictive ones and-ed, as row-level security combines them.
CREATE OR REPLACE FUNCTION local_realtime.policy_check_sql(p_rel oid, p_role text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.format(
           'SELECT EXISTS (SELECT 1 FROM pg_catalog.jsonb_populate_record(NULL::%s, $1) AS %I '
           'WHERE (%s) AND (%s))',
           p_rel::regclass, c.relname,
           coalesce(string_agg(pg_catalog.format('(%s)', coalesce(pg_catalog.pg_get_expr(
                                 p.polqual, p.polrelid), 'false')), ' OR ')
                      FILTER (WHERE p.polpermissive), 'false'),
           coalesce(string_agg(pg_catalog.format('(%s)', coalesce(pg_catalog.pg_get_expr(
                                 p.polqual, p.polrelid), 'false')), ' AND ')
                      FILTER (WHERE NOT p.polpermissive), 'true'))
    FROM pg_catalog.pg_class c
    LEFT JOIN pg_catalog.pg_policy p
      ON p.polrelid = c.oid AND p.polcmd IN ('r', '*')
     AND (0::oid = ANY (p.polroles)
          OR (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = p_role) = ANY (p.polroles))
   WHERE c.oid = p_rel
   GROUP BY c.oid, c.relname
$$;

REVOKE ALL ON FUNCTION local_realtime.policy_check_sql(oid, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION local_realtime.row_visibility(p_ids bigint[], p_identities jsonb)
RETURNS TABLE (id bigint, rls boolean, primary_key jsonb, visible jsonb)
LANGUAGE plpgsql AS $$
DECLARE
  v_row record;
  v_identity jsonb;
  v_role text;
  v_live_sql text;
  v_sql text;
  v_checks jsonb; -- DELETE: the statement of each role
  v_seen boolean;
  v_visible boolean[];
  v_baseline jsonb;
  v_nobody text := gen_random_uuid()::text;
BEGIN
  FOR v_row IN
    SELECT o.id, o.type, coalesce(o.record, o.old_record) AS record, c.oid AS rel,
           coalesce(c.relrowsecurity, false) AS rls,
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
    IF v_row.rls THEN
      v_visible := '{}';
      v_live_sql := NULL;
      v_checks := '{}';
      IF v_row.type <> 'DELETE' AND v_row.pk IS NOT NULL THEN
        SELECT pg_catalog.format(
                 'SELECT EXISTS (SELECT 1 FROM %s t, pg_catalog.jsonb_populate_record(NULL::%s, $1) r WHERE (%s) = (%s))',
                 v_row.rel::regclass, v_row.rel::regclass,
                 string_agg(pg_catalog.format('t.%I', k), ', '),
                 string_agg(pg_catalog.format('r.%I', k), ', '))
          INTO v_live_sql
          FROM unnest(v_row.pk) AS k;
      END IF;
      v_baseline := '{}';
      FOR v_identity IN SELECT * FROM pg_catalog.jsonb_array_elements(p_identities) LOOP
        v_role := v_identity->>'role';
        v_seen := false;
        v_sql := NULL;
        IF v_role IN ('anon', 'authenticated') THEN
          IF v_row.type <> 'DELETE' THEN
            v_sql := v_live_sql;
          ELSE
            IF NOT v_checks ? v_role THEN
              v_checks := v_checks || pg_catalog.jsonb_build_object(
                            v_role, local_realtime.policy_check_sql(v_row.rel, v_role));
            END IF;
            v_sql := v_checks->>v_role;
          END IF;
        END IF;
        -- The role as a session that owns nothing first, once per row: when it sees the row,
        -- every caller of the role does.
        IF v_sql IS NOT NULL AND NOT v_baseline ? v_role THEN
          PERFORM pg_catalog.set_config('request.jwt.claims',
                                        pg_catalog.jsonb_build_object('role', v_role,
                                                                      'sub', v_nobody)::text,
                                        true);
          PERFORM pg_catalog.set_config('role', v_role, true);
          BEGIN
            EXECUTE v_sql INTO v_seen USING v_row.record;
          EXCEPTION WHEN OTHERS THEN
            v_seen := false;
          END;
          PERFORM pg_catalog.set_config('role', 'none', true);
          v_baseline := v_baseline || pg_catalog.jsonb_build_object(v_role, coalesce(v_seen, false));
          v_seen := false;
        END IF;
        IF coalesce((v_baseline->>v_role)::boolean, false) THEN
          v_seen := true;
        ELSIF v_sql IS NOT NULL THEN
          PERFORM pg_catalog.set_config('request.jwt.claims',
                                        coalesce(v_identity->'claims', '{}')::text, true);
          PERFORM pg_catalog.set_config('role', v_role, true);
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
