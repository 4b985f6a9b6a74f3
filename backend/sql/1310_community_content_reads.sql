-- A private community's events and roster are its members'.
--
-- Events were read by every caller and inserted by anyone naming themselves as the creator, so a
-- stranger read a private community's events and posted into it. They now follow the rules of
-- the community's messages: read where the messages are, inserted only by who may post there,
-- so an event message's row is taken whenever the message is.
--
-- A private community's membership rows (ids, roles, nicknames, mute and ban status) were read
-- by everyone. The screens that read a roster are the community's own (its chat, members and
-- settings), which only its members reach; someone outside it needs only their own rows (a past
-- membership decides a rejoin, and counts). So a roster is read where the community's messages
-- are, and each caller reads their own rows wherever they are.

SET client_min_messages = warning;

DROP POLICY IF EXISTS community_events_read ON public.community_events;
CREATE POLICY community_events_read ON public.community_events
  FOR SELECT TO anon, authenticated
  USING (community_id = ANY ((SELECT app_private.readable_community_ids())::text[]));

DROP POLICY IF EXISTS community_events_insert ON public.community_events;
CREATE POLICY community_events_insert ON public.community_events
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(creator_id)
              AND app_private.can_read_community(community_id)
              AND app_private.may_post(community_id, creator_id));

DROP POLICY IF EXISTS community_members_read ON public.community_members;
CREATE POLICY community_members_read ON public.community_members
  FOR SELECT TO anon, authenticated
  USING (community_id = ANY ((SELECT app_private.readable_community_ids())::text[])
         OR user_id = ANY ((SELECT app_private.caller_id_array())::text[]));
