"""Helpers of the whole-program tests of the settings page: opening it from the title bar, its
tabs, the AI tab's sections and their controls, and the stand-in Bridge's settings controls."""

from __future__ import annotations

import json
import urllib.request

from selenium.webdriver.common.by import By

from ui import wait

# Tab id → label, in the page's order.
TABS = {"connection": "Connection", "ai": "AI", "display": "Display", "value": "Value history",
        "suggestions": "Suggestions", "about": "About"}
PAGE = "[data-testid=settings-page]"
LANES = "[aria-label='AI custody lanes']"
AUTONOMY = "[aria-label='Maximum Vantry autonomy']"
# A save's outcome when the settings changed elsewhere since they were loaded.
CONFLICT = ("The AI settings changed elsewhere since they were loaded. Reload them and try "
            "again.")

# The element whose visible text, or its first line, is `text`, among `selector` inside `scope`
# (a CSS selector, or the document).
_FIND = """
const [scope, selector, text, prefix] = arguments;
const root = scope ? document.querySelector(scope) : document;
if (!root) return null;
return [...root.querySelectorAll(selector)].find((e) => {
  const shown = e.innerText.trim();
  const first = shown.split("\\n")[0].trim();
  const named = e.getAttribute("aria-label") ?? "";
  return prefix ? first.startsWith(text) : shown === text || first === text || named === text;
}) ?? null;
"""

# The input, text area or select whose label (or aria-label) is `label`, inside `scope`.
_FIELD = """
const [scope, label] = arguments;
const root = scope ? document.querySelector(scope) : document;
if (!root) return null;
return [...root.querySelectorAll("input, textarea, select")].find((e) =>
  [...(e.labels ?? [])].some((l) => l.innerText.trim() === label) ||
  e.getAttribute("aria-label") === label) ?? null;
"""


def bridge_call(base: str, method: str, path: str, body: dict | None = None) -> dict:
    """The stand-in Bridge's answer (its envelope) to a request sent straight to it."""
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read())


def set_profile(base: str, **parts: str) -> None:
    """The stand-in's settings profile: profile= device | managed | invalid-policy, hosted=
    absent | disabled | enabled."""
    assert bridge_call(base, "POST", "/control/ai/settings/profile", parts)["success"]


def effective_value(base: str, key: str):
    settings = bridge_call(base, "GET", "/api/ai/settings/effective")["data"]["settings"]
    return next(entry["value"] for entry in settings if entry["key"] == key)


def find(app, text: str, selector: str = "button", scope: str | None = None,
         prefix: bool = False):
    return app.session.execute_script(_FIND, scope, selector, text, prefix)


def element(app, text: str, selector: str = "button", scope: str | None = None,
            prefix: bool = False, timeout: float = 20):
    """Waits for the element `find` answers."""
    return wait(app, timeout).until(lambda s: find(app, text, selector, scope, prefix))


def enabled_button(app, text: str, scope: str | None = None, timeout: float = 20):
    return wait(app, timeout).until(lambda s: next(
        (b for b in [find(app, text, "button", scope)] if b is not None and b.is_enabled()), None))


def click(app, text: str, scope: str | None = None, timeout: float = 20) -> None:
    """Clicks the enabled button `text`, scrolled into view first (the AI tab is long)."""
    button = enabled_button(app, text, scope, timeout)
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
    button.click()


def field(app, label: str, scope: str | None = None, timeout: float = 20):
    return wait(app, timeout).until(lambda s: s.execute_script(_FIELD, scope, label))


def type_into(app, label: str, text: str, scope: str | None = None) -> None:
    box = field(app, label, scope)
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
    box.click()
    box.send_keys(text)


def text_of(app, selector: str) -> str:
    return app.session.execute_script(
        "const e = document.querySelector(arguments[0]); return e ? e.innerText : ''", selector)


def outcome(app, section: str) -> str:
    """The text of a section's outcome line (its status element); '' while there is none."""
    return app.session.execute_script("""
        const lines = document.querySelectorAll(`#${arguments[0]} [role=status]`);
        return [...lines].map((l) => l.innerText.trim()).filter(Boolean).join("\\n");
    """, section)


def wait_outcome(app, section: str, text: str, timeout: float = 20) -> None:
    wait(app, timeout).until(lambda s: text in outcome(app, section))


def address(app) -> str:
    return app.session.execute_script("return location.pathname + location.search")


def history_length(app) -> int:
    return app.session.execute_script("return history.length")


def open_settings(app) -> None:
    """The settings page, through the title bar's settings menu."""
    wait(app, 30).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-settings-trigger]"))[0].click()
    wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-settings-item-settings]"))[0].click()
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, PAGE))
    # The menu has closed and given the page its pointer back.
    wait(app).until(lambda s: s.execute_script(
        "return !document.querySelector('[data-testid=titlebar-settings-content]') &&"
        " getComputedStyle(document.body).pointerEvents !== 'none'"))


def choose_tab(app, tab: str) -> None:
    """Clicks the tab's button until the address names it: a click while the page is still
    settling its first address can be overtaken by it."""
    def chosen(_):
        if f"tab={tab}" in address(app):
            return True
        element(app, TABS[tab], "button, [role=tab]", PAGE).click()
        return f"tab={tab}" in address(app)
    wait(app, poll=1).until(chosen)


def open_ai_tab(app) -> None:
    """The AI tab with the effective settings loaded (its approval section shown)."""
    open_settings(app)
    choose_tab(app, "ai")
    wait(app, 30).until(lambda s: radio(app, "Advisory") is not None)


def reload_ai_settings(app) -> None:
    """The surface's Refresh: loads the effective settings again."""
    click(app, "Refresh")
    wait(app, 30).until(lambda s: enabled_button(app, "Refresh") is not None)


def radio(app, label: str):
    """The approval level `label` in the radio group."""
    return app.session.execute_script("""
        const group = document.querySelector(arguments[0]);
        if (!group) return null;
        return [...group.querySelectorAll("[role=radio], input[type=radio]")].find((r) => {
          const text = (r.labels?.[0] ?? r).innerText ?? "";
          return text.trim().split("\\n")[0].trim() === arguments[1] ||
            r.getAttribute("aria-label") === arguments[1];
        }) ?? null;
    """, AUTONOMY, label)


def radio_checked(app, label: str) -> bool:
    level = radio(app, label)
    return level is not None and (level.get_attribute("aria-checked") == "true" or
                                  level.get_property("checked") is True)


def radio_enabled(app, label: str) -> bool:
    level = radio(app, label)
    return (level is not None and level.is_enabled() and
            level.get_attribute("aria-disabled") != "true")


def choose_level(app, label: str) -> None:
    """Clicks the approval level `label` (its label, when the radio is a hidden input)."""
    level = wait(app).until(lambda s: radio(app, label) if radio_enabled(app, label) else None)
    target = level
    if level.tag_name == "input" and not level.is_displayed():
        target = app.session.execute_script("return arguments[0].labels[0]", level)
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", target)
    target.click()
