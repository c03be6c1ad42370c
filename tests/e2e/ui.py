"""Helpers of the whole-program tests that drive the front end's views, and `wait`, the one way
every test and helper waits for a condition."""

from __future__ import annotations

import base64
import json
import time

from selenium.webdriver.common.by import By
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


def wait(app=None, timeout: float = 20, poll: float = 0.2, ignoring=()) -> WebDriverWait:
    """`wait(app).until(condition, message)` calls `condition` with the app's WebDriver session
    every `poll` seconds and answers its first truthy value, or raises TimeoutException after
    `timeout` seconds. Without an app the condition is about something else and gets None.
    A missing element, and the exceptions in `ignoring`, count as "not yet"."""
    session = app.session if app is not None else None
    return WebDriverWait(session, timeout, poll_frequency=poll, ignored_exceptions=ignoring)


def by_text(app, tag, text):
    """The elements `tag` whose text, or its first line, is `text`."""
    return app.session.execute_script("""
        const [tag, text] = arguments;
        return [...document.getElementsByTagName(tag)].filter((e) => {
          const shown = e.innerText.trim();
          return shown === text || shown.split("\\n")[0].trim() === text;
        });
    """, tag, text)


def button_with_text(app, text, timeout=20):
    """Waits for an enabled button whose text is `text`."""
    return wait(app, timeout).until(
        lambda s: next((b for b in by_text(app, "button", text) if b.is_enabled()), None))


def click_button(app, text, timeout=20):
    button_with_text(app, text, timeout).click()


def go_to(app, path: str) -> None:
    """Client-side navigation, as a link inside the front end would do it."""
    app.session.execute_script(
        "history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))",
        path)


def page_text(app) -> str:
    return app.session.execute_script("return document.body.innerText")


def inside(inner, outer) -> bool:
    """Whether the rectangle [left, top, right, bottom] `inner` lies within `outer`."""
    return (inner[0] >= outer[0] - 0.5 and inner[1] >= outer[1] - 0.5
            and inner[2] <= outer[2] + 0.5 and inner[3] <= outer[3] + 0.5)


def open_help(app):
    """The help dialog, through the title bar's settings menu."""
    app.session.find_element(By.CSS_SELECTOR, "[data-testid=titlebar-settings-trigger]").click()
    wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-settings-item-help]"))[0].click()
    return wait(app).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=help-feedback-dialog]"))


def bridge_indicator(app):
    """The status bar's Bridge indicator ("online", "offline", ...), or None when it is absent."""
    found = app.session.find_elements(By.CSS_SELECTOR, "[data-testid=status-bar-bridge]")
    return found[0].get_attribute("data-status") if found else None


def bridge_banner(app):
    """The Bridge error banner's status, or None when no banner shows."""
    found = app.session.find_elements(By.CSS_SELECTOR, "[data-testid=bridge-error-banner]")
    return found[0].get_attribute("data-status") if found else None
