#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How fast and how small the web build is: the time from navigation to the
first correct frame in headless Chromium (the first WebGL draw, confirmed
right by the picture rule afterwards), a median over fresh, uncached loads;
and what a browser transfers for the program, its .js and .wasm gzipped.
    browser_first_frame.py WEB_BUILD PICTURE_CHECK [RUNS]"""

import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from page_in_browser import Site, browser, check_picture, close_browser, wait_until  # noqa: E402


def first_frame_ms(driver, url, picture_check):
    driver.get(url)
    if not wait_until(lambda: check_picture(driver, picture_check)[0], 60, interval=0.05):
        raise SystemExit("the page never showed the right picture")
    return driver.execute_script("return window.helloWorldCounts.firstDrawAt;")


def main():
    build, picture_check = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    site = Site(build)
    driver = browser()
    try:
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        first_frame_ms(driver, site.url, picture_check)  # the browser's own first start
        times = [first_frame_ms(driver, site.url, picture_check) for _ in range(runs)]
    finally:
        version = driver.capabilities.get("browserVersion", "?")
        close_browser(driver)
        site.close()
    sizes = {name: len(gzip.compress(open(os.path.join(build, name), "rb").read(), 9))
             for name in ("hello-world.js", "hello-world.wasm")}
    total = sum(sizes.values())
    print(f"browser (headless Chromium {version}, SwiftShader WebGL), "
          f"{runs} uncached loads from 127.0.0.1:")
    print(f"  navigation to first correct frame: median {statistics.median(times):.1f} ms "
          f"(min {min(times):.1f}, max {max(times):.1f})")
    print(f"  transfer, gzipped: hello-world.js {sizes['hello-world.js'] / 1024:.1f} KiB + "
          f"hello-world.wasm {sizes['hello-world.wasm'] / 1024:.1f} KiB = {total / 1024:.1f} KiB "
          f"(target under 64 KiB)")


if __name__ == "__main__":
    main()
