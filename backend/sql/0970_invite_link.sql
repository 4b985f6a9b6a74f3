-- A community's invite link: the stored one, else one made now and stored in
-- communities.share_link. The caller comes from the session and must be a
-- member; a link is made for a community the caller can see into only.

SET client_min_messages = warning;

CREATE OR REPLACE FUNCTION public.community_get_or_create_invite_link(p_community_id text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_community text := app_private.require_text(p_community_id, 'p_community_id', 200);
  v_host text := coalesce(nullif(btrim(current_setting('app.communities_site_host', true)), ''),
                          'communities.korvantis.com');
  v_slug text;
  v_link text;
BEGIN
  IF auth.uid() IS NULL THEN
    RAISE EXCEPTION 'an invite link needs a signed-in caller' USING ERRCODE = '42501';
  END IF;
  PERFORM app_private.require_community(v_community);
  IF NOT app_private.is_community_member(v_community) THEN
    RAISE EXCEPTION 'not a member of this community' USING ERRCODE = '42501';
  END IF;

  SELECT nullif(btrim(c.share_link), ''), c.slug INTO v_link, v_slug
  FROM public.communities c WHERE c.id = v_community FOR UPDATE;

  IF v_link IS NULL THEN
    -- The slug reads better in a link, but only one that needs no escaping goes in as it is.
    v_link := 'https://' || v_host || '/c/' ||
              CASE WHEN v_slug ~ '^[A-Za-z0-9_-]+$' THEN v_slug ELSE v_community END;
    UPDATE public.communities SET share_link = v_link WHERE id = v_community;
  END IF;

  -- Both callers read different keys; every one carries the same link.
  RETURN jsonb_build_object('invite_url', v_link, 'share_link', v_link, 'invite_link', v_link,
                            'link', v_link, 'url', v_link);
END
$$;

REVOKE ALL ON FUNCTION public.community_get_or_create_invite_link(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.community_get_or_create_invite_link(text)
  TO anon, authenticated, service_role;
