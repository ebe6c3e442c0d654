// SPDX-License-Identifier: MIT
// What the web tests stand on: an X display for the browsers, the page
// copied into a folder of its own and served on 127.0.0.1 or opened from
// file://, and the page as a test reads it: its canvas, its failure line,
// its counters, and its picture checked by the display tests' rule
// (hello-world-picture-check).

import { execFile, spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { PNG } from 'pngjs';

const BUILD = process.env.HELLO_WORLD_WEB_BUILD;
const PICTURE_CHECK = process.env.HELLO_WORLD_PICTURE_CHECK;
if (!BUILD || !PICTURE_CHECK) {
  throw new Error('HELLO_WORLD_WEB_BUILD (the web build) and HELLO_WORLD_PICTURE_CHECK (the checker) must be set');
}
export const NO_WINDOW_TWIN = path.join(BUILD, 'program', 'no-window');
// How long the page may take to show something: generous, since the
// browsers draw WebGL on the CPU and the machine may be busy.
export const PATIENCE_MS = 60_000;

// Runs before any of the page's own scripts: counts the frames the page asks
// the browser for and the draw calls it makes through WebGL.
export const COUNTERS = `
window.helloWorldCounts = {frames: 0, draws: 0, firstDrawAt: null};
const requestFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) =>
    requestFrame((time) => { window.helloWorldCounts.frames++; callback(time); });
// A browser without WebGL may lack its interface too.
for (const name of window.WebGLRenderingContext ? ['drawArrays', 'drawElements'] : []) {
    const draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function(...args) {
        window.helloWorldCounts.draws++;
        window.helloWorldCounts.firstDrawAt ??= performance.now();
        return draw.apply(this, args);
    };
}
`;

// Runs before any of the page's own scripts, after COUNTERS: notes each of
// the engine's signals that it has painted a frame (Paint Timing's first
// paint and first contentful paint, with the paint's own time, and
// Firefox's MozAfterPaint, with the moment the page hears of it) and the
// moment the canvas is first visible (a frame painted before it cannot show
// the canvas), and from the first paint after it on holds the canvas: WebGL
// draws and clears nothing more, so that a screenshot taken afterwards shows what the
// first frame shown held. The draws are counted still.
export const FIRST_SEEN = `
window.helloWorldPaints = {};
window.helloWorldShownAt = null;
const painted = (name, at) => {
    window.helloWorldPaints[name] ??= at;
    if (window.helloWorldShownAt === null || at < window.helloWorldShownAt) return;
    for (const call of ['drawArrays', 'drawElements', 'clear']) {
        WebGLRenderingContext.prototype[call] = function() {
            if (call != 'clear') window.helloWorldCounts.draws++;
        };
    }
};
addEventListener('MozAfterPaint', () => painted('MozAfterPaint', performance.now()), {once: true});
new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) painted(entry.name, entry.startTime);
}).observe({type: 'paint', buffered: true});
// Changes to the page, and its style sheets' arrival, are told before its
// next paint; an engine paints nothing before its style sheets are in.
const showing = () => {
    const canvas = document.getElementById('canvas');
    if (window.helloWorldShownAt !== null || !canvas || getComputedStyle(canvas).visibility != 'visible' ||
        [...document.querySelectorAll('link[rel=stylesheet]')].some((sheet) => !sheet.sheet)) return;
    window.helloWorldShownAt = performance.now();
};
new MutationObserver(showing).observe(document, {subtree: true, childList: true, attributes: true});
addEventListener('load', showing, true);
`;

// An Xvfb of its own, for the engines that need X (Firefox's WebGL, WebKitGTK).
export async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let said = '';
    server.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve(said.trim());
    });
    server.on('exit', (status) => reject(new Error(`Xvfb ended with status ${status} before it had a display`)));
    server.on('error', reject);
  });
  return { display: `:${number}`, stop: () => server.kill() };
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

// The page in a folder of its own, its index.html, with the program in it,
// from programFolder (the build's, or a twin's), opened from file:// or
// served on 127.0.0.1 as a static server serves it. cutShort keeps only the
// first half of index.html, as a broken download would. pageFolder serves
// another page instead, every file of that folder (the benchmark's raw WebGL
// floor).
export class Site {
  constructor({ programFolder = BUILD, over = 'http', cutShort = false, pageFolder } = {}) {
    this.folder = mkdtempSync(path.join(tmpdir(), 'hello-world-page-'));
    if (pageFolder) {
      for (const name of readdirSync(pageFolder)) copyFileSync(path.join(pageFolder, name), path.join(this.folder, name));
    } else {
      copyFileSync(path.join(programFolder, 'index.html'), path.join(this.folder, 'index.html'));
      copyFileSync(path.join(BUILD, 'icon.svg'), path.join(this.folder, 'icon.svg'));
    }
    if (cutShort) {
      const page = readFileSync(path.join(this.folder, 'index.html'));
      writeFileSync(path.join(this.folder, 'index.html'), page.subarray(0, page.length / 2));
    }
    this.over = over;
  }

  async start() {
    if (this.over == 'file') {
      this.url = pathToFileURL(path.join(this.folder, 'index.html')).href;
      return this;
    }
    this.server = createServer((request, response) => {
      const name = path.basename(new URL(request.url, 'http://host').pathname) || 'index.html';
      let body;
      try {
        body = readFileSync(path.join(this.folder, name));
      } catch {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(name)] ?? 'application/octet-stream',
        'X-Content-Type-Options': 'nosniff',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    });
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.url = `http://127.0.0.1:${this.server.address().port}/`;
    return this;
  }

