// SPDX-License-Identifier: MIT
// The three browser engines the page is proven in, behind one small
// interface, so that one test body runs in each:
//   chromium  Debian's chromium-headless-shell, through puppeteer-core (CDP)
//   firefox   Debian's firefox-esr, through puppeteer-core (WebDriver BiDi)
//   webkit    Debian's WebKitGTK MiniBrowser, through its WebKitWebDriver
//             and selenium-webdriver (WebDriver)
// Each is launched on an X display of the caller's (an Xvfb), with the
// page's screen pixels at a given devicePixelRatio, or without WebGL; and
// Chromium, whose developer tools emulate one, as a phone: a small screen
// at its own density, with touch, where the page's viewport tag counts.
//
// A launched browser offers:
//   open(site, preload)   navigate to site.url, with the script preload run
//                         before any of the page's own
//   reload()              navigate to it again
//   visit(site)           navigate to another site, with the same preload
//   evaluate(fn, ...args) run fn in the page, resolve to its result
//   viewportScreenshot()  PNG of the viewport, one pixel per screen pixel
//   consoleEntries()      what reached the console: [{level, text}]
//   changeDevicePixelRatio(ratio)  as zooming or moving to another screen
//                         would, where the driver can (else false)
//   drag(from, to)        a mouse drag, in CSS pixels of the viewport
//   turnPhone(screen)     a phone's screen, {width, height} in CSS pixels,
//                         as the phone is turned to it
//   touchDrag(from, to)   a finger's drag, where the browser has touch
//   clickAndType(point)   clicks, a double click, a right click and keys
//   close()

import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';

import puppeteer from 'puppeteer-core';
import { Builder, Key, Origin } from 'selenium-webdriver';

const WINDOW = { width: 1000, height: 800 };
// How long a browser may take to start on a busy machine.
const START_MS = 120_000;
const KEYS = ['a', 'q', ' '];
const NAMED_KEYS = ['Escape', 'Enter', 'F1', 'ArrowLeft'];

// Puppeteer's page, for the two engines it drives.
class PuppeteerBrowser {
  constructor(name, browser, page, { changesRatioAsAScreenDoes }) {
    this.name = name;
    this.changesRatioAsAScreenDoes = changesRatioAsAScreenDoes;
    this.browser = browser;
    this.page = page;
    this.console = [];
    page.on('console', (message) => this.console.push({ level: message.type(), text: message.text() }));
    page.on('pageerror', (error) => this.console.push({ level: 'error', text: String(error.message ?? error) }));
  }

  async version() { return this.browser.version(); }

  async open(site, preload) {
    if (preload) await this.page.evaluateOnNewDocument(preload);
    await this.visit(site);
  }

  async visit(site) {
    this.url = site.url;
    await this.page.goto(this.url);
  }

  async reload() { await this.page.goto(this.url); }

  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }

  // Through the screen emulation of the engine's developer tools, where it
  // changes the ratio as a real screen does, with the media queries'
  // change events; Chromium's fires none.
  async changeDevicePixelRatio(ratio) {
    if (!this.changesRatioAsAScreenDoes) return false;
    const [width, height] = await this.page.evaluate(() => [innerWidth, innerHeight]);
    await this.page.setViewport({ width, height, deviceScaleFactor: ratio });
    return true;
  }

  async viewportScreenshot() { return Buffer.from(await this.page.screenshot()); }

  async consoleEntries() { return this.console; }

  async drag(from, to) {
    const mouse = this.page.mouse;
    await mouse.move(from.x, from.y);
    await mouse.down();
    await mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
    await mouse.move(to.x, to.y, { steps: 4 });
    await mouse.up();
  }

  async turnPhone({ width, height }) {
    const phone = this.page.viewport();
    await this.page.setViewport({ ...phone, width, height, isLandscape: width > height });
  }

  async touchDrag(from, to) {
    const finger = this.page.touchscreen;
    await finger.touchStart(from.x, from.y);
    for (const step of [0.25, 0.5, 0.75, 1]) {
      await finger.touchMove(from.x + (to.x - from.x) * step, from.y + (to.y - from.y) * step);
    }
    await finger.touchEnd();
  }

  async clickAndType(point) {
    await this.page.mouse.click(point.x, point.y);
    await this.page.mouse.click(point.x, point.y, { count: 2 });
    await this.page.mouse.click(point.x, point.y, { button: 'right' });
    for (const key of KEYS) await this.page.keyboard.press(key);
    for (const key of NAMED_KEYS) await this.page.keyboard.press(key);
  }

  async close() { await this.browser.close(); }
}

