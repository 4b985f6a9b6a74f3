#!/usr/bin/env python3
"""One page through the gateway: CLIENTS keep-alive clients GET PATH back to back for SECONDS.

    pages_http.py ENV_FILE PATH SUBJECT CLIENTS SECONDS

SUBJECT is "anon" (the anon key alone) or a profile id, for which a token of the authenticated
role is signed with the backend's secret, as a signed-in session's would be. Prints
"<req/s> <p50 ms>"; a request that does not answer 200 ends the run with an error.
"""
import base64
import hashlib
import hmac
import http.client
import json
import statistics
import sys
import threading
import time
import urllib.parse


def read_env(path):
    env = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                env[key] = value
    return env


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def sign(secret, subject):
    now = int(time.time())
    header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
    payload = b64url(json.dumps({"iss": "korvantis-localbackend", "role": "authenticated",
                                 "sub": subject, "iat": now, "exp": now + 3600}).encode())
    mac = hmac.new(secret.encode(), f"{header}.{payload}".encode(), hashlib.sha256).digest()
    return f"{header}.{payload}.{b64url(mac)}"


def main():
    env_file, path, subject, clients, seconds = sys.argv[1:6]
    env = read_env(env_file)
    url = urllib.parse.urlparse(env["SUPABASE_URL"])
    anon = env["SUPABASE_ANON_KEY"]
    bearer = anon if subject == "anon" else sign(env["LOCALBACKEND_JWT_SECRET"], subject)
    headers = {"apikey": anon, "Authorization": "Bearer " + bearer}
    deadline = time.monotonic() + float(seconds)
    durations, errors = [], []

    def loop():
        conn = http.client.HTTPConnection(url.hostname, url.port, timeout=15)
        mine = []
        while time.monotonic() < deadline:
            start = time.monotonic()
            try:
                conn.request("GET", path, headers=headers)
                response = conn.getresponse()
                body = response.read()
            except TimeoutError:
                errors.append("timeout")
                break
            if response.status != 200:
                errors.append(f"{response.status}: {body[:200]!r}")
                break
            mine.append(time.monotonic() - start)
        durations.extend(mine)

    started = time.monotonic()
    threads = [threading.Thread(target=loop) for _ in range(int(clients))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - started
    if "timeout" in errors:
        print("timeout -")
        return
    if errors:
        sys.exit("pages_http: " + errors[0])
    print(f"{len(durations) / elapsed:.0f} {statistics.median(durations) * 1000:.1f}")


if __name__ == "__main__":
    main()