  close() {
    this.server?.close();
    rmSync(this.folder, { recursive: true, force: true });
  }
}

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Asks until the condition holds or patience runs out; says whether it held.
export async function waitUntil(condition, patienceMs = PATIENCE_MS, intervalMs = 100) {
  const deadline = Date.now() + patienceMs;
  while (!(await condition())) {
    if (Date.now() > deadline) return false;
    await pause(intervalMs);
  }
  return true;
}

// The page as the tests read it, in one browser.
export class Page {
  constructor(browser) {
    this.browser = browser;
  }

  canvasSize() {
    return this.browser.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return [canvas.width, canvas.height];
    });
  }

  // The canvas's frame, in CSS pixels of the viewport, and the screen's density.
  layout() {
    return this.browser.evaluate(() => {
      const box = (element) => {
        const rect = element.getBoundingClientRect();
        return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
      };
      return {
        canvas: box(document.getElementById('canvas')),
        frame: box(document.getElementById('window')),
        devicePixelRatio: window.devicePixelRatio,
      };
    });
  }

  counts() { return this.browser.evaluate(() => Object.assign({}, window.helloWorldCounts)); }

  failureText() {
    return this.browser.evaluate(() => {
      const failure = document.getElementById('failure');
      return failure.hidden ? null : failure.textContent;
    });
  }

  title() { return this.browser.evaluate(() => document.title); }

  // The canvas as the screen shows it: the viewport's screenshot cut to the
  // canvas's rectangle in screen pixels. Where that rectangle starts between
  // two screen pixels (at a ratio such as 1.5), the browser has put the
  // canvas on one of them: the one where all four of its corners are black.
  async canvasShot() {
    const { canvas, devicePixelRatio } = await this.layout();
    const viewport = PNG.sync.read(await this.browser.viewportScreenshot());
    const width = Math.round(canvas.width * devicePixelRatio);
    const height = Math.round(canvas.height * devicePixelRatio);
    const starts = (at) => {
      const exact = Math.round(at * devicePixelRatio * 1000) / 1000;
      return Number.isInteger(exact) ? [exact] : [Math.floor(exact), Math.ceil(exact)];
    };
    const black = (x, y) => {
      const i = (y * viewport.width + x) * 4;
      return viewport.data[i] == 0 && viewport.data[i + 1] == 0 && viewport.data[i + 2] == 0;
    };
    const origins = starts(canvas.x).flatMap((x) => starts(canvas.y).map((y) => ({ x, y })));
    const { x, y } = origins.find(({ x, y }) => x + width <= viewport.width && y + height <= viewport.height &&
        black(x, y) && black(x + width - 1, y) && black(x, y + height - 1) && black(x + width - 1, y + height - 1)) ??
        origins[0];
    const shot = new PNG({ width, height });
    PNG.bitblt(viewport, shot, x, y, Math.min(width, viewport.width - x), Math.min(height, viewport.height - y), 0, 0);
    return PNG.sync.write(shot);
  }

  // The picture rule's verdict on the canvas as the screen shows it now:
  // whether it is right, and what the checker said.
  async checkPicture() {
    const file = path.join(tmpdir(), `hello-world-canvas-${process.pid}.png`);
    writeFileSync(file, await this.canvasShot());
    try {
      const { stdout } = await promisify(execFile)(PICTURE_CHECK, [file]);
      return { right: true, said: stdout.trim() };
    } catch (failure) {
      return { right: false, said: `${failure.stdout ?? ''}${failure.stderr ?? failure.message}`.trim() };
    } finally {
      rmSync(file, { force: true });
    }
  }

  // The first frame a person sees (the page was opened with FIRST_SEEN): when
  // the engine showed it, by its signal (browsers.mjs's paintSignals), and
  // the first draw, in ms from navigation, and the picture rule's verdict on
  // it. Right only when the page drew before the engine's first paint of any
  // kind once the canvas was visible, and that frame, held as shown, passes
  // the picture rule. Null when the engine showed no frame within patience.
  async firstSeenFrame(signal) {
    const paints = () => this.browser.evaluate(() => ({
      signals: { ...window.helloWorldPaints }, drawAt: window.helloWorldCounts.firstDrawAt, shownAt: window.helloWorldShownAt,
    }));
    // The first paint after the canvas showed, and whether the page had drawn
    // by then: once the engine has painted, the page draws no more.
    const firstShowing = ({ signals, shownAt }) => Object.entries(signals).filter(([, at]) => shownAt !== null && at >= shownAt)
      .sort(([, one], [, other]) => one - other)[0];
    const drewLate = (seen) => firstShowing(seen) && (seen.drawAt === null || seen.drawAt > firstShowing(seen)[1]);
    let seen;
    if (!(await waitUntil(async () => (seen = await paints()).signals[signal] != null || drewLate(seen), PATIENCE_MS, 20))) {
      return null;
    }
    const { signals, drawAt, shownAt } = seen;
    const said = (what) => `${what}: ${Object.entries(signals).map(([name, at]) => `${name} at ${at.toFixed(1)} ms`).join(', ')}; ` +
                           `canvas visible ${shownAt === null ? 'never' : `at ${shownAt.toFixed(1)} ms`}, ` +
                           `first draw ${drawAt === null ? 'never' : `at ${drawAt.toFixed(1)} ms`}`;
    const frame = { seenAt: signals[signal] ?? null, drawAt, right: false };
    if (drewLate(seen)) return { ...frame, said: said(`the engine showed the canvas (${firstShowing(seen)[0]}) before the page drew`) };
    const picture = await this.checkPicture();
    return { ...frame, right: picture.right, said: picture.said };
  }

  // Resizes the canvas's frame as a script would; a person drags its corner.
  resizeFrame(width, height) {
    return this.browser.evaluate((width, height) => {
      const frame = document.getElementById('window');
      frame.style.width = `${width}px`;
      frame.style.height = `${height}px`;
    }, width, height);
  }
}
