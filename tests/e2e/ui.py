"""Helpers of the whole-program tests that drive the front end's views."""

from __future__ import annotations

import base64
import json
import time

from selenium.webdriver.support.ui import WebDriverWait


def b64url(data: dict | bytes) -> str:
    raw = data if isinstance(data, bytes) else json.dumps(data).encode()
    return base64.urlsafe_b64encode(raw).rstrip(b"=").decode()


def store_session(keyring) -> None:
    """An unexpired session in the keyring, as a sign-in would have left it."""
    token = ".".join([b64url({"alg": "none"}), b64url({"sub": "e2e-user"}), b64url(b"sig")])
    keyring.store_token_record({
        "access_token": token, "refresh_token": "e2e-refresh",
        "expires_at": int(time.time()) + 7200, "user_email": "e2e@example.test",
        "provider": "relay", "supabase_url": None, "supabase_publishable_key": None})


def wait(app, timeout=20):
    return WebDriverWait(app.session, timeout, poll_frequency=0.2)


def by_text(app, tag, text):
    """The elements `tag` whose text, or its first line, is `text`."""
    return app.session.execute_script("""
        const [tag, text] = arguments;
        return [...document.getElementsByTagName(tag)].filter((e) => {
          const shown = e.innerText.trim();
          return shown === text || shown.split("\\n")[0].trim() === text;
        });
    """, tag, text)


def click_button(app, text, timeout=20):
    button = wait(app, timeout).until(
        lambda s: next((b for b in by_text(app, "button", text) if b.is_enabled()), None))
    button.click()


def go_to(app, path: str) -> None:
    """Client-side navigation, as a link inside the front end would do it."""
    app.session.execute_script(
        "history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))",
        path)


def page_text(app) -> str:
    return app.session.execute_script("return document.body.innerText")
