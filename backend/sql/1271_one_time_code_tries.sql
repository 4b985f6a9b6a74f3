-- An e-mail code counts the wrong tries made against it; the gateway ends it after its limit
-- (--otp-verify-limit). Wrong tries used to count against the address, whoever made them, so a
-- stranger's wrong codes locked its owner out; now they bound the guesses at one code, and the
-- owner asks for a new one.

SET client_min_messages = warning;

ALTER TABLE auth.one_time_codes
  ADD COLUMN IF NOT EXISTS failed_attempts integer NOT NULL DEFAULT 0;
