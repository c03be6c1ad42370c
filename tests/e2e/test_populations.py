"""The population screens against the stand-in Bridge: signed in from a stored session, the home
page leads into the wizard, a library schema and an uploaded DDL script show as graphs, and the
learn step and page learn profiles."""

from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.file_detector import UselessFileDetector

import harness
from ui import by_text, click_button, go_to, wait

DDL = """-- outpatient billing
CREATE TABLE providers (id SERIAL PRIMARY KEY, npi VARCHAR(10) NOT NULL);
CREATE TABLE patients (
  id SERIAL PRIMARY KEY,
  first_name VARCHAR(100) NOT NULL,
  primary_provider_id INT REFERENCES providers(id)
);
CREATE TABLE claims (
  id SERIAL PRIMARY KEY,
  patient_id INT NOT NULL,
  amount NUMERIC(10,2),
  CONSTRAINT fk_claims_patient FOREIGN KEY (patient_id) REFERENCES patients (id)
);
"""


def graph_shows(app, nodes, edges):
    """The graph's [nodes, edges, node ids] once it draws `nodes` nodes and `edges` edges."""
    return wait(app).until(
        lambda s: (c := graph_counts(app)) and c[:2] == [nodes, edges] and c)


def graph_counts(app):
    return app.session.execute_script("""
        const graph = document.querySelector("[data-testid=schema-graph]");
        if (!graph) return null;
        return [graph.querySelectorAll(".react-flow__node").length,
                graph.querySelectorAll(".react-flow__edge").length,
                [...graph.querySelectorAll(".react-flow__node")].map((n) => n.dataset.id).sort()];
    """)



def test_the_wizard_shows_a_library_schema_as_a_graph(signed_in, build_dir):
    click_button(signed_in, "New population", timeout=30)
    card = wait(signed_in).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=library-card-clinic-demo]"))
    assert "Outpatient clinic" in signed_in.session.execute_script(
        "return arguments[0].innerText", card[0])
    harness.save_screenshot(signed_in, build_dir, "wizard-schema-library.png")
    card[0].click()
    assert graph_shows(signed_in, 2, 1)[2] == ["encounters", "patients"]
    assert "Schema Preview — 2 tables detected" in signed_in.session.page_source
    harness.save_screenshot(signed_in, build_dir, "wizard-schema-graph.png")


def test_an_uploaded_ddl_script_shows_its_tables(signed_in, build_dir, tmp_path):
    click_button(signed_in, "Upload DDL")
    script = tmp_path / "billing.sql"
    script.write_text(DDL)
    # The file chooser's input takes the file as a user's choice would give it (the driver runs
    # on this machine: the path is typed, not uploaded).
    signed_in.session.file_detector = UselessFileDetector()
    chooser = wait(signed_in).until(lambda s: s.find_element(By.CSS_SELECTOR,
                                                             "[data-testid=ddl-file]"))
    chooser.send_keys(str(script))
    wait(signed_in).until(lambda s: "fk_claims_patient" in s.execute_script(
        "return document.querySelector('[data-testid=ddl-input]').value"))
    click_button(signed_in, "Ingest schema")
    assert graph_shows(signed_in, 3, 2)[2] == ["claims", "patients", "providers"]
    harness.save_screenshot(signed_in, build_dir, "wizard-schema-ddl.png")

    # A script with nothing to read says so in the step and keeps the shown schema.
    area = signed_in.session.find_element(By.CSS_SELECTOR, "[data-testid=ddl-input]")
    area.clear()
    area.send_keys("CREATE TABLE (;")
    click_button(signed_in, "Ingest schema")
    alert = wait(signed_in).until(lambda s: s.execute_script(
        "const a = document.querySelector('[role=alert]'); return a && a.innerText"))
    assert "CREATE TABLE" in alert
    assert graph_counts(signed_in)[0] == 3


def test_a_large_schema_shows_its_tables_at_first(signed_in, build_dir):
    """39 tables do not fit at the zoom floor: the first view is the middle of the graph, drawn
    at that floor, with tables in it."""
    ddl = Path(__file__).resolve().parents[1] / "fixtures/ddl/public/omop-cdm-5.4-postgresql.sql"
    # The schema step's upload, where the test before left it.
    signed_in.session.file_detector = UselessFileDetector()
    wait(signed_in).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=ddl-file]")).send_keys(str(ddl))
    wait(signed_in).until(lambda s: "fpk_person_gender_concept_id" in s.execute_script(
        "return document.querySelector('[data-testid=ddl-input]').value"))
    click_button(signed_in, "Ingest schema")
    wait(signed_in, 30).until(lambda s: (graph_counts(signed_in) or [0])[0] == 39)
    view = wait(signed_in).until(lambda s: (v := graph_view(signed_in))["zoom"] == 0.2 and v)
    left, top, right, bottom = view["box"]
    shown = [n for n in view["nodes"]
             if n[0] >= left and n[2] <= right and n[1] >= view["toolbar"] and n[3] <= bottom]
    assert len(shown) >= 6
    # Centred across: the tables' middle is the box's middle, give or take the side paddings.
    middle = (min(n[0] for n in view["nodes"]) + max(n[2] for n in view["nodes"])) / 2
    assert abs(middle - (left + right) / 2) < 48
    harness.save_screenshot(signed_in, build_dir, "wizard-schema-large.png")


