// SPDX-License-Identifier: MIT
// The program's page in a real browser engine: the same cases and the same
// picture rule in Chromium, Firefox and WebKit.
//   node page_test.mjs ENGINE GROUP
// ENGINE is chromium, firefox or webkit; GROUP one of the groups below. The
// web build comes from HELLO_WORLD_WEB_BUILD, the checker from
// HELLO_WORLD_PICTURE_CHECK.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { emulatesPhones, engines, launch, paintSignals } from './browsers.mjs';
import { COUNTERS, NO_WINDOW_TWIN, Page, Site, FIRST_SEEN, pause, startDisplay, waitUntil } from './page_fixture.mjs';

const [engine, group] = process.argv.slice(2);
const TIMEOUT_MS = 240_000;

let display;
before(async () => { display = await startDisplay(); });
after(() => display?.stop());

// Opens the page in a browser of its own, runs the case on it, and closes both.
async function withPage({ site = {}, browser = {}, preload = '' } = {}, body) {
  const served = await new Site(site).start();
  let opened;
  try {
    opened = await launch(engine, { display: display.display, ...browser });
    await opened.open(served, COUNTERS + preload);
    await body(new Page(opened), opened);
  } finally {
    await opened?.close();
    served.close();
  }
}

// Waits for the right picture in a canvas of the given size in screen
// pixels, or, without one, of the canvas's CSS size times devicePixelRatio.
async function assertShowsThePicture(page, moment, size) {
  let said = '';
  let wanted = size;
  const showsIt = async () => {
    if (!size) {
      const { canvas, devicePixelRatio } = await page.layout();
      wanted = [Math.round(canvas.width * devicePixelRatio), Math.round(canvas.height * devicePixelRatio)];
    }
    const verdict = await page.checkPicture();
    said = verdict.said;
    return verdict.right && String(await page.canvasSize()) == String(wanted);
  };
  if (!(await waitUntil(showsIt))) {
    assert.fail(`${moment}: the canvas is ${await page.canvasSize()}, ${wanted} expected; picture: ${said}; ` +
                `failure line: ${JSON.stringify(await page.failureText())}; ` +
                `console: ${JSON.stringify(await page.browser.consoleEntries())}`);
  }
}

// The line in the page, and in the console once, as an error, and nothing
// else in the console.
async function assertFailsWithOneLine(page, line) {
  if (!(await waitUntil(async () => (await page.failureText()) !== null))) {
    assert.fail(`no failure line showed; console: ${JSON.stringify(await page.browser.consoleEntries())}`);
  }
  await pause(500); // anything that would follow it
  const text = await page.failureText();
  if (line instanceof RegExp) assert.match(text, line); else assert.equal(text, line);
  const entries = await page.browser.consoleEntries();
  const lines = entries.filter((entry) => entry.text.includes(text));
  assert.equal(lines.length, 1, `the line is not in the console once: ${JSON.stringify(entries)}`);
  assert.equal(lines[0].level, 'error');
  const others = entries.filter((entry) => !entry.text.includes(text));
  assert.deepEqual(others, [], 'the console holds more than the failure');
}

// The page on a phone's screen of width x height CSS pixels: no sideways
// panning, no zoom (which would resample the picture), the viewport no wider
// or taller than the screen, and the frame whole within it.
async function assertFitsTheScreen(page, moment, [width, height]) {
  let seen;
  const within = ([x, y]) => x <= width && y <= height;
  // A turned screen settles over the browser's next frames.
  const fits = async () => {
    seen = await page.browser.evaluate(() => {
      const frame = document.getElementById('window').getBoundingClientRect();
      return {
        viewport: [innerWidth, innerHeight],
        content: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        zoom: visualViewport.scale,
        frameEnds: [frame.right, frame.bottom],
      };
    });
    return seen.zoom == 1 && within(seen.viewport) && within(seen.content) && within(seen.frameEnds);
  };
  if (!(await waitUntil(fits))) {
    assert.fail(`${moment}: on a ${width}x${height} screen the browser zooms the page ${seen.zoom}x, its viewport is ` +
                `${seen.viewport.join('x')}, its content ${seen.content.join('x')}, and the frame ends at ` +
                `${seen.frameEnds.join(', ')}`);
  }
}