async function launchChromium({ devicePixelRatio, webgl, phone }) {
  const browser = await puppeteer.launch({
    browser: 'chrome',
    executablePath: '/usr/bin/chromium-headless-shell',
    headless: 'shell',
    timeout: START_MS,
    defaultViewport: null,
    args: [
      '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update',
      `--window-size=${WINDOW.width},${WINDOW.height}`,
      // The screen's own density, as a high-density display gives it: an
      // emulated one (setViewport's deviceScaleFactor) leaves
      // devicePixelContentBoxSize at CSS pixels.
      `--force-device-scale-factor=${devicePixelRatio}`,
      ...(webgl ? [] : ['--disable-webgl', '--disable-3d-apis']),
    ],
  });
  const [page] = await browser.pages();
  if (phone) {
    await page.setViewport({ width: phone.width, height: phone.height, deviceScaleFactor: phone.devicePixelRatio,
                             isMobile: true, hasTouch: true, isLandscape: phone.width > phone.height });
  }
  return new PuppeteerBrowser('chromium', browser, page, { changesRatioAsAScreenDoes: false });
}

async function launchFirefox({ devicePixelRatio, webgl, display }) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    timeout: START_MS,
    defaultViewport: null,
    env: {
      ...process.env,
      // Firefox brings WebGL up only on an X display, headless or not.
      DISPLAY: display,
      // Its headless window, in screen pixels.
      MOZ_HEADLESS_WIDTH: String(WINDOW.width * devicePixelRatio),
      MOZ_HEADLESS_HEIGHT: String(WINDOW.height * devicePixelRatio),
    },
    extraPrefsFirefox: {
      // As a person's Firefox has it: puppeteer's profile turns it off.
      'security.fileuri.strict_origin_policy': true,
      'layout.css.devPixelsPerPx': String(devicePixelRatio),
      'webgl.disabled': !webgl,
      // The engine's own signal of each paint (MozAfterPaint), to the page's
      // scripts too: when a frame is shown.
      'dom.send_after_paint_to_content': true,
    },
  });
  const [page] = await browser.pages();
  return new PuppeteerBrowser('firefox', browser, page, { changesRatioAsAScreenDoes: true });
}

// Records the console where the driver has no channel for it (WebKitGTK's):
// run first in the page, as a script of its own beside it, which the page's
// policy allows.
const CONSOLE_RECORDER = `
window.helloWorldConsole = [];
for (const level of ['error', 'warn', 'info', 'log', 'debug']) {
  const write = console[level].bind(console);
  console[level] = (...args) => { window.helloWorldConsole.push({level, text: args.join(' ')}); write(...args); };
}
// An error the page handles (prevents) is no console entry; the page's own
// handlers run after this one, so the verdict is read once the event's
// dispatch is over (a microtask would run between two handlers).
const unlessPrevented = (event, text) =>
  setTimeout(() => { if (!event.defaultPrevented) window.helloWorldConsole.push({level: 'error', text}); });
addEventListener('error', (event) =>
  unlessPrevented(event, event.message || 'failed to load ' + (event.target?.src ?? event.target?.href)), true);
addEventListener('unhandledrejection', (event) => unlessPrevented(event, 'Uncaught (in promise) ' + event.reason));
document.addEventListener('securitypolicyviolation', (event) =>
  window.helloWorldConsole.push({level: 'error', text: 'refused by ' + event.violatedDirective + ': ' + event.blockedURI}));
`;

class WebKitBrowser {
  constructor(driver, driverProcess) {
    this.name = 'webkit';
    this.driver = driver;
    this.driverProcess = driverProcess;
  }

  async version() { return `WebKitGTK ${(await this.driver.getCapabilities()).get('browserVersion')}`; }

  // The preload and the recorder go into the site's copy of the page, as a
  // script before the page's first, which the copy's policy lets load from
  // the page's folder (the page's own allows only its inline scripts).
  async open(site, preload) {
    this.preload = preload;
    await this.visit(site);
  }

