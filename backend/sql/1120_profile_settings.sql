-- The own profile's song: one call replaces the active profile_music row, so a failed insert
-- leaves the previous song in place. Runs as the caller: the table's policies decide whose
-- song may be written (the session's own ids when ids are not trusted).

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION public.set_profile_music(
  p_user_id text,
  p_apple_music_id text,
  p_song_title text,
  p_song_artist text,
  p_song_cover_url text,
  p_song_preview_url text,
  p_selected_at timestamptz DEFAULT now())
RETURNS void
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT app_private.acts_as(p_user_id) THEN
    RAISE EXCEPTION 'not allowed to change this profile''s song' USING ERRCODE = '42501';
  END IF;
  DELETE FROM public.profile_music WHERE user_id = p_user_id AND is_active;
  INSERT INTO public.profile_music (user_id, apple_music_id, song_title, song_artist,
                                    song_cover_url, song_preview_url, is_active, selected_at)
  VALUES (p_user_id, coalesce(p_apple_music_id, ''), coalesce(p_song_title, ''),
          coalesce(p_song_artist, ''), coalesce(p_song_cover_url, ''),
          coalesce(p_song_preview_url, ''), true, coalesce(p_selected_at, now()));
END
$$;

REVOKE ALL ON FUNCTION public.set_profile_music(text, text, text, text, text, text, timestamptz)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  public.set_profile_music(text, text, text, text, text, text, timestamptz)
  TO anon, authenticated;
