-- Follow relations: one row per follower and followed pair. A follow of a private profile waits
-- for its owner whatever status the client sends, in trust mode too; the owner accepts it by
-- changing the status (policies and counts: 0200_grants.sql, 0300_signin_home.sql).

SET client_min_messages = warning;

-- Several migrations may be first to need the table; each makes it with this same statement.
create table if not exists public.followers (id uuid primary key default gen_random_uuid(), follower_id uuid not null, following_id uuid not null, status text not null default 'accepted', created_at timestamptz not null default now(), unique (follower_id, following_id));

CREATE OR REPLACE FUNCTION app_private.profile_is_private(p_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = p_id AND p.is_private IS TRUE)
$$;

-- Runs as the caller, so that current_user tells a client's own write from a procedure's.
CREATE OR REPLACE FUNCTION app_private.followers_private_pending() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF current_user IN ('anon', 'authenticated') THEN
    IF app_private.profile_is_private(NEW.following_id::text) THEN
      NEW.status := 'pending';
    END IF;
  END IF;
  RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION app_private.profile_is_private(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.profile_is_private(text) TO anon, authenticated;

-- Named to run before the strict-mode check (triggers fire in name order).
DROP TRIGGER IF EXISTS followers_private_pending ON public.followers;
CREATE TRIGGER followers_private_pending BEFORE INSERT ON public.followers
  FOR EACH ROW EXECUTE FUNCTION app_private.followers_private_pending();
