-- Which profiles a session's user acts as.
--
-- A session's user is itself and the profiles bound to it in user_accounts (the binding's
-- auth_user_id is the user). Bindings are made only by the sign-in procedures, for a profile the
-- user provably owns: its own id (a profile made by its e-mail sign-up), a profile the backend
-- tied to it (profiles.auth_user_id), or one already bound to it. A binding's other ids
-- (user_id, or the user's id met in another column) name no caller: reading them both ways let
-- a binding made for one's own profile stand for whoever that profile named.
--
-- The columns that tie a profile to an auth user (id, auth_user_id, user_id) are the backend's:
-- a client changes none of them, in either mode. Otherwise a profile's owner, or in trust mode
-- anyone without a session, could name someone else's user there and have a sign-in bind it.

SET client_min_messages = warning;

-- The ids an auth user acts as. Also asked by the identity stand-in, as the owner.
CREATE OR REPLACE FUNCTION app_private.ids_of_auth_user(p_user text) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF coalesce(p_user, '') = '' THEN
    RETURN '{}';
  END IF;
  RETURN ARRAY(SELECT p_user
               UNION
               SELECT ua.profile_id FROM public.user_accounts ua WHERE ua.auth_user_id = p_user);
END
$$;
REVOKE ALL ON FUNCTION app_private.ids_of_auth_user(text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION app_private.caller_id_array() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  RETURN app_private.ids_of_auth_user(auth.uid());
END
$$;

-- With a session, the session's ids alone; without one (trust mode), the named actor and the
-- ids bound with it, which that caller could name anyway.
CREATE OR REPLACE FUNCTION app_private.settings_acting_ids(p_actor text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT app_private.caller_ids()
  UNION
  SELECT btrim(p_actor) WHERE app_private.acts_as(btrim(p_actor))
  UNION
  SELECT v.id
  FROM public.user_accounts ua
  CROSS JOIN LATERAL (VALUES (ua.profile_id), (ua.auth_user_id), (ua.user_id)) AS v(id)
  WHERE auth.uid() IS NULL
    AND app_private.acts_as(btrim(p_actor))
    AND btrim(p_actor) IN (ua.profile_id, ua.auth_user_id, ua.user_id)
    AND v.id IS NOT NULL
$$;

-- A client write keeps a profile's ties to its sign-in. An insert that meets an existing row (an
-- upsert) is checked as the update it turns into; a new row starts untied.
CREATE OR REPLACE FUNCTION app_private.backend_profile_ties() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF (NEW.auth_user_id IS NOT NULL OR NEW.user_id IS NOT NULL)
       AND NOT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = NEW.id) THEN
      PERFORM app_private.refuse('a profile''s ties to its sign-in are set by the backend');
    END IF;
  ELSIF NEW.id IS DISTINCT FROM OLD.id
     OR NEW.auth_user_id IS DISTINCT FROM OLD.auth_user_id
     OR NEW.user_id IS DISTINCT FROM OLD.user_id THEN
    PERFORM app_private.refuse('a profile''s ties to its sign-in are set by the backend');
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.backend_profile_ties() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.backend_profile_ties() TO anon, authenticated;

CREATE OR REPLACE TRIGGER zz_backend_ties BEFORE INSERT OR UPDATE ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION app_private.backend_profile_ties();