const groups = {
  'first-frame': () => {
    it('shows the picture at GLUT\'s default size', () => withPage({}, async (page) => {
      await assertShowsThePicture(page, 'first frame', [300, 300]);
      assert.equal(await page.title(), 'Hello World');
    }));

    it('shows the picture in a canvas started at 640x480', () => withPage({
      preload: `document.addEventListener('DOMContentLoaded', () => {
                  const frame = document.getElementById('window');
                  frame.style.width = '640px'; frame.style.height = '480px'; });`,
    }, async (page) => {
      await assertShowsThePicture(page, 'first frame at 640x480', [640, 480]);
    }));
  },

  // The first frame the engine shows holds the picture, load after load: the
  // page drew it before the engine's first paint, and that frame, held as
  // shown, passes the picture rule. An order that holds only most of the
  // time fails here.
  'first-seen': () => {
    const LOADS = 100;
    it(`shows the picture in the first frame of each of ${LOADS} loads`, () => withPage({
      preload: FIRST_SEEN,
    }, async (page, browser) => {
      // The first failure tells; a load that shows no frame costs patience.
      for (let load = 1; load <= LOADS; load++) {
        if (load > 1) await browser.reload();
        const frame = await page.firstSeenFrame(paintSignals[engine]);
        if (!frame?.right) assert.fail(`load ${load} of ${LOADS}: ${frame ? frame.said : 'the engine showed no frame'}`);
      }
    }));
  },

  window: () => {
    const started = (body) => () => withPage({}, async (page, browser) => {
      await assertShowsThePicture(page, 'first frame', [300, 300]);
      await body(page, browser);
    });

    it('repaints the stretched picture as the frame is resized', started(async (page) => {
      for (const [width, height] of [[640, 480], [123, 457], [301, 299]]) {
        await page.resizeFrame(width, height);
        await assertShowsThePicture(page, `resized to ${width}x${height}`, [width, height]);
      }
    }));

    it('follows a drag of the frame\'s corner', started(async (page, browser) => {
      const { frame } = await page.layout();
      const corner = { x: frame.x + frame.width - 3, y: frame.y + frame.height - 3 };
      await browser.drag(corner, { x: corner.x + 200, y: corner.y + 100 });
      const { canvas } = await page.layout();
      assert.ok(canvas.width > 450 && canvas.height > 350,
                `the drag left the canvas at ${canvas.width}x${canvas.height} CSS pixels`);
      await assertShowsThePicture(page, `dragged to ${canvas.width}x${canvas.height}`);
    }));

    it('draws nothing while nothing changes', started(async (page) => {
      const before = await page.counts();
      await pause(1500);
      assert.deepEqual(await page.counts(), before, 'frames asked for and draw calls made while nothing changed');
    }));

    it('changes nothing for keys and clicks', started(async (page, browser) => {
      const picture = await page.canvasShot();
      const counts = await page.counts();
      const { canvas } = await page.layout();
      await browser.clickAndType({ x: canvas.x + canvas.width / 2, y: canvas.y + canvas.height / 2 });
      await pause(300);
      assert.deepEqual(await page.counts(), counts, 'keys and clicks made the program draw');
      assert.ok((await page.canvasShot()).equals(picture), 'keys and clicks changed the picture');
      assert.equal(await page.failureText(), null);
    }));

    it('leaves the console clean in a normal run', started(async (page, browser) => {
      await page.resizeFrame(400, 250);
      await assertShowsThePicture(page, 'resized to 400x250', [400, 250]);
      assert.deepEqual(await browser.consoleEntries(), []);
      assert.equal(await page.failureText(), null);
    }));
  },

  failure: () => {
    it('shows the program\'s failure line once, in page and console', () => withPage({
      site: { programFolder: NO_WINDOW_TWIN },
    }, async (page) => {
      await assertFailsWithOneLine(page, 'hello-world: getCallbackID: no current window');
    }));

    it('gives a browser without WebGL one clear line', () => withPage({
      browser: { webgl: false },
    }, async (page) => {
      await assertFailsWithOneLine(page, 'hello-world: WebGL is not available in this browser');
    }));

    // Its own scripts and style sheet are inside index.html, allowed by
    // their hashes: any other inline script or style is refused.
    it('runs and applies no inline script or style but its own', () => withPage({}, async (page, browser) => {
      await assertShowsThePicture(page, 'first frame', [300, 300]);
      const applied = await browser.evaluate(() => {
        const script = document.createElement('script');
        script.textContent = 'window.helloWorldInjected = true;';
        document.body.append(script);
        const style = document.createElement('style');
        style.textContent = 'body { background: rgb(1, 2, 3); }';
        document.head.append(style);
        return { script: window.helloWorldInjected === true, style: getComputedStyle(document.body).backgroundColor };
      });
      assert.deepEqual(applied, { script: false, style: 'rgb(34, 34, 34)' });
    }));

    // A broken download: the page's first half, which ends inside the
    // program, its largest part.
    for (const over of ['http', 'file']) {
      it(`says so when the page is cut short (${over})`, () => withPage({
        site: { over, cutShort: true },
      }, async (page) => {
        await assertFailsWithOneLine(
          page, `hello-world: this page is cut short or changed, so its program cannot run; ${
            over == 'file' ? 'unzip the release again' : 'load the page again'}`);
      }));
    }
  },

  // Opened from the unzipped release, as a double click opens it.
  folder: () => {
    it('shows the picture opened from file://, with a clean console', () => withPage({
      site: { over: 'file' },
    }, async (page, browser) => {
      await assertShowsThePicture(page, 'first frame from file://', [300, 300]);
      await page.resizeFrame(333, 222);
      await assertShowsThePicture(page, 'resized to 333x222 from file://', [333, 222]);
      assert.deepEqual(await browser.consoleEntries(), []);
    }));
  },

  // A screen with two pixels to the CSS pixel, as most phones and laptops have.
  density: () => {
    it('draws every screen pixel at devicePixelRatio 2', () => withPage({
      browser: { devicePixelRatio: 2 },
    }, async (page) => {
      assert.equal((await page.layout()).devicePixelRatio, 2);
      await assertShowsThePicture(page, 'first frame at devicePixelRatio 2', [600, 600]);
      await page.resizeFrame(250, 150);
      await assertShowsThePicture(page, 'resized to 250x150 CSS pixels at devicePixelRatio 2', [500, 300]);
    }));

    it('follows the ratio as it changes', (test) => withPage({}, async (page, browser) => {
      await assertShowsThePicture(page, 'first frame at devicePixelRatio 1', [300, 300]);
      for (const [ratio, size] of [[2, [600, 600]], [1.5, [450, 450]], [1, [300, 300]]]) {
        if (!(await browser.changeDevicePixelRatio(ratio))) {
          test.skip(`${engine}'s driver cannot change the ratio of a running browser as a screen does`);
          return;
        }
        await assertShowsThePicture(page, `changed to devicePixelRatio ${ratio}`, size);
      }
    }));
  },
};

