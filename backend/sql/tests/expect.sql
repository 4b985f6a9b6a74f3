-- The schema checks' one assertion (\ir expect.sql, or through fixture.sql):
--   pg_temp.expect(what, got, want)    fails the check, naming `what`, when got is not want

CREATE FUNCTION pg_temp.expect(p_what text, p_got text, p_want text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_got IS DISTINCT FROM p_want THEN
    RAISE EXCEPTION '%: got %, expected %', p_what, p_got, p_want;
  END IF;
END
$$;
