-- Thread comments follow their parent message: they are read where the message is, and written
-- by the commenter on a message of the community the comment names.

SET client_min_messages = warning;

DROP POLICY IF EXISTS message_threads_read ON public.message_threads;
CREATE POLICY message_threads_read ON public.message_threads
  FOR SELECT TO anon, authenticated
  USING (EXISTS (SELECT 1 FROM public.community_messages m
                 WHERE m.id = message_threads.message_id
                   AND app_private.can_read_community(m.community_id)));

DROP POLICY IF EXISTS message_threads_insert ON public.message_threads;
CREATE POLICY message_threads_insert ON public.message_threads
  FOR INSERT TO anon, authenticated
  WITH CHECK (app_private.acts_as(sender_id)
              AND EXISTS (SELECT 1 FROM public.community_messages m
                          WHERE m.id = message_threads.message_id
                            AND m.community_id = message_threads.community_id
                            AND app_private.can_read_community(m.community_id)));

CREATE INDEX IF NOT EXISTS message_threads_message_created_idx
  ON public.message_threads (message_id, created_at);
