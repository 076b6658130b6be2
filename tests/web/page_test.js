// The browser test of bandroll's page: node tests/web/page_test.js BUILD_WEB_DIR
//
// Serves the built page with a picture of the test's own making, drives it in Debian's
// Chromium, reads the canvas back and prints "N passed, N failed".
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, launch, sleep, until, CHROMIUM} = require('./harness.js');

const WIDTH = 640;
const HEIGHT = 480;
const BAND = {top: 168, bottom: 415, left: 40, right: 600};  // rows and columns, end excluded
const BAND_ROWS = BAND.bottom - BAND.top;
const CORNER = {width: 100, height: 20};  // where the frame-rate text goes
const PAGE_FILES = ['index.html', 'page.js', 'bandroll.js', 'bandroll.wasm'];

// A picture whose band rows all differ, with no pure white anywhere near the corner.
function makePicture(seed) {
  const rgb = Buffer.alloc(WIDTH * HEIGHT * 3);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const i = (y * WIDTH + x) * 3;
      rgb[i] = (x + 3 * y + seed) & 0xff;
      rgb[i + 1] = y & 0xff;
      rgb[i + 2] = ((y >> 8) << 7) | ((x * 5 + seed) & 0x7f);
    }
  }
  return rgb;
}

// The canvas's pixels as packed RGB, with the frames drawn and the test's own animation frame
// count at that moment, all read in one go in the page.
async function snapshot(page) {
  const shot = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4) {
      text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return {drawn: BandrollPage.state.frames, ticks: window.testFrames, rgb: btoa(text)};
  });
  return {...shot, rgb: Buffer.from(shot.rgb, 'base64')};
}
const canvasRgb = async (page) => (await snapshot(page)).rgb;

const rowOf = (rgb, y, left, right) => rgb.subarray((y * WIDTH + left) * 3, (y * WIDTH + right) * 3);

// How the frame shows the picture: {offset} when it is the picture with the band rolled up
// by offset rows (the corner left out when skipCorner), {error} otherwise.
function rollOf(frame, picture, skipCorner = false) {
  if (frame.length !== picture.length) {
    return {error: `frame of ${frame.length} bytes`};
  }
  for (let y = 0; y < HEIGHT; y++) {
    const inBand = y >= BAND.top && y < BAND.bottom;
    const spans = inBand ? [[0, BAND.left], [BAND.right, WIDTH]] : [[0, WIDTH]];
    for (let [left, right] of spans) {
      if (skipCorner && y < CORNER.height) {
        left = Math.max(left, CORNER.width);
      }
      if (left < right && !rowOf(frame, y, left, right).equals(rowOf(picture, y, left, right))) {
        return {error: `row ${y} outside the band differs`};
      }
    }
  }
  const first = rowOf(frame, BAND.top, BAND.left, BAND.right);
  let offset = -1;
  for (let k = 0; k < BAND_ROWS && offset < 0; k++) {
    if (first.equals(rowOf(picture, BAND.top + k, BAND.left, BAND.right))) {
      offset = k;
    }
  }
  if (offset < 0) {
    return {error: 'the band\'s first row is no row of the picture\'s band'};
  }
  for (let i = 0; i < BAND_ROWS; i++) {
    const source = BAND.top + ((i + offset) % BAND_ROWS);
    if (!rowOf(frame, BAND.top + i, BAND.left, BAND.right)
             .equals(rowOf(picture, source, BAND.left, BAND.right))) {
      return {error: `band row ${i} is not picture row ${source}`};
    }
  }
  return {offset};
}

// White pixels in the corner that the picture does not have there.
function whiteInCorner(frame) {
  let white = 0;
  for (let y = 0; y < CORNER.height; y++) {
    for (let x = 0; x < CORNER.width; x++) {
      const i = (y * WIDTH + x) * 3;
      white += frame[i] === 255 && frame[i + 1] === 255 && frame[i + 2] === 255;
    }
  }
  return white;
}

