"""The first run's way to the Bridge settings, the settings' AI tab and the help dialog in the real
window: "Open Bridge settings" leaves the first run for the settings page, a typed key survives a
change made elsewhere, Escape from a radio leaves the surface, a change made from the keyboard
keeps the focus on its control, and at 1024×700 the help dialog's buttons, the governance cards
and the declared-location radios are drawn whole and in the theme's accent."""

from __future__ import annotations

import os
import signal

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from copilot import program_on_a_service_bridge
from settings_page import (CONFLICT, LANES, PAGE, address, bridge_call, click, element, field,
                           open_ai_tab, radio, radio_checked, text_of, type_into, wait_outcome)
from ui import open_help, wait

BRIDGE_STEP = "Connect Corvane to the Bridge"
PROVIDER = "#vantry-provider"
PILLS = "[aria-label='API provider options']"

# The open dialogs' accessible names.
DIALOG_NAMES = """
return [...document.querySelectorAll('[role=dialog], [role=alertdialog]')].map((dialog) => {
  const ids = (dialog.getAttribute('aria-labelledby') ?? '').split(' ').filter(Boolean);
  return ids.map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
});
"""

# The rectangle of an element, of the window, and whether the element's text is cut.
RECT = """
const r = arguments[0].getBoundingClientRect();
return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
        cut: arguments[0].scrollWidth > arguments[0].clientWidth + 0.5
             || arguments[0].scrollHeight > arguments[0].clientHeight + 0.5};
"""


def rect(app, element) -> dict:
    return app.session.execute_script(RECT, element)


def viewport(app) -> dict:
    width, height = app.session.execute_script("return [innerWidth, innerHeight]")
    return {"left": 0, "top": 0, "right": width, "bottom": height}


def inside(inner: dict, outer: dict) -> bool:
    return (inner["left"] >= outer["left"] - 0.5 and inner["top"] >= outer["top"] - 0.5
            and inner["right"] <= outer["right"] + 0.5
            and inner["bottom"] <= outer["bottom"] + 0.5)


def dialog_names(app) -> list[str]:
    return app.session.execute_script(DIALOG_NAMES)


def small_window(app) -> None:
    app.session.set_window_rect(width=1024, height=700)
    wait(app).until(lambda s: s.execute_script("return innerWidth <= 1024 && innerHeight <= 700"))


# ---------------------------------------------------------------- the first run's settings link

def test_open_bridge_settings_leaves_the_first_run_for_the_settings_page(
        launch, tmp_path, keyring, build_dir):
    profile = harness.Profile.create(tmp_path, first_visit=True)
    ui.store_session(keyring)
    # The launch environment points the Bridge executable at nothing: the Bridge step shows.
    app = launch(profile)
    wait(app, 60).until(lambda s: "Welcome to Corvane" in dialog_names(app))
    ui.click_button(app, "Generate a population")
    wait(app, 30).until(lambda s: BRIDGE_STEP in dialog_names(app))
    link = wait(app).until(lambda s: next(iter(ui.by_text(app, "button", "Open Bridge settings")
                                               or ui.by_text(app, "a", "Open Bridge settings")),
                                          None))
    link.click()

    # The step is gone and the settings page shows its Connection tab, with nothing over it.
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, PAGE))
    wait(app).until(lambda s: dialog_names(app) == [])
    assert address(app) == "/settings"
    wait(app, 30).until(lambda s: "Aldrem Bridge" in text_of(app, PAGE)
                        and "Retry connection" in text_of(app, PAGE))
    harness.save_screenshot(app, build_dir, "first-run-bridge-settings.png")
    app.stop()
    # The visit is marked, as the step's other ways out mark it.
    assert profile.store_entries().get(harness.FIRST_VISIT_KEY) == "1"


# --------------------------------------------------------------------------- the AI settings tab

