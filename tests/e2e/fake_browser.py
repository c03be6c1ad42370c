#!/usr/bin/python3
"""Stands in for the default web browser of the sign-in tests: notes the page it is asked to
open, loads it (the account stand-in approves at once and redirects to the callback URL) and
hands the callback URL to the desktop, as a browser does for a custom scheme."""

import os
import subprocess
import sys
import urllib.error
import urllib.request


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def main() -> int:
    url = sys.argv[1]
    with open(os.environ["CORVANE_E2E_BROWSER_LOG"], "a", encoding="utf-8") as log:
        log.write(url + "\n")
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), _NoRedirect)
    try:
        opener.open(url, timeout=10)
        return 1  # the relay page should have redirected
    except urllib.error.HTTPError as answer:
        location = answer.headers.get("Location")
    if not location:
        return 1
    return subprocess.run(["gio", "open", location], timeout=30).returncode


if __name__ == "__main__":
    sys.exit(main())
