// SPDX-License-Identifier: MIT
// How fast and how small the web build is, in each browser engine: the time
// from navigation to the first correct frame (the first WebGL draw,
// confirmed right by the picture rule afterwards), a median over fresh,
// uncached loads from 127.0.0.1; and what a browser transfers, gzipped.
//   node browser_first_frame.mjs WEB_BUILD PICTURE_CHECK [RUNS [ENGINE...]]

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

const [build, pictureCheck, runsArgument, ...engineNames] = process.argv.slice(2);
if (!build || !pictureCheck) {
  console.error('usage: browser_first_frame.mjs WEB_BUILD PICTURE_CHECK [RUNS [ENGINE...]]');
  process.exit(2);
}
process.env.HELLO_WORLD_WEB_BUILD = build;
process.env.HELLO_WORLD_PICTURE_CHECK = pictureCheck;
const runs = Number(runsArgument ?? 10);
const { engines, launch } = await import('../tests/web/browsers.mjs');
const { COUNTERS, PATIENCE_MS, Page, Site, startDisplay, waitUntil } = await import('../tests/web/page_fixture.mjs');

const WHAT = {
  chromium: 'headless Chromium, SwiftShader WebGL',
  firefox: 'headless Firefox ESR, Mesa WebGL on Xvfb',
  webkit: 'WebKitGTK MiniBrowser, Mesa WebGL on Xvfb',
};

async function firstFrameMs(page, load) {
  await load();
  if (!(await waitUntil(async () => (await page.checkPicture()).right, PATIENCE_MS, 50))) {
    throw new Error('the page never showed the right picture');
  }
  return page.browser.evaluate(() => window.helloWorldCounts.firstDrawAt);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const display = await startDisplay();
try {
  for (const name of engineNames.length ? engineNames : Object.keys(engines)) {
    const site = await new Site().start();
    const browser = await launch(name, { display: display.display });
    try {
      const page = new Page(browser);
      await firstFrameMs(page, () => browser.open(site, COUNTERS)); // the engine's own first start
      const times = [];
      for (let run = 0; run < runs; run++) times.push(await firstFrameMs(page, () => browser.reload()));
      console.log(`browser ${name} (${WHAT[name]}, ${await browser.version()}), ${runs} uncached loads from 127.0.0.1:`);
      console.log(`  navigation to first correct frame: median ${median(times).toFixed(1)} ms ` +
                  `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`);
    } finally {
      await browser.close();
      site.close();
    }
  }
} finally {
  display.stop();
}

const gzipped = (name) => gzipSync(readFileSync(path.join(build, name)), { level: 9 }).length;
const program = gzipped('hello-world.js');
const page = ['index.html', 'page.js', 'page.css', 'icon.svg'].reduce((sum, name) => sum + gzipped(name), 0);
console.log(`transfer, gzipped: hello-world.js (its WebAssembly inside) ${(program / 1024).toFixed(1)} KiB + ` +
            `the page ${(page / 1024).toFixed(1)} KiB = ${((program + page) / 1024).toFixed(1)} KiB (target under 64 KiB)`);
