#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The program's page in a real browser: headless Chromium from Debian with
software WebGL (SwiftShader), driven by Selenium through chromedriver.

The page is served on 127.0.0.1 from the web build's folder. Pictures are
the browser's own screenshots of the canvas, checked by the display tests'
picture rule (hello-world-picture-check). Run one case as
page_test.py Class.test_name, with HELLO_WORLD_WEB_BUILD naming the web
build and HELLO_WORLD_PICTURE_CHECK the checker."""

import os
import shutil
import tempfile
import time
import unittest

from page_in_browser import Site, browser, check_picture, close_browser, wait_until
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BUILD = os.environ["HELLO_WORLD_WEB_BUILD"]
PICTURE_CHECK = os.environ["HELLO_WORLD_PICTURE_CHECK"]
PAGE = ["index.html", "page.js", "page.css", "icon.svg"]
PROGRAM = ["hello-world.js", "hello-world.wasm"]
# How long the page may take to show something: generous, since SwiftShader
# renders on the CPU and the machine may be busy.
PATIENCE = 60


class PageTest(unittest.TestCase):
    """Opens the page as built, or with another build of the program."""

    program_folder = BUILD
    browser_arguments = ()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hello-world-page-")
        self.addCleanup(shutil.rmtree, self.folder)
        for name in PAGE:
            shutil.copy(os.path.join(BUILD, name), self.folder)
        for name in PROGRAM:
            shutil.copy(os.path.join(self.program_folder, name), self.folder)
        self.site = Site(self.folder)
        self.addCleanup(self.site.close)
        self.driver = browser(*self.browser_arguments)
        self.addCleanup(close_browser, self.driver)
        self.console = []

    def open(self, before_start=None):
        if before_start:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_start})
        self.driver.get(self.site.url)

    def console_entries(self):
        self.console += self.driver.get_log("browser")
        return self.console

    def canvas_size(self):
        return tuple(self.driver.execute_script(
            "const canvas = document.getElementById('canvas'); return [canvas.width, canvas.height];"))

    def counts(self):
        return self.driver.execute_script("return Object.assign({}, window.helloWorldCounts);")

    def screenshot(self):
        return self.driver.find_element(By.ID, "canvas").screenshot_as_png

    def check_picture(self):
        return check_picture(self.driver, PICTURE_CHECK)

    def failure_text(self):
        return self.driver.execute_script(
            "const failure = document.getElementById('failure'); return failure.hidden ? null : failure.textContent;")

    def assert_shows_the_picture(self, size, moment):
        said = ""

        def shows_it():
            nonlocal said
            right, said = self.check_picture()
            return right and self.canvas_size() == size

        if not wait_until(shows_it, PATIENCE):
            self.fail(f"{moment}: the canvas is {self.canvas_size()}, {size} expected; picture: {said}; "
                      f"failure line: {self.failure_text()!r}; console: {self.console_entries()}")

    def resize_window(self, width, height):
        """As a person dragging the frame's corner would."""
        self.driver.execute_script(
            "const frame = document.getElementById('window');"
            "frame.style.width = arguments[0] + 'px'; frame.style.height = arguments[1] + 'px';", width, height)

    def wait_for_failure_line(self):
        if not wait_until(lambda: self.failure_text() is not None, PATIENCE):
            self.fail(f"no failure line showed; console: {self.console_entries()}")
        time.sleep(0.5)  # anything that would follow it
        return self.failure_text()


class FirstFrame(PageTest):
    def test_shows_the_picture_at_gluts_default_size(self):
        self.open()
        self.assert_shows_the_picture((300, 300), "first frame")
        self.assertEqual(self.driver.title, "Hello World")
        self.assertIn("quads", self.driver.find_element(By.ID, "canvas").get_attribute("aria-label"))

    def test_shows_the_picture_in_a_canvas_started_at_640x480(self):
        self.open("document.addEventListener('DOMContentLoaded', () => {"
                  " const frame = document.getElementById('window');"
                  " frame.style.width = '640px'; frame.style.height = '480px'; });")
        self.assert_shows_the_picture((640, 480), "first frame at 640x480")


class Window(PageTest):
    def setUp(self):
        super().setUp()
        self.open()
        self.assert_shows_the_picture((300, 300), "first frame")

    def test_resizing_repaints_the_stretched_picture(self):
        for width, height in ((640, 480), (123, 457), (301, 299)):
            self.resize_window(width, height)
            self.assert_shows_the_picture((width, height), f"resized to {width}x{height}")

    def test_draws_nothing_while_nothing_changes(self):
        before = self.counts()
        time.sleep(1.5)
        self.assertEqual(self.counts(), before, "frames asked for and draw calls made while nothing changed")

    def test_keys_and_clicks_change_nothing(self):
        before = self.screenshot()
        counts = self.counts()
        canvas = self.driver.find_element(By.ID, "canvas")
        ActionChains(self.driver).move_to_element(canvas).click().double_click().context_click() \
            .send_keys("aq ", Keys.ESCAPE, Keys.ENTER, Keys.F1, Keys.ARROW_LEFT).perform()
        time.sleep(0.3)
        self.assertEqual(self.counts(), counts, "keys and clicks made the program draw")
        self.assertEqual(self.screenshot(), before, "keys and clicks changed the picture")
        self.assertIsNone(self.failure_text())

    def test_a_normal_run_leaves_the_console_clean(self):
        self.resize_window(400, 250)
        self.assert_shows_the_picture((400, 250), "resized to 400x250")
        self.assertEqual(self.console_entries(), [])
        self.assertIsNone(self.failure_text())


class Failure(PageTest):
    def test_the_failure_line_shows_once_in_page_and_console(self):
        # The twin that finds no current window, which no artefact ships.
        self.program_folder = os.path.join(BUILD, "program", "no-window")
        super().setUp()
        self.open()
        self.assert_shows_once_in_page_and_console("hello-world: getCallbackID: no current window")

    def test_a_browser_without_webgl_gets_one_clear_line(self):
        self.browser_arguments = ("--disable-webgl", "--disable-3d-apis")
        super().setUp()
        self.open()
        self.assert_shows_once_in_page_and_console("hello-world: WebGL is not available in this browser")

    def setUp(self):
        # Each case opens its own browser, once it has said how.
        pass

    def assert_shows_once_in_page_and_console(self, line):
        """The line in the page, and as the console's one entry, an error."""
        self.assertEqual(self.wait_for_failure_line(), line)
        entries = self.console_entries()
        self.assertEqual(len(entries), 1, f"the console holds other entries than the line: {entries}")
        self.assertEqual(entries[0]["level"], "SEVERE")
        self.assertTrue(entries[0]["message"].endswith(f'"{line}"'), entries[0]["message"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
