-- Member rows and community rows emit change events: an open chat follows its member's role,
-- mute and removal and the community's rules of who may send; a home page lists a community
-- its profile was added to or approved for. A delete carries the whole old row, so that a
-- listener filtering by community or user hears it.

SET client_min_messages = warning;

SELECT local_realtime.track_table('public.community_members'::regclass);
SELECT local_realtime.track_table('public.communities'::regclass);
