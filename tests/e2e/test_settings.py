"""The settings page in the real window against the stand-in Bridge, driven by clicks and typing:
each tab, the AI tab under the Bridge's settings states, the approval ceiling kept across a
reload, a change made elsewhere, clearing history (asked first, refused while a background run
is stored), the exports in the download folder, and the Bridge gone in the middle of a save."""

from __future__ import annotations

import json
import os
import signal

import pytest

import harness
from copilot import (RECORD_KEY, ask, choose_posture, idle, open_copilot, panel_text,
                     program_on_a_service_bridge, run, use_clinic_demo)
from settings_page import (CONFLICT, LANES, PAGE, TABS, address, bridge_call, choose_level,
                           choose_tab, click, effective_value, element, enabled_button, field,
                           find, history_length, open_ai_tab, open_settings, outcome,
                           radio_checked, radio_enabled, reload_ai_settings, set_profile, text_of,
                           type_into, wait_outcome)
from ui import click_button, page_text, wait

DIALOG = "[role=dialog], [role=alertdialog]"
BUSY_HISTORY = "Wait for the background run to finish, or stop all runs, before clearing history."


@pytest.fixture(scope="module")
def settings(launch, keyring, build_dir, tmp_path_factory):
    """Runs take long enough that one started in the background is still running when the
    settings are opened."""
    with program_on_a_service_bridge(launch, keyring, build_dir,
                                     tmp_path_factory.mktemp("settings"),
                                     {"ALDREM_STANDIN_AI_STEP_MS": "20000"}) as state:
        yield state


@pytest.fixture
def window(settings):
    """The program, named so that a failing test's window is saved."""
    return settings.app


def thread_count(app) -> int:
    return run(app, "return Object.keys(h.store.getState().threads).length")


def conversation_count(app) -> int:
    """The stored conversations: the threads that hold a message."""
    return run(app, "return Object.values(h.store.getState().threads)"
                    ".filter((t) => t.messages.length > 0).length")


def dialog_text(app) -> str:
    return text_of(app, DIALOG)


def downloaded(profile, name: str):
    return profile.home / "Downloads" / name


# Tab id, texts the tab shows.
TAB_TEXTS = [
    ("connection", ["Aldrem Bridge", "Online", "Aldrem.Bridge sidecar", "Retry connection"]),
    ("ai", ["Vantry settings", "AI deployment", "Approval & autonomy",
            "Operations & local history", "Governance & provenance"]),
    ("display", ["Appearance",
                 "Corvane uses a single dark theme designed for long monitoring sessions.",
                 "Accessibility"]),
    ("value", ["Your value history", "Completed outcomes",
               "Completed paid-value outcomes will appear here."]),
    ("suggestions", ["Suggestion noise", "Muted suggestions", "No suggestions muted."]),
    ("about", ["Open-source licenses", "Ollama", "MIT License", "View MIT license text",
               "Mozilla Public License 2.0"]),
]


def test_each_tab_renders_and_the_address_follows(window, settings, build_dir):
    app = window
    open_settings(app)
    assert address(app) == "/settings"
    assert "Manage the Bridge connection and display preferences." in page_text(app)
    # The Connection tab by default, with the port of the Bridge the program resolved.
    port = settings.bridge.base.rsplit(":", 1)[1]
    wait(app).until(lambda s: f"localhost:{port}" in text_of(app, PAGE))
    entries = history_length(app)

    for tab, texts in TAB_TEXTS:
        choose_tab(app, tab)
        assert address(app) == f"/settings?tab={tab}"
        # Lower case: some labels are drawn in capitals.
        wait(app, 30).until(
            lambda s: all(text.lower() in text_of(app, PAGE).lower() for text in texts))
        harness.save_screenshot(app, build_dir, f"settings-{tab}.png")
    # Choosing a tab replaces the history entry.
    assert history_length(app) == entries
    assert list(TABS) == [tab for tab, _ in TAB_TEXTS]


# Whether the page has stopped scrolling (it scrolls smoothly) with the section `arguments[0]`
# on screen.
REACHED = """
const ids = {governance: "vantry-governance", approval: "vantry-autonomy",
             provider: "vantry-provider"};
const page = document.querySelector("[data-testid=settings-page]");
const section = document.getElementById(ids[arguments[0]]);
const before = page.dataset.lastTop;
page.dataset.lastTop = String(page.scrollTop);
return before === String(page.scrollTop) && section.getBoundingClientRect().top < innerHeight;
"""