  async visit(site) {
    const page = path.join(site.folder, 'index.html');
    const html = readFileSync(page, 'utf8');
    if (!html.includes('<script src="preload.js">')) {
      writeFileSync(path.join(site.folder, 'preload.js'), CONSOLE_RECORDER + (this.preload ?? ''));
      writeFileSync(page, html.replace('<script', '<script src="preload.js"></script>\n<script')
        .replace("script-src ", "script-src 'self' "));
    }
    this.url = site.url;
    await this.driver.get(this.url);
  }

  async reload() { await this.driver.get(this.url); }

  evaluate(fn, ...args) { return this.driver.executeScript(fn, ...args); }

  // WebDriver has no way to, and GTK's scale is read once, at start.
  async changeDevicePixelRatio() { return false; }

  // An element's screenshot of a WebGL canvas is black in WebKitGTK; the
  // viewport's is not.
  async viewportScreenshot() { return Buffer.from(await this.driver.takeScreenshot(), 'base64'); }

  consoleEntries() { return this.driver.executeScript(() => window.helloWorldConsole ?? []); }

  async drag(from, to) {
    const at = (point) => ({ x: Math.round(point.x), y: Math.round(point.y), origin: Origin.VIEWPORT });
    await this.driver.actions({ async: true })
      .move(at(from)).press()
      .move({ ...at({ x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 }), duration: 100 })
      .move({ ...at(to), duration: 100 }).release().perform();
  }

  async clickAndType(point) {
    const at = { x: Math.round(point.x), y: Math.round(point.y), origin: Origin.VIEWPORT };
    const named = { Escape: Key.ESCAPE, Enter: Key.ENTER, F1: Key.F1, ArrowLeft: Key.ARROW_LEFT };
    await this.driver.actions({ async: true }).move(at).click().doubleClick().contextClick()
      .sendKeys(...KEYS, ...NAMED_KEYS.map((key) => named[key])).perform();
  }

  async close() {
    try {
      await this.driver.quit();
    } finally {
      this.driverProcess.kill();
    }
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Debian keeps the MiniBrowser in the architecture's library folder.
function miniBrowser() {
  const found = readdirSync('/usr/lib').map((folder) => `/usr/lib/${folder}/webkit2gtk-4.1/MiniBrowser`).find(existsSync);
  if (!found) throw new Error('no WebKitGTK MiniBrowser in /usr/lib/*/webkit2gtk-4.1: install webkit2gtk-driver');
  return found;
}

async function launchWebKit({ devicePixelRatio, webgl, display }) {
  const port = await freePort();
  // GTK's own scale is the screen's density for the browser it starts.
  const driverProcess = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, GDK_SCALE: String(devicePixelRatio) },
  });
  try {
    const driver = await connectWhenListening(port, {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {
        binary: miniBrowser(),
        args: ['--automation', ...(webgl ? [] : ['--enable-webgl=false'])],
      },
    });
    return new WebKitBrowser(driver, driverProcess);
  } catch (failure) {
    driverProcess.kill();
    throw failure;
  }
}

async function connectWhenListening(port, capabilities) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
    } catch (failure) {
      if (attempt >= START_MS / 100 || !/ECONNREFUSED/.test(String(failure))) throw failure;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

export const engines = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// Each engine's own signal that it has shown a frame with the canvas's
// content (page_fixture.mjs's FIRST_SEEN): Firefox's MozAfterPaint, once
// the frame is painted; the others have none but Paint Timing's first
// contentful paint.
export const paintSignals = { chromium: 'first-contentful-paint', firefox: 'MozAfterPaint', webkit: 'first-contentful-paint' };

// The engines whose drivers emulate a phone: Firefox's and WebKit's have no
// mobile viewport, touch or device metrics to set.
export const emulatesPhones = ['chromium'];

// Launches the named engine: options {display, devicePixelRatio = 1, webgl = true,
// phone = {width, height, devicePixelRatio}}.
export function launch(name, { display, devicePixelRatio = 1, webgl = true, phone }) {
  const engine = engines[name];
  if (!engine) throw new Error(`no browser engine '${name}'; there are ${Object.keys(engines).join(', ')}`);
  if (phone && !emulatesPhones.includes(name)) throw new Error(`${name}'s driver cannot emulate a phone`);
  return engine({ display, devicePixelRatio, webgl, phone });
}