const frames = (page) => page.evaluate(() => BandrollPage.state.frames);
const stateOf = (page) =>
  page.evaluate(() => ({state: document.body.dataset.state, code: document.body.dataset.exitCode}));

// Main-thread busy seconds of the page so far.
async function busySeconds(page) {
  const metrics = await page.metrics();
  return metrics.TaskDuration;
}

// Pretends the page is hidden or shown again; animation frames go on meanwhile.
function emulateVisibility(page, state) {
  return page.evaluate((s) => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => s});
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

async function openPage(browser, url, scale = 1) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push(`pageerror: ${error.message}`));
  await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: scale});
  await page.goto(url);
  page.log = log;
  return page;
}

const running = (page) => until(page, () => BandrollPage.state.frames > 5);

// ---- The checks ---------------------------------------------------------------------------

const checks = [];
const check = (name, run) => checks.push({name, run});

check('the canvas shows the picture with the band rolled, advancing once per animation frame',
      async ({browser, site, picture}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // Animation frames counted by the test itself, beside the frames the page drew.
  await page.evaluate(() => {
    window.testFrames = 0;
    const tick = () => {
      window.testFrames++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const sample = async () => {
    const shot = await snapshot(page);
    return {...shot, roll: rollOf(shot.rgb, picture)};
  };
  const a = await sample();
  await sleep(1500);
  const b = await sample();
  await page.close();
  if (a.roll.error || b.roll.error) return a.roll.error || b.roll.error;
  const drawn = b.drawn - a.drawn;
  const ticks = b.ticks - a.ticks;
  if (ticks < 30 || Math.abs(drawn - ticks) > ticks * 0.1) {
    return `${drawn} frames drawn in ${ticks} animation frames`;
  }
  // One row per frame: the roll moved by exactly the frames drawn in between.
  if ((b.roll.offset - a.roll.offset - drawn) % BAND_ROWS !== 0) {
    return `roll moved ${b.roll.offset - a.roll.offset} rows in ${drawn} frames`;
  }
  return null;
});

check('SPACE shows white text in the top-left corner and SPACE again hides it',
      async ({browser, site, picture}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  const after = async () => {
    const start = await frames(page);
    await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
    await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
    return canvasRgb(page);
  };
  await page.keyboard.press('Space');
  const shown = await after();
  await page.keyboard.press('Space');
  const hidden = await after();
  await page.close();
  const white = whiteInCorner(shown);
  const rest = rollOf(shown, picture, true);
  if (white < 20) return `${white} white pixels in the corner with the text on`;
  if (rest.error) return `with the text on: ${rest.error}`;
  const clean = rollOf(hidden, picture);
  return clean.error ? `with the text off again: ${clean.error}` : null;
});

check('held SPACE auto-repeats: each repeat toggles the text again', async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  const settled = async () => {
    const start = await frames(page);
    await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
    return whiteInCorner(await canvasRgb(page));
  };
  await page.keyboard.press('Space');  // on
  const on = await settled();
  // Held: the first press and one auto-repeat toggle twice, off and on again; a page that
  // dropped the repeat would leave it off.
  await page.keyboard.down('Space');
  await page.keyboard.down('Space');
  await page.keyboard.up('Space');
  const held = await settled();
  await page.close();
  if (on < 20) return 'one SPACE did not show the text';
  return held >= 20 ? null : 'the auto-repeat did not toggle the text';
});

check('the pointer is hidden over the picture; a click or a key enters full screen',
      async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  await page.mouse.move(300, 200);
  await page.mouse.move(310, 210);
  const hidden = await until(page, () => document.getElementById('screen').style.cursor === 'none', 3000);
  await page.mouse.click(320, 240);
  const byClick = await until(page, () => document.fullscreenElement !== null, 3000);
  await page.evaluate(() => document.exitFullscreen());
  const left = await until(page, () => document.fullscreenElement === null, 3000);
  await page.keyboard.press('KeyA');
  const byKey = await until(page, () => document.fullscreenElement !== null, 3000);
  const stillRunning = (await stateOf(page)).state === 'running';
  await page.close();
  if (!hidden) return 'the pointer shows over the picture';
  if (!byClick || !left) return `full screen by click ${byClick}, left ${left}`;
  if (!byKey) return 'a key did not enter full screen';
  return stillRunning ? null : 'the program did not run on';
});

check('a hidden page stops the frames at no CPU and showing it again resumes them',
      async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // Another tab in front: the browser itself hides this page.
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(300);
  const stopped = await frames(page);
  const busy = await busySeconds(page);
  await sleep(1000);
  const idle = (await busySeconds(page)) - busy;
  const stillStopped = (await frames(page)) === stopped;
  await page.bringToFront();
  await other.close();
  const resumed = await until(page, (n) => BandrollPage.state.frames > n + 10, 5000, stopped);
  // Hidden as the page sees it while animation frames still come: the program must stop.
  await emulateVisibility(page, 'hidden');
  await sleep(300);
  const held = await frames(page);
  await sleep(500);
  const heldStill = (await frames(page)) === held;
  await emulateVisibility(page, 'visible');
  const back = await until(page, (n) => BandrollPage.state.frames > n + 10, 5000, held);
  await page.close();
  if (!stillStopped) return 'frames went on behind another tab';
  if (idle > 0.05) return `${idle.toFixed(3)} s of main-thread work in a hidden second`;
  if (!resumed) return 'frames did not resume when the tab came back';
  if (!heldStill) return 'frames went on after visibilitychange to hidden';
  return back ? null : 'frames did not resume after visibilitychange to visible';
});