def test_the_in_page_links_scroll_the_page_and_leave_the_frame_in_place(window):
    app = window
    open_ai_tab(app)
    frame = "return document.querySelector('[data-testid=app-shell]').scrollTop"
    for link in ["Governance", "Approval", "Provider"]:
        # A click in the page, as the user's: WebDriver's own click scrolls on its own.
        anchor = element(app, link, "a", "nav[aria-label='Vantry settings sections']")
        app.session.execute_script("arguments[0].click()", anchor)
        wait(app).until(lambda s: s.execute_script(REACHED, link.lower()))
        # The title bar stays on screen: only the page itself scrolls.
        assert app.session.execute_script(frame) == 0, link
    top = "return document.querySelector('[data-testid=titlebar]').getBoundingClientRect().top"
    assert app.session.execute_script(top) == 0


def governance(app) -> str:
    return text_of(app, "#vantry-governance")


def lane_enabled(app, label: str) -> bool:
    return element(app, label, "button", LANES, prefix=True).is_enabled()


def managed_shown(app, base: str) -> None:
    wait(app, 30).until(lambda s: "Aldrem account" in governance(app))
    text = governance(app)
    for shown in ("4 organization controls", "Current", "Signed revision 2026.12.3", "Enrolled",
                  "Signature verified", "1 protected input", "Managed AI available"):
        assert shown in text, shown
    assert "Managed by your organization" in text_of(app, "#vantry-autonomy")
    assert "Managed by your organization" in text_of(app, "#vantry-provider")
    assert radio_checked(app, "Read-only tools")
    assert radio_enabled(app, "Advisory")
    assert not radio_enabled(app, "Approved changes")
    assert [lane_enabled(app, lane) for lane in ("On-device", "Network", "Cloud", "API")] == [
        True, False, False, True]
    # OpenAI's key comes from the environment: shown as stored, locked, with the lock's reason.
    element(app, "API", "button", LANES, prefix=True).click()
    pills = "[aria-label='API provider options']"
    assert [element(app, name, "button", pills).is_enabled()
            for name in ("OpenAI", "Anthropic", "OpenRouter", "Gemini")] == [
        True, False, False, False]
    wait(app).until(lambda s: "This key is provided by the device's environment. Change it there."
                    in text_of(app, "#vantry-provider"))
    assert not element(app, "Save & use", "button", "#vantry-provider").is_enabled()
    assert not field(app, "Replace credential", "#vantry-provider").is_enabled()


def invalid_shown(app, base: str) -> None:
    alert = ("Organization policy is invalid and Vantry has failed closed. The policy's signature "
             "does not match its issuer's key.")
    wait(app, 30).until(lambda s: alert in governance(app))
    assert app.session.execute_script(
        "return document.getElementById('vantry-hosted-inference')") is None
    assert find(app, "Hosted", "a, button", PAGE) is None


HOSTED = "#vantry-hosted-inference"


def hosted_shown(app, base: str) -> None:
    ready = "Hosted inference is ready for Aldrem-verified projections."
    wait(app, 30).until(lambda s: ready in text_of(app, HOSTED))
    assert "enabled" in text_of(app, HOSTED)
    assert "Read-only in this environment." not in text_of(app, HOSTED)
    assert "Standalone configuration" in governance(app)
    # Enabled and writable, the hosted settings can be saved.
    type_into(app, "Opaque workspace scope", "workspace:qualification-01", HOSTED)
    app.session.execute_script(
        "document.querySelector(arguments[0] + ' [role=checkbox]').click()", HOSTED)
    click(app, "Save hosted settings", HOSTED)
    wait_outcome(app, "vantry-hosted-inference", "Hosted inference settings updated.")
    assert effective_value(base, "hostedInference.workspaceId") == "workspace:qualification-01"
    assert effective_value(base, "hostedInference.workspaceAdminAuthorized") is True


# The stand-in's settings state, what the AI tab shows for it, and its screenshot.
PROFILE_VIEWS = [
    ({"profile": "managed"}, managed_shown, "settings-ai-managed.png"),
    ({"profile": "invalid-policy", "hosted": "absent"}, invalid_shown, None),
    ({"profile": "device", "hosted": "enabled"}, hosted_shown, None),
]


def test_the_ai_tab_obeys_the_authority_the_bridge_reports(window, settings, build_dir):
    app = window
    open_ai_tab(app)
    try:
        for parts, shown, screenshot in PROFILE_VIEWS:
            set_profile(settings.bridge.base, **parts)
            reload_ai_settings(app)
            shown(app, settings.bridge.base)
            if screenshot:
                app.session.execute_script("document.getElementById('vantry-autonomy')"
                                           ".scrollIntoView({block: 'start'})")
                harness.save_screenshot(app, build_dir, screenshot)
    finally:
        set_profile(settings.bridge.base, profile="device", hosted="disabled")
        reload_ai_settings(app)


