// SPDX-License-Identifier: MIT
// How fast and how small the web build is, in each browser engine, beside
// its floor, the same picture drawn with nothing but WebGL (floor/webgl):
// the time from navigation to the first correct frame (the first WebGL
// draw, confirmed right by the picture rule afterwards), a median over
// fresh, uncached loads from 127.0.0.1, the page and the floor alternating
// in one browser; and what a browser transfers for each, gzipped.
//   node browser_first_frame.mjs WEB_BUILD PICTURE_CHECK [RUNS [ENGINE...]]
// With HELLO_WORLD_BENCH_RESULTS naming a Markdown file (scripts/bench.sh
// names bench/results.md), the figures are added to it as a table too.

import { execFileSync } from 'node:child_process';
import { appendFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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

const FLOOR = fileURLToPath(new URL('floor/webgl/', import.meta.url));
// What the page is to come to: its first frame within this factor of the
// floor's, and its transfer within this many KiB.
const FIRST_FRAME_TARGET = 1.5;
const TRANSFER_TARGET_KIB = 20;

const spread = (times) => `median ${median(times).toFixed(1)} ms ` +
                          `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`;

const rows = [];
const display = await startDisplay();
try {
  for (const name of engineNames.length ? engineNames : Object.keys(engines)) {
    const site = await new Site().start();
    const floor = await new Site({ pageFolder: FLOOR }).start();
    const browser = await launch(name, { display: display.display });
    try {
      const page = new Page(browser);
      // The engine's own first start, and a first load of each.
      await firstFrameMs(page, () => browser.open(site, COUNTERS));
      await firstFrameMs(page, () => browser.visit(floor));
      const times = { page: [], floor: [] };
      for (let run = 0; run < runs; run++) {
        times.page.push(await firstFrameMs(page, () => browser.visit(site)));
        times.floor.push(await firstFrameMs(page, () => browser.visit(floor)));
      }
      console.log(`browser ${name} (${WHAT[name]}, ${await browser.version()}), ${runs} uncached loads each ` +
                  'from 127.0.0.1, alternating:');
      console.log(`  navigation to first correct frame, page:  ${spread(times.page)}`);
      console.log(`  navigation to first correct frame, floor: ${spread(times.floor)}`);
      console.log(`  page / floor: ${(median(times.page) / median(times.floor)).toFixed(2)} ` +
                  `(target ${FIRST_FRAME_TARGET})`);
      rows.push(`| ${await browser.version()} | ${median(times.page).toFixed(1)} | ${median(times.floor).toFixed(1)} | ` +
                `${(median(times.page) / median(times.floor)).toFixed(2)} | <= ${FIRST_FRAME_TARGET} |`);
    } finally {
      await browser.close();
      site.close();
      floor.close();
    }
  }
} finally {
  display.stop();
}

// As gzip -9 gives it (Node's zlib, Chromium's, packs this page's files a
// few hundred bytes larger), without the file's name.
const gzipped = (folder, name) => execFileSync('gzip', ['-9', '-n', '-c', path.join(folder, name)]).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const program = gzipped(build, 'hello-world.js');
const page = ['index.html', 'page.js', 'page.css', 'icon.svg'].reduce((sum, name) => sum + gzipped(build, name), 0);
const floorBytes = readdirSync(FLOOR).reduce((sum, name) => sum + gzipped(FLOOR, name), 0);
console.log(`transfer, gzipped: hello-world.js ${kib(program)} + the page ${kib(page)} = ` +
            `${kib(program + page)} (target ${TRANSFER_TARGET_KIB} KiB); the floor ${kib(floorBytes)}, ` +
            `page / floor ${((program + page) / floorBytes).toFixed(1)}`);
const results = process.env.HELLO_WORLD_BENCH_RESULTS;
if (results) {
  appendFileSync(results, [
    '',
    `The page in browsers: ${runs} uncached loads each from 127.0.0.1, page and floor (raw WebGL) alternating; ` +
    'medians of navigation to the first correct frame.',
    '',
    '| engine | page (ms) | floor (ms) | page / floor | target |',
    '|---|---|---|---|---|',
    ...rows,
    '',
    `Transfer, gzipped: the page ${kib(program + page)} (target ${TRANSFER_TARGET_KIB} KiB), the floor ${kib(floorBytes)}.`,
    '',
  ].join('\n'));
}
