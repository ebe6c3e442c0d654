# SPDX-License-Identifier: MIT
"""The program's page in a real browser, for the web tests and the benchmark:
served on 127.0.0.1, opened in headless Chromium from Debian with software
WebGL (SwiftShader) through Selenium and chromedriver, and its canvas checked
by the display tests' picture rule (hello-world-picture-check)."""

import functools
import http.server
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

# Runs before any of the page's own scripts: counts the frames the page asks
# the browser for and the draw calls it makes through WebGL.
COUNTERS = """
window.helloWorldCounts = {frames: 0, draws: 0, firstDrawAt: null};
const requestFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) =>
    requestFrame((time) => { window.helloWorldCounts.frames++; callback(time); });
for (const name of ['drawArrays', 'drawElements']) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function(...args) {
        window.helloWorldCounts.draws++;
        window.helloWorldCounts.firstDrawAt ??= performance.now();
        return draw.apply(this, args);
    };
}
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class Site:
    """A folder served on 127.0.0.1, at a port of its own."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_port}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def browser(*extra_arguments):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium-headless-shell"
    for argument in ("--headless", "--no-sandbox", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "--window-size=1000,800", *extra_arguments):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNTERS})
    return driver


def close_browser(driver):
    """Ends the browser and its driver. chromedriver leaves the headless shell
    running on quit, so the browser is told to close first."""
    try:
        driver.execute_cdp_cmd("Browser.close", {})
    except Exception:  # pylint: disable=broad-except
        pass  # closing ends the session the command came through
    driver.quit()


def check_picture(driver, picture_check):
    """The picture rule's verdict on the canvas as the browser shows it now:
    whether it is right, and what the checker said."""
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        shot.write(driver.find_element(By.ID, "canvas").screenshot_as_png)
        shot.flush()
        result = subprocess.run([picture_check, shot.name], capture_output=True, text=True, check=False)
    return result.returncode == 0, (result.stdout + result.stderr).strip()


def wait_until(condition, patience, interval=0.1):
    """Asks until the condition holds or patience (seconds) runs out; says
    whether it held."""
    deadline = time.monotonic() + patience
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True
