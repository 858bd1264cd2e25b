#!/usr/bin/python3
"""Opens album pages in headless Chromium through ChromeDriver.

Usage: browser_check.py ARTIFACT_DIR PAGE.html [PAGE.html ...]

For each page: the document title, the h1, every image's natural size after
loading (lazy images are made eager first), the style sheet applied, and the
browser's log of failed loads; a screenshot is saved in ARTIFACT_DIR. Prints
a JSON report. Exits 2 when the browser cannot be started.
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

COLLECT = """
const done = arguments[arguments.length - 1];
const imgs = Array.from(document.images);
imgs.forEach(i => { i.loading = 'eager'; });
Promise.allSettled(imgs.map(i => i.decode())).then(() => {
  const head = document.querySelector('header.page');
  done({
    title: document.title,
    h1: Array.from(document.querySelectorAll('h1')).map(h => h.textContent).join(''),
    images: imgs.map(i => [i.getAttribute('src'), i.naturalWidth, i.naturalHeight]),
    headBackground: head ? getComputedStyle(head).backgroundColor : '',
    missing: Array.from(document.querySelectorAll('figure.missing')).map(f => f.textContent),
    scripts: document.scripts.length
  });
});
"""


def fail(message):
    print(json.dumps({"error": message}, ensure_ascii=False))
    sys.exit(2)


def main():
    artifacts = sys.argv[1]
    pages = sys.argv[2:]
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not os.access(tool, os.X_OK):
            fail("%s is not installed" % tool)
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    profile = tempfile.mkdtemp(prefix="pelio-chromium-")
    driver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % port], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    base = "http://127.0.0.1:%d" % port

    def call(method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=timeout) as f:
            return json.load(f)["value"]

    try:
        deadline = time.time() + 30
        while True:
            try:
                call("GET", "/status", timeout=2)
                break
            except Exception:
                if time.time() > deadline or driver.poll() is not None:
                    fail("chromedriver did not start")
                time.sleep(0.05)
        args = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--window-size=1100,900", "--lang=ja"]
        try:
            session = call("POST", "/session", {"capabilities": {"alwaysMatch": {
                "browserName": "chrome",
                "goog:chromeOptions": {"binary": CHROMIUM, "args": args},
                "goog:loggingPrefs": {"browser": "ALL"}}}}, timeout=120)["sessionId"]
        except Exception as e:
            fail("chromium did not start: %s" % e)
        report = {"pages": []}
        try:
            for page in pages:
                call("POST", "/session/%s/url" % session, {"url": "file://" + os.path.realpath(page)})
                info = call("POST", "/session/%s/execute/async" % session, {"script": COLLECT, "args": []})
                log = call("POST", "/session/%s/se/log" % session, {"type": "browser"})
                info["failed"] = [e["message"] for e in log if e.get("level") == "SEVERE"]
                info["page"] = page
                shot = os.path.join(artifacts, "album_" + os.path.basename(page).replace(".html", ".png"))
                with open(shot, "wb") as f:
                    f.write(base64.b64decode(call("GET", "/session/%s/screenshot" % session)))
                info["screenshot"] = shot
                report["pages"].append(info)
        finally:
            call("DELETE", "/session/%s" % session)
        print(json.dumps(report, ensure_ascii=False))
    finally:
        driver.terminate()
        try:
            driver.wait(10)
        except subprocess.TimeoutExpired:
            driver.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