@pytest.fixture(scope="module")
def on_bridge(launch, keyring, build_dir, tmp_path_factory):
    with program_on_a_service_bridge(launch, keyring, build_dir,
                                     tmp_path_factory.mktemp("keyboard-settings"), {}) as state:
        yield state


@pytest.fixture
def window(on_bridge):
    """The program, named so that a failing test's window is saved."""
    app = on_bridge.app
    app.session.set_window_rect(width=1600, height=1000)
    return app


def test_a_typed_key_survives_a_change_made_elsewhere(window, on_bridge):
    app = window
    key = "sk-or-e2e-typed-through-a-conflict"
    open_ai_tab(app)
    element(app, "API", "button", LANES, prefix=True).click()
    element(app, "OpenRouter", "button", PILLS).click()
    wait(app).until(lambda s: element(app, "OpenRouter", "button", PILLS)
                    .get_attribute("aria-pressed") == "true")
    type_into(app, "Model", "openrouter/e2e-model", PROVIDER)
    type_into(app, "Credential", key, PROVIDER)

    bridge_call(on_bridge.bridge.base, "POST", "/control/ai/settings/bump")
    click(app, "Configure & use", PROVIDER)
    wait_outcome(app, "vantry-provider", CONFLICT)
    assert field(app, "Model", PROVIDER).get_property("value") == "openrouter/e2e-model"
    assert field(app, "Credential", PROVIDER).get_property("value") == key

    # Made again, the change goes through on the reloaded revision, and the key is then cleared.
    click(app, "Configure & use", PROVIDER)
    wait_outcome(app, "vantry-provider", "Provider updated.")
    wait(app).until(lambda s: field(app, "Replace credential", PROVIDER)
                    .get_property("value") == "")
    assert key not in text_of(app, PAGE)


def focused_label(app) -> str:
    return app.session.execute_script(
        "const e = document.activeElement; return (e.labels?.[0]?.innerText ?? e.innerText ?? '')"
        ".trim()")


def test_escape_on_a_radio_leaves_the_settings_surface(window):
    app = window
    ui.go_to(app, "/generate")
    wait(app).until(lambda s: address(app) == "/generate")
    ui.go_to(app, "/settings?tab=ai&returnTo=%2Fgenerate")
    wait(app, 30).until(lambda s: element(app, "Network", "button", LANES, prefix=True))
    element(app, "Network", "button", LANES, prefix=True).click()
    radio = wait(app).until(lambda s: field(app, "Inside your network", PROVIDER))
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'}); "
                               "arguments[0].focus()", radio)
    wait(app).until(lambda s: focused_label(app) == "Inside your network")
    radio.send_keys(Keys.ESCAPE)
    wait(app).until(lambda s: address(app) == "/generate")


def focused_text(app) -> str:
    return app.session.execute_script(
        "return (document.activeElement?.innerText ?? '').trim().split('\\n')[0]")


def arrow(app, key, done) -> None:
    """Holds the arrow key `key` on the focused element until `done()` holds."""
    ActionChains(app.session).key_down(key).perform()
    try:
        wait(app).until(lambda s: done())
    finally:
        ActionChains(app.session).key_up(key).perform()


def test_a_change_made_from_the_keyboard_keeps_the_focus_on_its_control(window, on_bridge):
    app = window
    open_ai_tab(app)
    stop = element(app, "Stop all runs", "button", "#vantry-operations")
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'}); "
                               "arguments[0].focus()", stop)
    # Held by a stopped Bridge, the change stays busy: its button is disabled and the engine
    # moves the focus off it.
    pid = on_bridge.bridge.process.pid
    os.kill(pid, signal.SIGSTOP)
    try:
        stop.send_keys(Keys.ENTER)
        wait(app).until(lambda s: not stop.is_enabled())
        wait(app).until(lambda s: s.execute_script(
            "return document.activeElement === document.body"))
    finally:
        os.kill(pid, signal.SIGCONT)
    wait_outcome(app, "vantry-operations", "background runs stopped.")
    wait(app).until(lambda s: focused_text(app) == "Stop all runs")

    # An arrow moves to the next level and chooses it; the focus stays in the group.
    level = wait(app).until(lambda s: radio(app, "Read-only tools"))
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'}); "
                               "arguments[0].focus()", level)
    # The group checks the level it moves to while the arrow is still down, as a person's press.
    arrow(app, Keys.ARROW_UP, lambda: radio_checked(app, "Advisory"))
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")
    wait(app).until(lambda s: focused_text(app) == "Advisory")
    arrow(app, Keys.ARROW_DOWN, lambda: radio_checked(app, "Read-only tools"))
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")
    wait(app).until(lambda s: focused_text(app) == "Read-only tools")


