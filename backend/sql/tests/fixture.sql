-- What the schema's checks share; each reads it first (\ir fixture.sql). It opens the one
-- transaction the check rolls back at its end, so every id below is fresh.
--
-- People: owner, admin, member and stranger (profiles named so), and the public community com
-- where owner is the owner, admin an admin and member a member, all active; stranger belongs
-- nowhere. A check adds its own rows beside them.
--
--   pg_temp.v(name)                    the id of a name
--   pg_temp.ids(names)                 fresh ids for more names
--   pg_temp.expect(what, got, want)    fails the check when got is not want
--   pg_temp.run(caller, statement, mode)
--                                      the statement as the caller's session (a name; '' is
--                                      anon), its :names replaced by their quoted ids, in trust
--                                      mode `mode` (null keeps the current one): 'ok <rows>'
--                                      or the SQLSTATE it failed with
--   pg_temp.cases(cases, modes)        runs each [caller, statement, expected] through run(),
--                                      once per mode (by default once, in the current mode)

\set QUIET on
\o /dev/null
SET client_min_messages = warning;
BEGIN;

CREATE FUNCTION pg_temp.v(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_setting('t.' || p_name) $$;

-- The names are kept too (t.names), for run() to replace.
CREATE FUNCTION pg_temp.ids(p_names text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_name text;
BEGIN
  FOREACH v_name IN ARRAY p_names LOOP
    PERFORM set_config('t.' || v_name, gen_random_uuid()::text, true);
  END LOOP;
  PERFORM set_config('t.names', concat_ws(',', nullif(current_setting('t.names', true), ''),
                                          array_to_string(p_names, ',')), true);
END
$$;

\ir expect.sql

CREATE FUNCTION pg_temp.run(p_caller text, p_statement text, p_mode text DEFAULT NULL)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_name text;
  v_rows bigint;
BEGIN
  -- Longest first: :member must not eat the start of :members.
  FOR v_name IN SELECT n FROM unnest(string_to_array(current_setting('t.names'), ',')) AS n
                ORDER BY length(n) DESC LOOP
    p_statement := replace(p_statement, ':' || v_name, quote_literal(pg_temp.v(v_name)));
  END LOOP;
  IF p_mode IS NOT NULL THEN
    PERFORM set_config('app.trust_client_ids', p_mode, true);
  END IF;
  PERFORM set_config('request.jwt.claims',
                     CASE WHEN p_caller = '' THEN '{"role": "anon"}'
                          ELSE json_build_object('role', 'authenticated',
                                                 'sub', pg_temp.v(p_caller))::text END, true);
  PERFORM set_config('role', CASE WHEN p_caller = '' THEN 'anon' ELSE 'authenticated' END, true);
  BEGIN
    EXECUTE p_statement;
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    PERFORM set_config('role', 'none', true);
    RETURN 'ok ' || v_rows;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

-- The rows each case writes are kept.
CREATE FUNCTION pg_temp.cases(p_cases text[][], p_modes text[] DEFAULT ARRAY[NULL]::text[])
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_i int;
  v_mode text;
BEGIN
  FOREACH v_mode IN ARRAY p_modes LOOP
    FOR v_i IN 1 .. array_length(p_cases, 1) LOOP
      PERFORM pg_temp.expect(format('%s [%s]%s', p_cases[v_i][2], p_cases[v_i][1],
                                    coalesce(', trust=' || v_mode, '')),
                             pg_temp.run(p_cases[v_i][1], p_cases[v_i][2], v_mode),
                             p_cases[v_i][3]);
    END LOOP;
  END LOOP;
END
$$;

SELECT pg_temp.ids(ARRAY['owner', 'admin', 'member', 'stranger', 'com']);
INSERT INTO public.profiles (id, username)
SELECT pg_temp.v(n), n FROM unnest(ARRAY['owner', 'admin', 'member', 'stranger']) AS n;
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'Com', pg_temp.v('com'), true);
INSERT INTO public.community_members (community_id, user_id, role, status)
VALUES (pg_temp.v('com'), pg_temp.v('owner'), 'owner', 'active'),
       (pg_temp.v('com'), pg_temp.v('admin'), 'admin', 'active'),
       (pg_temp.v('com'), pg_temp.v('member'), 'member', 'active');
