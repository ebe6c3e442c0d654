// SPDX-License-Identifier: MIT
// How fast and how small the web build is, in each browser engine, beside
// its floor, the same picture drawn with nothing but WebGL (floor/webgl):
// the time from navigation to the first frame a person sees (the first
// frame the engine shows, by its own paint signal, holding the picture by
// the picture rule) and, beside it, to the first WebGL draw, over fresh,
// uncached loads from 127.0.0.1, the page and the floor alternating in one
// browser, round after round; and what a browser transfers for each, gzipped.
//   node browser_first_frame.mjs WEB_BUILD PICTURE_CHECK [RUNS [ENGINE...]]
// With HELLO_WORLD_BENCH_SAMPLES naming a file, each round's times are
// written to it, one line a round and measure (engine, measure, page ms,
// floor ms, tab-separated), and each engine's loads whose first frame
// failed the rule; hello-world-browser-rows makes the table's rows of them,
// with the benchmark's statistics. With HELLO_WORLD_BENCH_RESULTS naming a
// Markdown file (scripts/bench.sh names bench/results.md), the transfer
// sizes are added to it.

import { execFileSync } from 'node:child_process';
import { appendFileSync, readdirSync, writeFileSync } from 'node:fs';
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
const { engines, launch, paintSignals } = await import('../tests/web/browsers.mjs');
const { COUNTERS, Page, Site, FIRST_SEEN, startDisplay } = await import('../tests/web/page_fixture.mjs');

const WHAT = {
  chromium: 'headless Chromium, SwiftShader WebGL',
  firefox: 'headless Firefox ESR, Mesa WebGL on Xvfb',
  webkit: 'WebKitGTK MiniBrowser, Mesa WebGL on Xvfb',
};

// One load: the first frame shown and the first draw, in ms from
// navigation, and whether that frame held the picture.
async function firstFrame(page, load) {
  await load();
  const frame = await page.firstSeenFrame(paintSignals[page.browser.name]);
  if (!frame) throw new Error(`${page.browser.name} showed no frame of ${page.browser.url}`);
  return frame;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const FLOOR = fileURLToPath(new URL('floor/webgl/', import.meta.url));
// What the page is to come to: its transfer within this many KiB (its first
// frame's target is hello-world-browser-rows's).
const TRANSFER_TARGET_KIB = 20;

const spread = (times) => `median ${median(times).toFixed(1)} ms ` +
                          `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`;

const samples = [];
const display = await startDisplay();
try {
  for (const name of engineNames.length ? engineNames : Object.keys(engines)) {
    const site = await new Site().start();
    const floor = await new Site({ pageFolder: FLOOR }).start();
    const browser = await launch(name, { display: display.display });
    try {
      const page = new Page(browser);
      // The engine's own first start, and a first load of each.
      await firstFrame(page, () => browser.open(site, COUNTERS + FIRST_SEEN));
      await firstFrame(page, () => browser.visit(floor));
      const rounds = [];
      const failed = { page: [], floor: [] };
      for (let round = 0; round < runs; round++) {
        // Each round starts one subject further on, so neither always follows the other.
        const order = round % 2 ? [['floor', floor], ['page', site]] : [['page', site], ['floor', floor]];
        const loads = {};
        for (const [subject, served] of order) {
          loads[subject] = await firstFrame(page, () => browser.visit(served));
          if (!loads[subject].right) failed[subject].push(loads[subject].said);
        }
        // A load whose first frame failed the rule has no first correct
        // frame to time: its round is counted among the failures only.
        if (loads.page.right && loads.floor.right) rounds.push(loads);
      }
      const version = await browser.version();
      const times = (subject, measure) => rounds.map((loads) => loads[subject][measure]);
      console.log(`browser ${name} (${WHAT[name]}, ${version}), ${runs} uncached loads each ` +
                  'from 127.0.0.1, alternating:');
      for (const [measure, what] of [['seenAt', 'first frame seen'], ['drawAt', 'first draw']]) {
        console.log(`  navigation to ${what}, page:  ${spread(times('page', measure))}`);
        console.log(`  navigation to ${what}, floor: ${spread(times('floor', measure))}`);
      }
      for (const subject of ['page', 'floor']) {
        console.log(`  loads whose first frame failed the picture rule, ${subject}: ${failed[subject].length} of ${runs}`);
        for (const said of failed[subject]) console.log(`    ${said}`);
      }
      samples.push(`engine\t${name}\t${version} (${WHAT[name]})`);
      for (const loads of rounds) {
        samples.push(`${name}\tseen\t${loads.page.seenAt}\t${loads.floor.seenAt}`);
        samples.push(`${name}\tdrawn\t${loads.page.drawAt}\t${loads.floor.drawAt}`);
      }
      samples.push(`failed\t${name}\t${failed.page.length}\t${failed.floor.length}\t${runs}`);
    } finally {
      await browser.close();
      site.close();
      floor.close();
    }
  }
} finally {
  display.stop();
}
if (process.env.HELLO_WORLD_BENCH_SAMPLES) writeFileSync(process.env.HELLO_WORLD_BENCH_SAMPLES, samples.join('\n') + '\n');

// As gzip -9 gives it (Node's zlib, Chromium's, packs this page's files a
// few hundred bytes larger), without the file's name.
const gzipped = (folder, name) => execFileSync('gzip', ['-9', '-n', '-c', path.join(folder, name)]).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const page = ['index.html', 'icon.svg'].reduce((sum, name) => sum + gzipped(build, name), 0);
const floorBytes = readdirSync(FLOOR).reduce((sum, name) => sum + gzipped(FLOOR, name), 0);
console.log(`transfer, gzipped: the page with its program ${kib(page)} (target ${TRANSFER_TARGET_KIB} KiB); ` +
            `the floor ${kib(floorBytes)}, page / floor ${(page / floorBytes).toFixed(1)}`);
const results = process.env.HELLO_WORLD_BENCH_RESULTS;
if (results) {
  appendFileSync(results, `\nTransfer, gzipped: the page ${kib(page)} (target ${TRANSFER_TARGET_KIB} KiB), ` +
                          `the floor ${kib(floorBytes)}.\n`);
}