# ------------------------------------------------------------------------ the layout at 1024×700

def buttons_in_view(app, dialog, names) -> None:
    box = rect(app, dialog)
    assert inside(box, viewport(app)), box
    for name in names:
        button = wait(app).until(lambda s: next(
            (b for b in dialog.find_elements(By.CSS_SELECTOR, "button")
             if b.get_attribute("textContent").strip() == name), None))
        assert inside(rect(app, button), box), (name, rect(app, button), box)


def test_the_help_dialogs_buttons_stay_in_view_at_1024x700(window, build_dir):
    app = window
    small_window(app)
    dialog = open_help(app)
    buttons_in_view(app, dialog, ["Cancel", "Send feedback"])
    # The packaged program has no feedback function: sending fails, and "Try again" shows.
    dialog.find_element(By.CSS_SELECTOR, "textarea").send_keys("The seed page froze on export.")
    dialog.find_element(By.CSS_SELECTOR, "[data-testid=help-feedback-send]").click()
    alert = wait(app).until(lambda s: dialog.find_element(By.CSS_SELECTOR, "[role=alert]"))
    buttons_in_view(app, dialog, ["Cancel", "Try again"])
    assert inside(rect(app, alert), rect(app, dialog))
    harness.save_screenshot(app, build_dir, "help-dialog-1024x700.png")
    ui.click_button(app, "Cancel")
    wait(app).until(lambda s: not s.find_elements(
        By.CSS_SELECTOR, "[data-testid=help-feedback-dialog]"))


# The governance card `arguments[0]`'s lines.
CARD_LINES = """
const card = [...document.querySelectorAll("#vantry-governance dl > div")].find(
  (c) => c.querySelector("dt")?.innerText.trim() === arguments[0]);
return card ? [card, ...card.querySelectorAll("dd")] : null;
"""

# A colour as the engine computes it beside the element `arguments[1]` (under the same accent),
# for a CSS colour value.
COMPUTED_COLOUR = """
const probe = document.createElement("span");
probe.style.color = arguments[0];
arguments[1].after(probe);
const colour = getComputedStyle(probe).color;
probe.remove();
return colour;
"""


def test_governance_and_declared_location_at_1024x700(window, build_dir):
    app = window
    small_window(app)
    open_ai_tab(app)
    card, value, detail = wait(app).until(
        lambda s: s.execute_script(CARD_LINES, "Local custody"))
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", card)
    assert detail.get_attribute("textContent") == "Secrets and private targets stay here"
    for line in (value, detail):
        placed = rect(app, line)
        assert not placed["cut"], placed
        assert inside(placed, rect(app, card)), placed
    harness.save_screenshot(app, build_dir, "settings-governance-1024x700.png")

    lane = element(app, "Network", "button", LANES, prefix=True)
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", lane)
    lane.click()
    radios = wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, f"{PROVIDER} input[type=radio]"))
    assert len(radios) == 2
    for radio in radios:
        accent = app.session.execute_script(COMPUTED_COLOUR, "var(--shell-accent-current)", radio)
        assert accent.startswith("rgb(")
        assert app.session.execute_script(
            "return getComputedStyle(arguments[0]).accentColor", radio) == accent
