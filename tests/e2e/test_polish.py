"""The look of the analytics detail, the title bar and the palette in the real window: every
chart drawn inside its card at two window sizes, diagnosis labels cut to their band and shown
whole in the chart's tooltip, tooltips gone once their trigger is pressed, one place for the
title bar's search field on every page, and palette rows whose text starts at one x."""

import time

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
from ui import go_to, page_text, wait
from wizard import generate_to_export

SIZES = [(1024, 700), (1280, 800)]
# The band the diagnosis labels are drawn in, and a pixel of rounding.
LABEL_BAND = 60 + 1

CHARTS = """
const box = (e) => { const r = e.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom]; };
return [...document.querySelectorAll("[data-testid=analytics-chart]")].map((card) => {
  const svg = card.querySelector(".recharts-wrapper > svg.recharts-surface");
  const shapes = [...card.querySelectorAll(".recharts-pie-sector path, "
    + ".recharts-bar-rectangle path, .recharts-cartesian-axis-tick-value")];
  const legend = card.querySelector(".recharts-legend-wrapper");
  return {
    title: card.innerText.split("\\n")[0],
    card: box(card),
    svg: svg && box(svg),
    shapes: shapes.map(box),
    sectors: [...card.querySelectorAll(".recharts-pie-sector path")].map(box),
    legend: legend && box(legend),
  };
});
"""

DIAGNOSIS_TICKS = """
const card = [...document.querySelectorAll("[data-testid=analytics-chart]")][3];
return [...card.querySelectorAll(
  ".recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value")].map(
  (text) => ({ shown: text.textContent, lines: text.querySelectorAll("tspan").length,
               width: text.getBBox().width }));
"""


def inside(inner, outer) -> bool:
    return (inner[0] >= outer[0] - 0.5 and inner[1] >= outer[1] - 0.5
            and inner[2] <= outer[2] + 0.5 and inner[3] <= outer[3] + 0.5)


def overlap(a, b) -> bool:
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def union(boxes):
    return [min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes)]


@pytest.fixture(scope="module")
def job(signed_in) -> str:
    """A 250-patient job of "hospital-ehr" (a schema with diagnoses), made once for the module."""
    return generate_to_export(signed_in, 250, schema="hospital-ehr")


def open_analytics(app, job_id):
    go_to(app, f"/analytics/{job_id}")
    wait(app, 30).until(lambda s: len(s.find_elements(
        By.CSS_SELECTOR, "[data-testid=analytics-chart] .recharts-bar-rectangle")) > 0)


def tooltip_label(app, bar):
    """The chart tooltip's heading while the pointer rests on `bar`."""
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", bar)
    ActionChains(app.session).move_to_element(bar).perform()
    return wait(app).until(lambda s: s.execute_script("""
        const label = arguments[0].closest("[data-testid=analytics-chart]")
          .querySelector(".recharts-tooltip-label");
        return label && label.offsetParent && label.textContent;""", bar))


@pytest.mark.parametrize("width,height", SIZES)
def test_every_chart_is_drawn_inside_its_card(signed_in, job, build_dir, width, height):
    signed_in.session.set_window_rect(width=width, height=height)
    open_analytics(signed_in, job)
    time.sleep(0.5)  # the responsive charts follow the new width
    charts = signed_in.session.execute_script(CHARTS)
    assert len(charts) == 4
    for chart in charts:
        assert chart["svg"] and inside(chart["svg"], chart["card"]), chart["title"]
        assert all(inside(shape, chart["svg"]) for shape in chart["shapes"]), chart["title"]
        if chart["sectors"] and chart["legend"]:
            assert not overlap(union(chart["sectors"]), chart["legend"]), chart["title"]

    ticks = signed_in.session.execute_script(DIAGNOSIS_TICKS)
    bars = signed_in.session.execute_script("""
        const card = [...document.querySelectorAll("[data-testid=analytics-chart]")][3];
        return [...card.querySelectorAll(".recharts-bar-rectangle path")];""")
    assert len(ticks) == len(bars) > 0
    assert all(t["lines"] <= 1 and t["width"] <= LABEL_BAND for t in ticks), ticks

    # Each bar's label is its whole name or a cut of it, and the tooltip names it whole.
    cut = 0
    for tick, bar in zip(ticks, bars):
        whole = tooltip_label(signed_in, bar)
        shown = tick["shown"]
        if shown != whole:
            cut += 1
            assert shown.endswith("…") and whole.startswith(shown[:-1]), (shown, whole)
    assert cut > 0
    # The pies and the bars in view, the pointer off the charts.
    ActionChains(signed_in.session).move_to_element(signed_in.session.find_element(
        By.CSS_SELECTOR, "[data-testid=titlebar-drag-region]")).perform()
    signed_in.session.execute_script("""
        document.querySelectorAll("[data-testid=analytics-chart]")[2]
          .scrollIntoView({block: "start"})""")
    harness.save_screenshot(signed_in, build_dir, f"analytics-{width}x{height}.png")


