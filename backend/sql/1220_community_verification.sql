-- A community's verification mark is the backend's, as a profile's is: no client write sets or
-- clears it (the client only reads it). Monetisation stays switched by
-- community_set_monetization, which counts members.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION app_private.backend_community_flags() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_old_monetized boolean := false;
  v_old_verified boolean := false;
BEGIN
  IF NOT app_private.client_write() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_old_monetized := coalesce(OLD.in_community_monetization_enabled, false);
    v_old_verified := coalesce(OLD.is_verified, false);
  END IF;
  IF coalesce(NEW.in_community_monetization_enabled, false) IS DISTINCT FROM v_old_monetized THEN
    PERFORM app_private.refuse('monetization is switched with community_set_monetization');
  END IF;
  IF coalesce(NEW.is_verified, false) IS DISTINCT FROM v_old_verified THEN
    PERFORM app_private.refuse('verification is set by the backend');
  END IF;
  RETURN NEW;
END
$$;
