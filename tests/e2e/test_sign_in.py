"""The browser sign-in end to end: `start_relay` opens the default browser (a stand-in that
follows the relay page), the callback URL comes back through the registered URL handler as a
second launch, and the running program signs in against the account and authentication
stand-ins with its tokens in the real Secret Service."""

import json
import time
import urllib.error
import urllib.request

import pytest
from selenium.webdriver.common.by import By

from sign_in import KEY, register_desktop, services_env, start_services, stop_services
from ui import wait

HOME_TITLE = "Generate epidemiologically grounded synthetic patient populations."

LISTEN_SCRIPT = """
const done = arguments[arguments.length - 1];
window.__e2eEvents = [];
Promise.all(["cloud-auth-changed", "session-changed"].map((name) =>
  window.__SHELL__.event.listen(name, (e) =>
    window.__e2eEvents.push([name, JSON.stringify(e.payload)]))))
  .then(() => done(true), (error) => done(String(error)));
"""


@pytest.fixture(scope="module")
def services(build_dir):
    pair = start_services(build_dir, KEY)
    yield pair
    stop_services(pair)


@pytest.fixture(scope="module")
def desktop(module_profile, program):
    register_desktop(module_profile, program)
    return module_profile


@pytest.fixture(scope="module")
def start(launch, desktop, keyring, services):
    return lambda args=(): launch(desktop, services_env(services, desktop), args)


def session_of(app):
    answer = app.invoke("get_session")
    assert answer["ok"], answer
    return answer["value"]


def test_sign_in_restart_and_sign_out(start, keyring, desktop):
    app = start()
    wait(app, 15).until(lambda s: s.execute_script("return !!window.__SHELL__"))
    assert app.session.execute_async_script(LISTEN_SCRIPT) is True
    assert session_of(app) is None

    assert app.invoke("start_relay", {"redirectAfter": "/generate"}) == {
        "ok": True, "value": None, "text": "null"}
    events = wait(app, poll=0.1).until(
        lambda s: len(s.execute_script("return window.__e2eEvents")) >= 2
        and s.execute_script("return window.__e2eEvents"), "no sign-in events arrived")
    opened = (desktop.root / "browser.log").read_text().splitlines()
    assert len(opened) == 1 and "/auth/relay/start?scheme=aldrem-corvane&" in opened[0]
    assert opened[0].endswith("&next=%2Fgenerate")

    # The page sees the status with `type` first, then the session change.
    assert [name for name, _ in events] == ["cloud-auth-changed", "session-changed"]
    status = json.loads(events[0][1])
    assert list(status) == ["type", "email", "provider", "expires_at"]
    assert status["type"] == "Connected" and status["provider"] == "relay"
    assert events[1][1] == "null"

    snapshot = session_of(app)
    record = keyring.token_record()
    assert record is not None and record["provider"] == "relay"
    assert list(record) == ["access_token", "refresh_token", "expires_at", "user_email",
                            "provider", "supabase_url", "supabase_publishable_key"]
    assert snapshot["access_token"] == record["access_token"]
    assert snapshot["user"]["email"] == status["email"] == record["user_email"]
    assert snapshot["user"]["id"] != ""
    # The home page followed the sign-in.
    wait(app, 10).until(lambda s: HOME_TITLE in s.page_source)

    # A restart finds the sign-in; an expired record is refreshed by the start-up restore.
    app.stop()
    expired = dict(record, expires_at=int(time.time()) - 5)
    keyring.store_token_record(expired)
    app = start()
    wait(poll=0.1).until(lambda _: (keyring.token_record() or {}).get("access_token")
                         != record["access_token"], "the expired record was not refreshed at start")
    new_record = keyring.token_record()
    assert new_record["expires_at"] > time.time()
    assert session_of(app)["access_token"] == new_record["access_token"]

    assert app.invoke("sign_out")["ok"]
    assert session_of(app) is None
    assert keyring.token_record() is None
    app.stop()


def test_a_callback_url_among_the_first_launch_arguments_signs_in(start, keyring, services):
    relay = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect)
    try:
        relay.open(services.account.url + "/auth/relay/start?scheme=aldrem-corvane"
                   "&redirect=aldrem-corvane%3A%2F%2Fauth%2Fcallback&next=%2F", timeout=10)
        pytest.fail("the relay page did not redirect")
    except urllib.error.HTTPError as answer:
        callback = answer.headers["Location"]
    assert callback.startswith("aldrem-corvane://auth/callback?token=")

    app = start([callback])
    wait(poll=0.1).until(lambda _: session_of(app) is not None,
                         "the first launch's callback was lost")
    assert keyring.token_record()["provider"] == "relay"
    assert app.invoke("sign_out")["ok"]
    app.stop()


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def test_the_sign_in_screen_starts_the_browser_sign_in(start, keyring, desktop):
    app = start()
    app.session.get("corvane://localhost/sign-in")
    button = wait(app, 15).until(
        lambda s: s.find_element(By.XPATH, "//button[normalize-space()='Sign in with Aldrem']"))
    log = desktop.root / "browser.log"
    opened_before = len(log.read_text().splitlines()) if log.exists() else 0
    button.click()
    wait(poll=0.1).until(lambda _: session_of(app) is not None, "the sign-in did not complete")
    opened = log.read_text().splitlines()[opened_before:]
    assert len(opened) == 1 and opened[0].endswith("&next=%2F")
    # No sign-in failure is shown (the Bridge banner stands apart: no Bridge runs here).
    assert not app.session.find_elements(
        By.CSS_SELECTOR, "[role=alert]:not([data-testid=bridge-error-banner])")
    assert app.invoke("sign_out")["ok"]
    app.stop()


def sign_in_alert(app):
    """The sign-in screen's error line, once it shows one."""
    return wait(app).until(
        lambda s: next((e.text for e in s.find_elements(
            By.CSS_SELECTOR, "[role=alert]:not([data-testid=bridge-error-banner])") if e.text),
            None))


def click_sign_in(app):
    app.session.get("corvane://localhost/sign-in")
    wait(app, 15).until(
        lambda s: s.find_element(By.XPATH, "//button[normalize-space()='Sign in with Aldrem']")
    ).click()


# A key this long makes the token record longer than the credential store takes.
REFUSED_KEY = "k" * 3000


@pytest.fixture
def refused_services(build_dir):
    pair = start_services(build_dir, REFUSED_KEY)
    yield pair
    stop_services(pair)


def test_a_sign_in_the_keyring_refuses_shows_why(launch, desktop, keyring, refused_services):
    app = launch(desktop, services_env(refused_services, desktop))
    click_sign_in(app)
    message = sign_in_alert(app)
    assert message.startswith("Authentication failed: keychain store failed: "), message
    assert session_of(app) is None
    assert keyring.token_record() is None
    app.stop()


def test_no_browser_shows_why(launch, profile, keyring, services):
    # A fresh profile has no web browser for the sign-in page.
    app = launch(profile, services_env(services, profile))
    click_sign_in(app)
    assert sign_in_alert(app).startswith("Failed to open browser: ")
    # The address it could not open is there to copy.
    address = app.session.find_element(By.CSS_SELECTOR, "[data-testid=sign-in-address] code")
    assert "/auth/relay/start?" in address.text, address.text
    assert address.text.startswith(services.account.url), address.text
    app.stop()
