// The browser benchmark: node bench/web/web_bench.js BUILD_WEB_DIR
//
// In headless Chromium, bandroll's page beside two peers on the same canvas: a plain JavaScript
// page that makes the same frame (restore and roll in a typed array, putImageData), the same
// page with bandroll's second pass (the frame made in a buffer of its own, then copied row by
// row into the image: the floor of the program's design) and a bare page that only puts one
// 640 x 480 RGBA image each animation frame. Main-thread time per frame
// (the browser's own task-duration metric over a few seconds, divided by the frames drawn) and
// the time from navigation to the first frame. Rounds alternate between the pages, so that all
// share the machine's load of the moment; medians are shown with their range over the rounds,
// and the ratio of each round's bandroll to its plain page. ROUNDS=n sets the rounds.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, launch, sleep, until} = require('../../tests/web/harness.js');

const ROUNDS = Number(process.env.ROUNDS) || 5;
const SECONDS = 4;
const GOAL = 1.15;
const PAGE_FILES = ['index.html', 'page.js', 'bandroll.js', 'bandroll.wasm', 'image.raw'];

// Where each page keeps its frame count and first-frame time.
const PAGES = {
  bandroll: {file: 'index.html', counter: 'BandrollPage.state'},
  plain: {file: 'plain.html', counter: 'window.bench'},
  two_pass: {file: 'plain.html?two-pass', counter: 'window.bench'},
  bare: {file: 'bare.html', counter: 'window.bench'},
};

async function measure(browser, url, counter) {
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 480});
  await page.goto(url);
  if (!(await until(page, `${counter}.frames > 30`))) {
    throw new Error(`${url}: no frames`);
  }
  const read = async () => ({
    busy: (await page.metrics()).TaskDuration,
    ...(await page.evaluate(`({frames: ${counter}.frames, first: ${counter}.firstFrameAt})`)),
  });
  const a = await read();
  await sleep(SECONDS * 1000);
  const b = await read();
  await page.close();
  const frames = b.frames - a.frames;
  return {msPerFrame: ((b.busy - a.busy) * 1000) / frames, fps: frames / SECONDS, first: a.first};
}

const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];
// "median (lowest-highest)" with the given decimals.
const spread = (values, digits) =>
  `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-` +
  `${Math.max(...values).toFixed(digits)})`;

async function main() {
  const build = process.argv[2];
  if (!build || !fs.existsSync(path.join(build, 'bandroll.wasm'))) {
    console.error('usage: web_bench.js BUILD_WEB_DIR (with the built page in it)');
    return 2;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bandroll-bench-'));
  for (const file of PAGE_FILES) {
    fs.copyFileSync(path.join(build, file), path.join(dir, file));
  }
  for (const peer of ['plain.html', 'bare.html']) {
    fs.copyFileSync(path.join(__dirname, peer), path.join(dir, peer));
  }
  const site = await serve(dir);
  const browser = await launch();
  const results = Object.fromEntries(Object.keys(PAGES).map((name) => [name, []]));
  try {
    for (let round = 0; round < ROUNDS; round++) {
      for (const [name, {file, counter}] of Object.entries(PAGES)) {
        results[name].push(await measure(browser, site.url + file, counter));
      }
    }
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  for (const [name, runs] of Object.entries(results)) {
    console.log(`${name.padEnd(9)} main thread ${spread(runs.map((r) => r.msPerFrame), 3)} ` +
                `ms/frame at ${spread(runs.map((r) => r.fps), 1)} fps; first frame ` +
                `${spread(runs.map((r) => r.first), 0)} ms after navigation`);
  }
  const ratios = results.bandroll.map((r, i) => r.msPerFrame / results.plain[i].msPerFrame);
  const ratio = median(results.bandroll.map((r) => r.msPerFrame)) /
                median(results.plain.map((r) => r.msPerFrame));
  console.log(`bandroll / plain: ${ratio.toFixed(2)}x main-thread time per frame (goal within ` +
              `${GOAL}x); round by round ${spread(ratios, 2)}; ${ROUNDS} rounds of ${SECONDS} s`);
  const byRound = (a, b) => results[a].map((r, i) => r.msPerFrame / results[b][i].msPerFrame);
  console.log(`two_pass / plain: round by round ${spread(byRound('two_pass', 'plain'), 2)} ` +
              `(what the design's second pass costs alone); bandroll / two_pass: ` +
              `${spread(byRound('bandroll', 'two_pass'), 2)}`);
  return 0;
}

main().then((code) => process.exit(code), (error) => {
  console.error(error);
  process.exit(1);
});
