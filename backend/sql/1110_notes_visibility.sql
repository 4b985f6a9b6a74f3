-- Thoughts: a note is read by its author and by the author's accepted followers, and only until
-- it expires (24 hours after it was made, or earlier when its own expiry says so). Only the
-- author writes or deletes a note and its media row.
--
-- The reader is known only through the session: a caller without one (an account approved by
-- the mobile app) reads no notes, in trust mode too, since a select names no id to trust. Notes
-- are written with the session user's id, so their authors always have one.

SET client_min_messages = warning;

-- The caller (session user or an id linked to it) wrote notes as p_user_id.
CREATE OR REPLACE FUNCTION app_private.is_note_author(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce(p_user_id, '') <> '' AND p_user_id IN (SELECT app_private.caller_ids())
$$;

-- The caller follows p_user_id and the follow was accepted.
CREATE OR REPLACE FUNCTION app_private.follows_note_author(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.followers f
                 WHERE f.following_id = p_user_id
                   AND f.status = 'accepted'
                   AND f.follower_id IN (SELECT app_private.caller_ids()))
$$;

CREATE OR REPLACE FUNCTION app_private.authors_note(p_note_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.notes n
                 WHERE n.id = p_note_id AND app_private.is_note_author(n.user_id))
$$;

REVOKE ALL ON FUNCTION app_private.is_note_author(text), app_private.follows_note_author(text),
  app_private.authors_note(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION app_private.is_note_author(text), app_private.follows_note_author(text),
  app_private.authors_note(text) TO anon, authenticated, service_role;

DROP POLICY IF EXISTS notes_read ON public.notes;
CREATE POLICY notes_read ON public.notes
  FOR SELECT TO anon, authenticated
  USING (created_at > now() - interval '24 hours'
         AND (expires_at IS NULL OR expires_at > now())
         AND (app_private.is_note_author(user_id) OR app_private.follows_note_author(user_id)));
DROP POLICY IF EXISTS notes_insert ON public.notes;
CREATE POLICY notes_insert ON public.notes
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.is_note_author(user_id));
DROP POLICY IF EXISTS notes_delete ON public.notes;
CREATE POLICY notes_delete ON public.notes
  FOR DELETE TO anon, authenticated USING (app_private.is_note_author(user_id));

-- A media row is read with its note (the notes policy applies inside the subquery).
DROP POLICY IF EXISTS notes_media_read ON public.notes_media;
CREATE POLICY notes_media_read ON public.notes_media
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id));
DROP POLICY IF EXISTS notes_media_insert ON public.notes_media;
CREATE POLICY notes_media_insert ON public.notes_media
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.authors_note(note_id));
DROP POLICY IF EXISTS notes_media_delete ON public.notes_media;
CREATE POLICY notes_media_delete ON public.notes_media
  FOR DELETE TO anon, authenticated USING (app_private.authors_note(note_id));

DROP POLICY IF EXISTS note_media_read ON public.note_media;
CREATE POLICY note_media_read ON public.note_media
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.notes n WHERE n.id = note_id));
DROP POLICY IF EXISTS note_media_insert ON public.note_media;
CREATE POLICY note_media_insert ON public.note_media
  FOR INSERT TO anon, authenticated WITH CHECK (app_private.authors_note(note_id));
DROP POLICY IF EXISTS note_media_delete ON public.note_media;
CREATE POLICY note_media_delete ON public.note_media
  FOR DELETE TO anon, authenticated USING (app_private.authors_note(note_id));