def test_the_approval_ceiling_is_kept_after_a_reload(window, settings):
    app = window
    open_ai_tab(app)
    assert radio_checked(app, "Read-only tools")
    choose_level(app, "Advisory")
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")
    assert effective_value(settings.bridge.base, "agent.maxAutonomy") == "advisory"

    app.session.refresh()
    wait(app, 30).until(lambda s: radio_checked(app, "Advisory"))
    assert address(app) == "/settings?tab=ai"
    assert not radio_checked(app, "Read-only tools")

    choose_level(app, "Read-only tools")
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")


def test_a_change_made_elsewhere_is_reported_and_can_be_made_again(window, settings):
    app = window
    open_ai_tab(app)
    bridge_call(settings.bridge.base, "POST", "/control/ai/settings/bump")
    choose_level(app, "Advisory")
    wait_outcome(app, "vantry-autonomy", CONFLICT)
    assert effective_value(settings.bridge.base, "agent.maxAutonomy") == "read-only"

    # The conflict reloaded the settings: the same choice goes through now.
    choose_level(app, "Advisory")
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")
    assert effective_value(settings.bridge.base, "agent.maxAutonomy") == "advisory"
    choose_level(app, "Read-only tools")
    wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")


def start_background_run(app) -> None:
    """A plan run in the background from the copilot, as the user starts one."""
    open_copilot(app)
    choose_posture(app, "run")
    ask(app, "Inspect the connected schema and summarize the tables")
    wait(app, 30).until(lambda s: find(app, "Run in background") is not None)
    click_button(app, "Run in background")
    wait(app).until(lambda s: "Running in background — you can keep working" in panel_text(app))
    wait(app).until(lambda s: s.execute_script(
        "return localStorage.getItem(arguments[0])", RECORD_KEY) is not None)


def confirm_clear(app) -> None:
    click(app, "Clear Corvane history")
    wait(app).until(lambda s: "It cannot be undone." in dialog_text(app))
    count = conversation_count(app)
    noun = "conversation" if count == 1 else "conversations"
    assert f"Clear {count} Corvane {noun}?" in dialog_text(app)
    assert ("This removes stored conversations for this product on this device. It cannot be "
            "undone.") in dialog_text(app)


def test_clearing_history_asks_first_and_waits_for_a_background_run(window, settings):
    app = window
    use_clinic_demo(app)
    open_copilot(app)
    ask(app, "Which tables does the schema have?")
    wait(app, 60).until(lambda s: idle(app) and "patients" in panel_text(app))
    threads = thread_count(app)

    open_ai_tab(app)
    confirm_clear(app)
    click(app, "Cancel", DIALOG)
    wait(app).until(lambda s: dialog_text(app) == "")
    assert thread_count(app) == threads
    assert outcome(app, "vantry-operations") == ""

    confirm_clear(app)
    click(app, "Clear local history", DIALOG)
    wait_outcome(app, "vantry-operations", "Corvane conversation history cleared on this device.")
    # Right after clearing the store holds one empty thread: no conversation to clear.
    assert conversation_count(app) == 0
    click(app, "Clear Corvane history")
    wait(app).until(lambda s: "Clear 0 Corvane conversations?" in dialog_text(app))
    click(app, "Cancel", DIALOG)
    wait(app).until(lambda s: dialog_text(app) == "")

    start_background_run(app)
    open_ai_tab(app)
    threads = thread_count(app)
    confirm_clear(app)
    click(app, "Clear local history", DIALOG)
    wait_outcome(app, "vantry-operations", BUSY_HISTORY)
    assert thread_count(app) == threads

    click(app, "Stop all runs")
    wait_outcome(app, "vantry-operations", "1 background run stopped.")


# An export: its button, the confirmation's button (None: none is asked), its file and the text
# of its success.
SUPPORT_BUNDLE = ("Export redacted support bundle", None, "aldrem-vantry-support.json",
                  "Redacted support bundle prepared.")
HISTORY_EXPORT = ("Export Corvane history", "Export with PHI",
                  "aldrem-corvane-vantry-history.json", "Corvane conversation history exported.")


def export(app, which) -> None:
    """Runs the export, answering its question, and waits for its success."""
    button, confirm, _, success = which
    click(app, button)
    if confirm:
        wait(app).until(lambda s: "Export Corvane conversation history?" in dialog_text(app))
        assert ("The JSON export can contain PHI and message content. Store and share it "
                "according to your organization policy.") in dialog_text(app)
        click(app, confirm, DIALOG)
    wait_outcome(app, "vantry-operations", success)


