-- "Delete for me" in one step: the caller is appended once, to a missing or broken list too;
-- nobody hides a message for someone else or in a community they cannot read. Strict mode, as
-- the signed-in caller. Run as the database owner against a migrated database:
--   psql -X -q -v ON_ERROR_STOP=1 -f backend/sql/tests/hide_message_test.sql
-- Everything happens in one transaction that is rolled back, with fresh ids.

\ir fixture.sql

-- Calls the procedure as p_caller; its answer, or the SQLSTATE it failed with.
CREATE FUNCTION pg_temp.hide(p_caller text, p_message text, p_user text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_answer boolean;
BEGIN
  PERFORM set_config('request.jwt.claims',
                     json_build_object('role', 'authenticated', 'sub', p_caller)::text, true);
  PERFORM set_config('role', 'authenticated', true);
  BEGIN
    v_answer := public.hide_community_message_for_me(p_message, p_user);
    PERFORM set_config('role', 'none', true);
    RETURN v_answer::text;
  EXCEPTION WHEN OTHERS THEN
    PERFORM set_config('role', 'none', true);
    RETURN SQLSTATE;
  END;
END
$$;

CREATE FUNCTION pg_temp.hidden(p_message text) RETURNS text
LANGUAGE sql AS $$
  SELECT deleted_for_user_ids::text FROM public.community_messages WHERE id = p_message
$$;

SELECT pg_temp.ids(ARRAY['priv', 'msg', 'bare', 'broken', 'closed']);
INSERT INTO public.communities (id, owner_id, name, slug, is_public)
VALUES (pg_temp.v('priv'), pg_temp.v('owner'), 'Priv', pg_temp.v('priv'), false);
INSERT INTO public.community_messages (id, community_id, sender_id, message_text,
                                       deleted_for_user_ids)
VALUES (pg_temp.v('msg'), pg_temp.v('com'), pg_temp.v('owner'), 'hello', '[]'),
       (pg_temp.v('bare'), pg_temp.v('com'), pg_temp.v('owner'), 'bare', NULL),
       (pg_temp.v('broken'), pg_temp.v('com'), pg_temp.v('owner'), 'broken', '{"x": 1}'),
       (pg_temp.v('closed'), pg_temp.v('priv'), pg_temp.v('owner'), 'closed', '[]');

SET LOCAL app.trust_client_ids = 'off';

SELECT pg_temp.expect('stranger hides', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('msg'), pg_temp.v('stranger')), 'true');
SELECT pg_temp.expect('stranger hides again', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('msg'), pg_temp.v('stranger')), 'true');
SELECT pg_temp.expect('owner hides', pg_temp.hide(pg_temp.v('owner'), pg_temp.v('msg'), pg_temp.v('owner')), 'true');
SELECT pg_temp.expect('both once', pg_temp.hidden(pg_temp.v('msg')),
                      jsonb_build_array(pg_temp.v('stranger'), pg_temp.v('owner'))::text);
SELECT pg_temp.expect('for someone else', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('bare'), pg_temp.v('owner')), '42501');
SELECT pg_temp.expect('null list', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('bare'), pg_temp.v('stranger')), 'true');
SELECT pg_temp.expect('null list holds the stranger', pg_temp.hidden(pg_temp.v('bare')),
                      jsonb_build_array(pg_temp.v('stranger'))::text);
SELECT pg_temp.expect('broken list', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('broken'), pg_temp.v('stranger')), 'true');
SELECT pg_temp.expect('broken list holds the stranger', pg_temp.hidden(pg_temp.v('broken')),
                      jsonb_build_array(pg_temp.v('stranger'))::text);
SELECT pg_temp.expect('unreadable community', pg_temp.hide(pg_temp.v('stranger'), pg_temp.v('closed'), pg_temp.v('stranger')), 'false');
SELECT pg_temp.expect('unreadable stays', pg_temp.hidden(pg_temp.v('closed')), '[]');
SELECT pg_temp.expect('no such message', pg_temp.hide(pg_temp.v('stranger'), 'missing', pg_temp.v('stranger')), 'false');
SELECT pg_temp.expect('blank id', pg_temp.hide(pg_temp.v('stranger'), ' ', pg_temp.v('stranger')), '22023');

ROLLBACK;