check('ESC ends the program: the page says it ended with exit code 0 and can start again',
      async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  await page.keyboard.press('Escape');
  const ended = await until(page, () => document.body.dataset.state === 'ended');
  const first = await stateOf(page);
  const visible = await page.$eval('#ended', (e) => e.getBoundingClientRect().height > 0);
  await page.click('#again');
  const again = await until(page, () => document.body.dataset.state === 'running');
  await page.close();
  if (!ended || first.code !== '0') return `state ${JSON.stringify(first)}`;
  if (!visible) return 'the ended panel is not shown';
  return again ? null : 'Start again did not run it again';
});

check('memory stays flat over 500 restarts by ESC and Start again and 100 pictures opened',
      async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // Driven inside the page, so that each restart takes about a frame. The module's memory only
  // grows, so a run that keeps anything shows within a few dozen restarts.
  const result = await page.evaluate(async () => {
    const wait = (test) => new Promise((resolve, reject) => {
      const start = performance.now();
      const poll = () => {
        if (test()) resolve();
        else if (performance.now() - start > 5000) reject(new Error('timed out'));
        else setTimeout(poll, 1);
      };
      poll();
    });
    const drawing = () => document.body.dataset.state === 'running';
    const memory = () => Module.HEAPU8.buffer.byteLength;
    const restart = async () => {
      await wait(drawing);
      window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', keyCode: 27}));
      await wait(() => document.body.dataset.state === 'ended');
      document.getElementById('again').click();
    };
    const rgb = new Uint8Array(640 * 480 * 3);
    const open = async (i) => {
      const runs = BandrollPage.state.runs;
      rgb.fill(i & 0xff);
      BandrollPage.openPicture(new File([rgb], `p${i}.raw`));
      await wait(() => BandrollPage.state.runs > runs && drawing());
    };
    try {
      for (let i = 0; i < 5; i++) await restart();
      await wait(drawing);
      const before = memory();
      for (let i = 0; i < 500; i++) await restart();
      await wait(drawing);
      const restarted = memory();
      for (let i = 0; i < 100; i++) await open(i);
      return {before, restarted, opened: memory(), runs: BandrollPage.state.runs};
    } catch (error) {
      return {error: `${error.message} in run ${BandrollPage.state.runs}`};
    }
  });
  await page.close();
  if (result.error) return result.error;
  const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
  if (result.restarted !== result.before) {
    return `memory ${mb(result.before)} before 500 restarts, ${mb(result.restarted)} after`;
  }
  return result.opened === result.before ? null
                                         : `memory ${mb(result.opened)} after 100 pictures`;
});