def graph_view(app):
    """The graph's zoom, its box, the toolbar's bottom edge and each node's box, on the page."""
    return app.session.execute_script("""
        const graph = document.querySelector("[data-testid=schema-graph]");
        const edges = (r) => [r.left, r.top, r.right, r.bottom];
        const viewport = graph.querySelector(".react-flow__viewport").style.transform;
        const toolbar = graph.querySelector(".react-flow__panel.top.left");
        return {
          zoom: Number((/scale\\(([^)]+)\\)/.exec(viewport) || [0, 0])[1]),
          box: edges(graph.getBoundingClientRect()),
          toolbar: toolbar.getBoundingClientRect().bottom,
          nodes: [...graph.querySelectorAll(".react-flow__node")].map(
            (n) => edges(n.getBoundingClientRect())),
        };
    """)


def fits(view) -> bool:
    """Whether every node is inside the graph's box and below its toolbar."""
    left, top, right, bottom = view["box"]
    return bool(view["nodes"]) and all(
        n[0] >= left and n[2] <= right and n[1] >= view["toolbar"] and n[3] <= bottom
        for n in view["nodes"])


def ingest(app, ddl):
    area = app.session.find_element(By.CSS_SELECTOR, "[data-testid=ddl-input]")
    area.clear()
    area.send_keys(ddl)
    click_button(app, "Ingest schema")


def test_the_graph_fits_a_new_schema_and_a_resized_box(signed_in, build_dir):
    many = "".join(f"CREATE TABLE t{n} (id INT PRIMARY KEY);\n" for n in range(12))
    ingest(signed_in, many)
    graph_shows(signed_in, 12, 0)
    wait(signed_in).until(lambda s: graph_view(signed_in)["zoom"] < 1)

    # A one-table schema after it shows at its own size, clear of the toolbar.
    ingest(signed_in, "CREATE TABLE only_one (id INT PRIMARY KEY);")
    graph_shows(signed_in, 1, 0)
    wait(signed_in).until(lambda s: (v := graph_view(signed_in))["zoom"] == 1 and fits(v))
    harness.save_screenshot(signed_in, build_dir, "wizard-schema-one-table.png")

    # A narrower box (as a narrower window gives) fits the view again.
    signed_in.session.execute_script(
        "document.querySelector('[data-testid=schema-graph]').style.maxWidth = '420px'")
    try:
        wait(signed_in).until(lambda s: (v := graph_view(signed_in))["box"][2] -
                              v["box"][0] <= 420 and fits(v))
    finally:
        signed_in.session.execute_script(
            "document.querySelector('[data-testid=schema-graph]').style.maxWidth = ''")


def zoom_in(app, times):
    """Zooms the graph in with its own control until its tables no longer fit."""
    app.session.execute_script("""
        const button = document.querySelector(".react-flow__controls-zoomin");
        for (let i = 0; i < arguments[0]; i++) button.click();
    """, times)
    wait(app).until(lambda s: not fits(graph_view(app)))


def test_fit_view_and_a_search_bring_the_tables_into_view(signed_in):
    ingest(signed_in, "".join(f"CREATE TABLE t{n} (id INT PRIMARY KEY);\n" for n in range(12)))
    graph_shows(signed_in, 12, 0)
    signed_in.session.execute_script(
        "document.querySelector('[data-testid=schema-graph]').scrollIntoView()")
    wait(signed_in).until(lambda s: fits(graph_view(signed_in)))

    zoom_in(signed_in, 5)
    click_button(signed_in, "Fit view")
    wait(signed_in).until(lambda s: fits(graph_view(signed_in)))

    # The matches of a search are fitted into view, and all tables again once it is cleared.
    zoom_in(signed_in, 5)
    search = signed_in.session.find_element(By.CSS_SELECTOR, "[aria-label='Search tables']")
    search.send_keys("t1")
    graph_shows(signed_in, 3, 0)
    wait(signed_in).until(lambda s: fits(graph_view(signed_in)))
    zoom_in(signed_in, 5)
    search.send_keys(Keys.BACKSPACE, Keys.BACKSPACE)
    graph_shows(signed_in, 12, 0)
    wait(signed_in).until(lambda s: fits(graph_view(signed_in)))


def test_the_learn_step_learns_a_profile(signed_in, build_dir):
    click_button(signed_in, "Continue →")
    click_button(signed_in, "Analyze Patterns")
    wait(signed_in, 30).until(
        lambda s: "Analysis complete — 1 profile(s) detected" in s.page_source)
    harness.save_screenshot(signed_in, build_dir, "wizard-learn.png")


def test_the_learn_page_lists_profiles(signed_in, build_dir):
    go_to(signed_in, "/learn")
    click_button(signed_in, "Start Learning")
    wait(signed_in, 30).until(lambda s: s.page_source.count("rows sampled") >= 2)
    harness.save_screenshot(signed_in, build_dir, "learn-page.png")


def test_signing_out_from_the_profile_menu_ends_the_session(signed_in, keyring):
    trigger = "[data-testid=titlebar-profile-trigger]"
    signed_in.session.find_element(By.CSS_SELECTOR, trigger).click()
    wait(signed_in).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=titlebar-profile-item-signout]"))[0].click()
    wait(signed_in).until(lambda s: by_text(signed_in, "button", "Sign in with Aldrem"))
    assert keyring.token_record() is None
    assert signed_in.invoke("get_session")["value"] is None
