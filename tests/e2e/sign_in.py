"""Helpers of the whole-program tests that sign in through the browser: the account and
authentication stand-ins, the program's environment that points at them, and a profile's
desktop whose default browser is the stand-in one (fake_browser.py)."""

from __future__ import annotations

import subprocess
from pathlib import Path
from types import SimpleNamespace

import harness

REPO = Path(__file__).resolve().parents[2]
FAKE_BROWSER = Path(__file__).with_name("fake_browser.py")
KEY = "e2e-publishable-key"


def start_services(build_dir, key):
    binary = build_dir / "standins" / "aldrem-account-standin"
    auth = harness.Standin(binary, ["--service", "auth", "--publishable-key", key])
    try:
        account = harness.Standin(binary, ["--service", "account", "--auto-approve",
                                           "--auth-url", auth.url, "--publishable-key", key])
    except BaseException:
        auth.stop()
        raise
    return SimpleNamespace(auth=auth, account=account, key=key)


def stop_services(services):
    services.account.stop()
    services.auth.stop()


def register_desktop(profile: harness.Profile, program: Path) -> None:
    """The profile's desktop: Corvane handles aldrem-corvane URLs, the stand-in browser web
    pages."""
    env = {"PATH": "/usr/bin:/bin", **profile.env()}
    subprocess.run([str(REPO / "scripts" / "register-url-handler"), str(program)], env=env,
                   check=True, capture_output=True, timeout=30)
    applications = profile.data / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "corvane-e2e-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=E2E browser\nNoDisplay=true\n"
        f'Exec=/usr/bin/python3 "{FAKE_BROWSER}" %u\n'
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    for scheme in ("http", "https"):
        subprocess.run(["gio", "mime", f"x-scheme-handler/{scheme}", "corvane-e2e-browser.desktop"],
                       env=env, check=True, capture_output=True, timeout=30)


def services_env(services, profile):
    return {"ALDREM_ACCOUNT_URL": services.account.url,
            "NEXT_PUBLIC_SUPABASE_URL": services.auth.url,
            "NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY": services.key,
            "CORVANE_E2E_BROWSER_LOG": str(profile.root / "browser.log")}