check('a missing picture shows the FFX_Init box and ends with exit code 1',
      async ({browser, bare}) => {
  const page = await openPage(browser, bare.url);
  const boxed = await until(page, () => document.getElementById('box').open);
  const text = boxed ? await page.$eval('#box', (b) => b.textContent) : '';
  if (boxed) await page.click('#box button');
  const ended = await until(page, () => document.body.dataset.state === 'ended');
  const state = await stateOf(page);
  const log = page.log.slice();
  await page.close();
  if (!boxed) return 'no box';
  if (!text.includes('FFX_Init') || !text.includes('ERROR')) return `box says ${text}`;
  if (!log.includes('ERROR: FFX_Init')) return `console: ${log.join(' | ')}`;
  return ended && state.code === '1' ? null : `state ${JSON.stringify(state)}`;
});

check('a PNG or a raw file opened through the file input is shown; an undecodable one is refused',
      async ({browser, site, picture, dir}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // The browser encodes the PNG from a second picture, so that the test needs no encoder.
  const other = makePicture(77);
  const png = await page.evaluate((b64) => {
    const rgb = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext('2d');
    const image = context.createImageData(640, 480);
    for (let i = 0, o = 0; i < rgb.length; i += 3, o += 4) {
      image.data.set([rgb[i], rgb[i + 1], rgb[i + 2], 255], o);
    }
    context.putImageData(image, 0, 0);
    return canvas.toDataURL('image/png').split(',')[1];
  }, other.toString('base64'));
  const pngFile = path.join(dir, 'other.png');
  fs.writeFileSync(pngFile, Buffer.from(png, 'base64'));
  const junkFile = path.join(dir, 'junk.png');
  fs.writeFileSync(junkFile, 'not a picture');

  const input = await page.$('#file');
  await input.uploadFile(junkFile);
  const refused = await until(page, () => !document.getElementById('note').hidden, 5000);
  const note = await page.$eval('#note', (n) => n.textContent);
  const before = await frames(page);
  const goesOn = await until(page, (n) => BandrollPage.state.frames > n + 10, 5000, before);
  const old = rollOf(await canvasRgb(page), picture);

  await input.uploadFile(pngFile);
  const restarted = await until(page, () => BandrollPage.state.runs === 2, 5000);
  await running(page);
  const shown = rollOf(await canvasRgb(page), other);

  const raw = makePicture(33);
  const rawFile = path.join(dir, 'third.raw');
  fs.writeFileSync(rawFile, raw);
  await input.uploadFile(rawFile);
  const rawRestarted = await until(page, () => BandrollPage.state.runs === 3, 5000);
  await running(page);
  const rawShown = rollOf(await canvasRgb(page), raw);
  await page.close();
  if (!refused || !note.includes('junk.png')) return `no clear refusal: "${note}"`;
  if (!goesOn || old.error) return `after the refusal: ${old.error || 'no frames'}`;
  if (!restarted) return 'no restart on the PNG';
  if (shown.error) return `the PNG's picture: ${shown.error}`;
  if (!rawRestarted) return 'no restart on the raw file';
  return rawShown.error ? `the raw picture: ${rawShown.error}` : null;
});