def search_left(app):
    return app.session.execute_script(
        "return document.querySelector('[data-testid=titlebar-omnibox-container]')"
        ".getBoundingClientRect().left")


@pytest.mark.parametrize("width,height", SIZES)
def test_the_search_field_stays_in_place_across_pages(signed_in, job, build_dir, width, height):
    signed_in.session.set_window_rect(width=width, height=height)
    lefts = {}
    for name, path in (("home", "/"), ("generate", "/generate"),
                       ("analytics", f"/analytics/{job}")):
        go_to(signed_in, path)
        wait(signed_in).until(lambda s: s.execute_script("return location.pathname") == path)
        time.sleep(0.3)
        lefts[name] = search_left(signed_in)
        if width == 1280:
            harness.save_screenshot(signed_in, build_dir, f"titlebar-search-{name}.png")
    assert len(set(lefts.values())) == 1, lefts


def palette_text_starts(app):
    """Per row: its id, the x where its first text starts, and whether it shows an icon."""
    return app.session.execute_script("""
        return [...document.querySelectorAll("[role=listbox][aria-label=Commands] [role=option]")]
          .map((row) => {
            const text = document.createTreeWalker(row, NodeFilter.SHOW_TEXT).nextNode();
            const range = document.createRange();
            range.selectNodeContents(text);
            return [row.id, range.getBoundingClientRect().left, row.querySelector("svg") !== null];
          });""")


def test_palette_rows_start_their_text_at_one_x(signed_in, build_dir):
    signed_in.session.set_window_rect(width=1280, height=800)
    ActionChains(signed_in.session).key_down(Keys.CONTROL).send_keys("k").key_up(
        Keys.CONTROL).perform()
    wait(signed_in).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[role=combobox]"))
    rows = palette_text_starts(signed_in)
    assert {has_icon for _, _, has_icon in rows} == {True, False}
    harness.save_screenshot(signed_in, build_dir, "palette-rows.png")
    ActionChains(signed_in.session).send_keys(Keys.ESCAPE).perform()
    assert len({round(left, 1) for _, left, _ in rows}) == 1, rows


TOOLTIPS = "return [...document.querySelectorAll('[role=tooltip]')].map((t) => t.textContent)"


def tooltips(app):
    return app.session.execute_script(TOOLTIPS)


def point_at(app, test_id):
    """Moves the pointer onto the element of `test_id` and answers the element."""
    element = wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR,
                                                       f"[data-testid={test_id}]"))
    ActionChains(app.session).move_to_element(element).perform()
    return element


def tooltips_after(app, seconds=1.0):
    """The tooltips in the page once a tooltip's delay has long passed."""
    time.sleep(seconds)
    return tooltips(app)


def test_no_tooltip_is_left_after_a_menu_trigger_is_pressed(signed_in):
    go_to(signed_in, "/")
    trigger = point_at(signed_in, "titlebar-settings-trigger")
    wait(signed_in).until(lambda s: tooltips(signed_in))
    assert tooltips(signed_in)[0].startswith("Settings")

    trigger.click()
    wait(signed_in).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-settings-content]"))
    assert tooltips_after(signed_in) == []
    trigger.click()  # pressed again: the menu closes, and no tooltip comes back
    assert tooltips_after(signed_in) == []

    # A chosen item closes the menu and gives the trigger its focus back, without its tooltip.
    trigger.click()
    item = wait(signed_in).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=titlebar-settings-item-settings]"))
    item.click()
    wait(signed_in).until(lambda s: s.execute_script("return location.pathname") == "/settings")
    assert tooltips_after(signed_in) == []


def test_no_tooltip_is_left_after_signing_out(signed_in):
    point_at(signed_in, "titlebar-profile-trigger").click()
    wait(signed_in).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-profile-item-signout]"))[0].click()
    wait(signed_in, 30).until(lambda s: "Sign in with Aldrem" in page_text(signed_in))
    assert tooltips_after(signed_in) == []
