"""What a restart keeps: the window's state (saved on exit) and the page's local storage."""

import json
from types import SimpleNamespace

import pytest
from selenium.webdriver.common.by import By

import harness
from ui import wait

GEOMETRY = {"x": 70, "y": 45, "width": 1111, "height": 777}
STORED = ("corvane-e2e", "kept across restarts: \u00e9\u2713")


def wait_for_home(app):
    wait(app, 15).until(lambda s: s.find_elements(By.CSS_SELECTOR, "#root h1"))


def outer_size(app):
    answer = app.invoke("plugin:window|outer_size", {"label": "main"})
    assert answer["ok"], answer
    return answer["value"]["width"], answer["value"]["height"]


@pytest.fixture(scope="module")
def restarted(launch, module_profile):
    first = launch(module_profile)
    wait_for_home(first)
    first.session.set_window_rect(**GEOMETRY)
    wait(first, 5).until(lambda s: s.get_window_rect() == GEOMETRY)
    first.session.execute_script("localStorage.setItem(arguments[0], arguments[1])", *STORED)
    size_before = outer_size(first)
    first.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    exited = first.wait_exit(15)
    first.stop()
    state_file = module_profile.window_state_file
    saved = json.loads(state_file.read_text()) if state_file.exists() else None

    second = launch(module_profile)
    wait_for_home(second)
    yield SimpleNamespace(exited=exited, saved=saved, size_before=size_before, second=second)
    second.stop()


def test_closing_the_window_ends_the_program_and_saves_its_state(restarted):
    assert restarted.exited
    assert restarted.saved is not None, ".window-state.json was not written"
    main = restarted.saved["main"]
    assert (main["width"], main["height"]) == (GEOMETRY["width"], GEOMETRY["height"])
    assert (main.get("x"), main.get("y")) == (GEOMETRY["x"], GEOMETRY["y"])
    assert main["maximized"] is False and main["fullscreen"] is False
    assert main["visible"] is True and main["decorated"] is False


def test_window_comes_back_with_its_size_and_position(restarted):
    second = restarted.second
    assert outer_size(second) == restarted.size_before == (GEOMETRY["width"], GEOMETRY["height"])
    assert second.session.get_window_rect() == GEOMETRY


def test_local_storage_survives_a_restart(restarted):
    key, value = STORED
    assert restarted.second.session.execute_script(
        "return localStorage.getItem(arguments[0])", key) == value