check('the picture fills the window at 4:3, pixel-exact at device pixel ratios 1 and 2',
      async ({browser, site}) => {
  for (const scale of [1, 2]) {
    for (const [width, height] of [[640, 480], [1000, 480]]) {
      const page = await openPage(browser, site.url, scale);
      await page.setViewport({width, height, deviceScaleFactor: scale});
      if (!(await running(page))) return 'no frames drawn';
      await emulateVisibility(page, 'hidden');  // holds the frame still
      await sleep(200);
      const frame = await canvasRgb(page);
      const box = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return {x: r.x, y: r.y, width: r.width, height: r.height};
      });
      // The page's own controls float over a corner; the check is about the picture.
      await page.addStyleTag({content: '#controls { display: none; }'});
      const shot = await page.screenshot({encoding: 'base64'});
      // Decoded by the browser: the screenshot's device pixels.
      const pixels = await page.evaluate(async (b64) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
        const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
        c.drawImage(image, 0, 0);
        const d = c.getImageData(0, 0, image.width, image.height).data;
        let text = '';
        for (let i = 0; i < d.length; i += 4) text += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
        return {w: image.width, h: image.height, rgb: btoa(text)};
      }, shot);
      await page.close();
      const rgb = Buffer.from(pixels.rgb, 'base64');
      const expectWidth = Math.min(width, (height * 4) / 3);
      if (Math.abs(box.width - expectWidth) > 0.5 || Math.abs(box.height * 4 - box.width * 3) > 2 ||
          Math.abs(box.x - (width - box.width) / 2) > 0.5) {
        return `at ${width}x${height}: canvas box ${JSON.stringify(box)}`;
      }
      // Each device pixel shows the canvas pixel under its centre; outside the box, black.
      let wrong = 0;
      let firstWrong = '';
      const factor = (box.width * scale) / WIDTH;
      for (let y = 0; y < pixels.h; y++) {
        for (let x = 0; x < pixels.w; x++) {
          const sx = Math.floor((x - box.x * scale + 0.5) / factor);
          const sy = Math.floor((y - box.y * scale + 0.5) / factor);
          const i = (y * pixels.w + x) * 3;
          const inside = sx >= 0 && sx < WIDTH && sy >= 0 && sy < HEIGHT;
          const j = (sy * WIDTH + sx) * 3;
          for (let k = 0; k < 3; k++) {
            if (rgb[i + k] !== (inside ? frame[j + k] : 0)) {
              if (wrong === 0) firstWrong = `${x},${y}: ${rgb[i]},${rgb[i + 1]},${rgb[i + 2]}`;
              wrong++;
              break;
            }
          }
        }
      }
      if (wrong > 0) {
        return `at ${width}x${height}, ratio ${scale}: ${wrong} device pixels wrong, first at ${firstWrong}`;
      }
    }
  }
  return null;
});

check('the page\'s own files, the picture aside, stay under 300 KB', async ({build}) => {
  const sizes = PAGE_FILES.map((file) => fs.statSync(path.join(build, file)).size);
  const total = sizes.reduce((a, b) => a + b, 0);
  return total < 300 * 1024 ? null : `${total} bytes: ${PAGE_FILES.map((f, i) => `${f} ${sizes[i]}`)}`;
});

// ---- The run ------------------------------------------------------------------------------

async function main() {
  const build = process.argv[2];
  if (!build || !fs.existsSync(path.join(build, 'bandroll.wasm'))) {
    console.error('usage: page_test.js BUILD_WEB_DIR (with the built page in it)');
    return 2;
  }
  if (!fs.existsSync(CHROMIUM)) {
    console.log(`skipped: no browser at ${CHROMIUM}`);
    return 77;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bandroll-web-'));
  const picture = makePicture(0);
  for (const sub of ['site', 'bare']) {
    fs.mkdirSync(path.join(dir, sub));
    for (const file of PAGE_FILES) {
      fs.copyFileSync(path.join(build, file), path.join(dir, sub, file));
    }
  }
  fs.writeFileSync(path.join(dir, 'site', 'image.raw'), picture);
  const site = await serve(path.join(dir, 'site'));
  const bare = await serve(path.join(dir, 'bare'));
  const browser = await launch();
  let passed = 0;
  let failed = 0;
  const only = process.env.WEB_TEST_FILTER || '';
  try {
    for (const {name, run} of checks) {
      if (!name.includes(only)) continue;
      let problem;
      try {
        problem = await run({browser, site, bare, picture, dir, build});
      } catch (error) {
        problem = `threw ${error.stack || error}`;
      }
      if (problem) {
        failed++;
        console.log(`FAIL ${name}: ${problem}`);
      } else {
        passed++;
        console.log(`ok   ${name}`);
      }
    }
  } finally {
    await browser.close();
    await site.close();
    await bare.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
  console.error(error);
  process.exit(1);
});