def test_the_exports_land_in_the_download_folder_without_the_key(window, settings):
    app = window
    key = "sk-e2e-4d19c7-never-in-a-bundle"
    open_ai_tab(app)
    element(app, "API", "button", LANES, prefix=True).click()
    type_into(app, "Credential", key, "#vantry-provider")
    click(app, "Configure & use", "#vantry-provider")
    wait_outcome(app, "vantry-provider", "Provider updated.")
    assert effective_value(settings.bridge.base, "provider.openai.credential") == "present"
    assert field(app, "Replace credential", "#vantry-provider").get_property("value") == ""

    bundle = downloaded(settings.profile, SUPPORT_BUNDLE[2])
    export(app, SUPPORT_BUNDLE)
    # Checked at once: the success shows only once the file is in the download folder.
    text = bundle.read_text()
    assert key not in text
    assert json.loads(text)["kind"] == "aldrem-vantry-support-bundle"

    history = downloaded(settings.profile, HISTORY_EXPORT[2])
    export(app, HISTORY_EXPORT)
    exported = json.loads(history.read_text())
    assert exported["exportVersion"] == 1 and exported["phiWarning"]
    assert not list(history.parent.glob("*.wkdownload"))


def test_an_export_that_cannot_be_saved_is_not_reported_done(window, settings):
    app = window
    open_ai_tab(app)
    downloads = settings.profile.home / "Downloads"
    kept = downloads.with_name("Downloads.kept")
    # A file where the download folder should be: nothing can be saved there.
    downloads.mkdir(exist_ok=True)
    downloads.rename(kept)
    downloads.write_text("not a folder")
    try:
        for button, confirm, name, success in (SUPPORT_BUNDLE, HISTORY_EXPORT):
            click(app, button)
            if confirm:
                click(app, confirm, DIALOG)
            wait(app, 30).until(
                lambda s: outcome(app, "vantry-operations").startswith(f"Could not save {name}"))
            assert success not in outcome(app, "vantry-operations")
    finally:
        downloads.unlink()
        kept.rename(downloads)


@pytest.fixture(scope="module")
def frozen_bridge(launch, keyring, build_dir, tmp_path_factory):
    """A program of its own on a Bridge that the test stops and kills."""
    with program_on_a_service_bridge(launch, keyring, build_dir,
                                     tmp_path_factory.mktemp("settings-gone"), {}) as state:
        yield state


def busy_count(app) -> int:
    return app.session.execute_script(
        "return document.querySelectorAll(`${arguments[0]} [aria-busy=true]`).length", PAGE)


def test_a_bridge_gone_mid_save_shows_the_failure_and_keeps_the_input(frozen_bridge, build_dir):
    app, bridge = frozen_bridge.app, frozen_bridge.bridge
    typed = {"Endpoint": "https://gpu.internal.example:8443/v1", "Model": "llama-e2e",
             "Credential": "sk-e2e-typed-before-the-bridge-went"}
    open_ai_tab(app)
    element(app, "Network", "button", LANES, prefix=True).click()
    for label, text in typed.items():
        type_into(app, label, text, "#vantry-provider")

    # Stopped, the Bridge takes the request and never answers; killed, it drops it.
    os.kill(bridge.process.pid, signal.SIGSTOP)
    try:
        click(app, "Configure & use", "#vantry-provider")
        # The save is under way: its button is busy.
        wait(app).until(lambda s: busy_count(app) == 1)
        assert find(app, "Configure & use", "button[aria-busy=true]", "#vantry-provider")
    finally:
        os.kill(bridge.process.pid, signal.SIGKILL)
    bridge.process.wait(10)

    wait(app, 30).until(lambda s: "Can't reach the Bridge" in outcome(app, "vantry-provider"))
    for label, text in typed.items():
        assert field(app, label, "#vantry-provider").get_property("value") == text, label
    # Nothing stranded: no action is still busy, the settings stay shown, the page goes on.
    assert enabled_button(app, "Configure & use", "#vantry-provider") is not None
    assert busy_count(app) == 0
    assert "AI deployment" in text_of(app, PAGE)
    harness.save_screenshot(app, build_dir, "settings-ai-bridge-gone.png")
    # A reload that fails ends, and keeps the settings shown and the typed input.
    reload_ai_settings(app)
    assert "AI deployment" in text_of(app, PAGE) and busy_count(app) == 0
    assert field(app, "Model", "#vantry-provider").get_property("value") == typed["Model"]
    choose_tab(app, "display")
    wait(app).until(lambda s: "Accessibility" in text_of(app, PAGE))
