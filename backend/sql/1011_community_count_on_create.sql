-- A community made through the API starts with no members counted: the membership trigger
-- counts the owner and everyone added after, so the count a client sends with the insert (the
-- wizard sends 1) would count the owner twice. Seeds and tools writing as the owner of the
-- database keep the count they give.
CREATE OR REPLACE FUNCTION app_private.community_count_starts_empty() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF current_user IN ('anon', 'authenticated') THEN
    NEW.member_count := 0;
  END IF;
  RETURN NEW;
END
$$;

CREATE OR REPLACE TRIGGER community_count_starts_empty
  BEFORE INSERT ON public.communities
  FOR EACH ROW EXECUTE FUNCTION app_private.community_count_starts_empty();

REVOKE ALL ON FUNCTION app_private.community_count_starts_empty() FROM PUBLIC;