// A phone held upright, then turned, with touch and two screen pixels to
// the CSS pixel; the narrowest screen a page is made for today.
groups.phone = () => {
  const phone = { width: 320, height: 568, devicePixelRatio: 2 };
  const upright = [phone.width, phone.height];
  const turned = [phone.height, phone.width];
  it('fits a 320x568 phone upright and turned, sharp, and follows a finger on its corner', (test) => {
    if (!emulatesPhones.includes(engine)) {
      test.skip(`${engine}'s driver cannot emulate a phone`);
      return undefined;
    }
    return withPage({ browser: { phone } }, async (page, browser) => {
      await assertFitsTheScreen(page, 'upright', upright);
      await assertShowsThePicture(page, 'upright');
      const { canvas: shown } = await page.layout();
      assert.ok(shown.width < 300 && shown.height == 300,
                `upright, the canvas is ${shown.width}x${shown.height} CSS pixels: it should narrow to the screen`);

      let { frame } = await page.layout();
      const corner = () => ({ x: frame.x + frame.width - 4, y: frame.y + frame.height - 4 });
      await browser.touchDrag(corner(), { x: corner().x - 100, y: corner().y - 60 });
      const { canvas: dragged } = await page.layout();
      assert.ok(Math.abs(dragged.width - (shown.width - 100)) <= 2 && Math.abs(dragged.height - 240) <= 2,
                `a finger's drag of 100x60 CSS pixels inwards left the canvas at ${dragged.width}x${dragged.height}`);
      await assertShowsThePicture(page, `dragged by a finger to ${dragged.width}x${dragged.height}`);

      await browser.turnPhone({ width: phone.height, height: phone.width });
      await assertFitsTheScreen(page, 'turned', turned);
      await assertShowsThePicture(page, 'turned');
      ({ frame } = await page.layout());
      await browser.touchDrag(corner(), { x: corner().x + 400, y: corner().y + 200 });
      await assertFitsTheScreen(page, 'turned, the corner dragged past the screen\'s', turned);
      await assertShowsThePicture(page, 'turned, the corner dragged past the screen\'s');

      await browser.turnPhone(phone);
      await assertFitsTheScreen(page, 'upright again', upright);
      await assertShowsThePicture(page, 'upright again');
      assert.deepEqual(await browser.consoleEntries(), []);
    });
  });
};

if (!engines[engine] || !groups[group]) {
  console.error(`usage: page_test.mjs ${Object.keys(engines).join('|')} ${Object.keys(groups).join('|')}`);
  process.exit(2);
}
describe(`${group} in ${engine}`, { timeout: TIMEOUT_MS }, groups[group]);
