"""Generation to the end against the stand-in Bridge: the wizard generates a population from
"clinic-demo" and exports it as CSV into the download folder, the analytics page draws it, the
generation page runs a job to its analytics, and the seed page plans a seed with row counts."""

import time

from selenium.webdriver.common.by import By

import harness
from ui import by_text, click_button, go_to, page_text, wait
from wizard import open_generate_step

PATIENTS = 250


def charts_drawn(app):
    """Whether the four chart cards are there and the three demographic charts have drawn their
    shapes (a schema without diagnoses has an empty "Top Diagnoses")."""
    return app.session.execute_script("""
        const cards = [...document.querySelectorAll("[data-testid=analytics-chart]")];
        return cards.length === 4 && cards.slice(0, 3).every((card) =>
          card.querySelector(".recharts-bar-rectangle, .recharts-pie-sector"));
    """)


def test_the_wizard_generates_and_exports_a_population(signed_in, module_profile, build_dir):
    open_generate_step(signed_in, PATIENTS)
    click_button(signed_in, "CSV")
    harness.save_screenshot(signed_in, build_dir, "wizard-generate.png")
    click_button(signed_in, "Generate")
    wait(signed_in).until(lambda s: "Generating 250 patients..." in page_text(signed_in))
    wait(signed_in, 60).until(lambda s: "Export Generated Population" in page_text(signed_in))
    harness.save_screenshot(signed_in, build_dir, "wizard-export.png")

    # The job was generated as CSV, so the export starts on CSV: one file per table.
    click_button(signed_in, "Export")
    wait(signed_in).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=export-done]"))
    downloads = module_profile.home / "Downloads"
    names = {"patients.csv", "encounters.csv"}
    wait(signed_in).until(lambda s: downloads.is_dir() and names <= {
        f.name for f in downloads.iterdir() if f.stat().st_size > 0})
    time.sleep(0.5)  # the download may still be writing its last bytes
    patients = (downloads / "patients.csv").read_text().splitlines()
    assert len(patients) == PATIENTS + 1 and patients[0].startswith("id,")


def test_the_home_page_is_reachable_after_a_generation(signed_in):
    # The finished job stays the active one, yet the wizard's Back leads home, and home it stays.
    home = "Generate epidemiologically grounded synthetic patient populations."
    click_button(signed_in, "Back")
    wait(signed_in).until(lambda s: home in page_text(signed_in))
    go_to(signed_in, "/learn")
    wait(signed_in).until(lambda s: home not in page_text(signed_in))
    go_to(signed_in, "/")
    wait(signed_in).until(lambda s: home in page_text(signed_in))
    assert "Population Configuration" not in page_text(signed_in)


def test_the_analytics_page_draws_the_exported_population(signed_in, build_dir):
    go_to(signed_in, "/analytics")
    row = wait(signed_in).until(lambda s: next(iter(by_text(signed_in, "a", "250 patients")), None))
    row.click()
    wait(signed_in, 30).until(lambda s: charts_drawn(signed_in))
    totals = signed_in.session.execute_script("""
        return [...document.querySelectorAll("[data-testid=analytics-total]")]
          .map((card) => card.innerText.split("\\n")[0].trim());
    """)
    assert totals[0] == "250"
    harness.save_screenshot(signed_in, build_dir, "analytics-detail.png")

    # The host serves the detail page at its own address, so a reload draws it again.
    address = signed_in.session.execute_script("return location.href")
    signed_in.session.execute_script("window.beforeReload = true; location.reload()")
    wait(signed_in, 30).until(lambda s: not s.execute_script("return window.beforeReload === true")
                              and charts_drawn(signed_in))
    assert signed_in.session.execute_script("return location.href") == address


def test_the_generation_page_runs_a_job_to_its_analytics(signed_in, build_dir):
    go_to(signed_in, "/generate")
    wait(signed_in, 30).until(lambda s: next(
        (b for b in by_text(signed_in, "button", "Generate Population") if b.is_enabled()), None))
    harness.save_screenshot(signed_in, build_dir, "generate-configurator.png")
    click_button(signed_in, "Generate Population")
    wait(signed_in).until(lambda s: "Run in flight — progress streams below." in page_text(signed_in))
    harness.save_screenshot(signed_in, build_dir, "generate-progress.png")
    wait(signed_in, 60).until(lambda s: "Generation Complete" in page_text(signed_in))
    click_button(signed_in, "View Analytics")
    wait(signed_in, 30).until(lambda s: charts_drawn(signed_in))


def test_the_seed_page_plans_a_seed_with_row_counts(signed_in, build_dir):
    go_to(signed_in, "/seed")
    field = wait(signed_in).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "input[placeholder^='Host=localhost']"))
    field.send_keys("Host=localhost;Database=hospital")
    click_button(signed_in, "Configure Seed")
    table = wait(signed_in).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=seed-row-counts]"))[0]
    text = signed_in.session.execute_script("return arguments[0].innerText", table)
    assert "patients" in text and "encounters" in text
    click_button(signed_in, "Dry Run")
    wait(signed_in).until(lambda s: "Dry-Run SQL Preview" in page_text(signed_in))
    assert "INSERT INTO" in page_text(signed_in)
    assert "Host=localhost;Database=hospital" not in page_text(signed_in)
    harness.save_screenshot(signed_in, build_dir, "seed-plan.png")


def test_the_value_history_lists_the_export(signed_in, build_dir):
    go_to(signed_in, "/settings?tab=value")
    wait(signed_in).until(lambda s: "Synthetic cohort exported" in page_text(signed_in))
    assert "completed outcomes" in page_text(signed_in).lower()
    harness.save_screenshot(signed_in, build_dir, "settings-value-history.png")
