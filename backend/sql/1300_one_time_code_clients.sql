-- Wrong tries at an e-mail code count per client (the connection's peer address the gateway
-- sees). Counted per code, a stranger who knew only the address spent the owner's code with five
-- wrong tries, or kept every new code dead by guessing all the time; counted per client, a
-- client's wrong tries end that client's chance at the code and no one else's. A client still
-- makes at most --otp-verify-limit guesses at one code.

SET client_min_messages = warning;

CREATE TABLE IF NOT EXISTS auth.one_time_code_tries (
  code_id bigint NOT NULL REFERENCES auth.one_time_codes (id) ON DELETE CASCADE,
  client text NOT NULL,
  failed_attempts integer NOT NULL DEFAULT 0,
  PRIMARY KEY (code_id, client)
);
REVOKE ALL ON auth.one_time_code_tries FROM anon, authenticated;

ALTER TABLE auth.one_time_codes DROP COLUMN IF EXISTS failed_attempts;
