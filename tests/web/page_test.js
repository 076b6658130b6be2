// The browser test of bandroll's page: node tests/web/page_test.js BUILD_WEB_DIR
//
// Serves the built page with a picture of the test's own making, drives it in Debian's
// Chromium, reads the canvas back and prints "N passed, N failed".
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve, launch, launchWindowed, sleep, until, CHROMIUM} = require('./harness.js');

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

// A PNG of width x height made of rectangles [x, y, w, h, css colour], encoded by the browser
// so that the test needs no encoder, written to file.
async function writePng(page, file, width, height, rects) {
  const png = await page.evaluate((w, h, list) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const c = canvas.getContext('2d');
    for (const [x, y, rw, rh, colour] of list) {
      c.fillStyle = colour;
      c.fillRect(x, y, rw, rh);
    }
    return canvas.toDataURL('image/png').split(',')[1];
  }, width, height, rects);
  fs.writeFileSync(file, Buffer.from(png, 'base64'));
}

// The frame's pixel at (x, y) as [r, g, b].
const pixelAt = (rgb, x, y) => [...rgb.subarray((y * WIDTH + x) * 3, (y * WIDTH + x) * 3 + 3)];
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);

// Resolves once the page has started a new run on an opened picture and drawn a few frames.
async function reopened(page, runs) {
  return (await until(page, (n) => BandrollPage.state.runs > n, 5000, runs)) && running(page);
}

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

check('a lost canvas is restored whole and the frames go on in their own colours',
      async ({browser, site, picture}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  const problems = [];
  for (let i = 0; i < 3; i++) {
    // As a real loss does, the canvas's pixels go (here painted over), outside the band too.
    await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const context = canvas.getContext('2d');
      context.fillStyle = '#f0f';
      context.fillRect(0, 0, canvas.width, canvas.height);
      canvas.dispatchEvent(new Event('contextlost'));
    });
    const start = await frames(page);
    await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
    const roll = rollOf(await canvasRgb(page), picture);
    if (roll.error) problems.push(`after loss ${i + 1}: ${roll.error}`);
  }
  await page.close();
  return problems.length ? problems.join('; ') : null;
});

check('ESC ends the program: the page says the demo ended (no code for 0) and can start ' +
      'again, as a fresh process with the frame-rate text off',
      async ({browser, site, picture}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  await page.keyboard.press('Space');
  const start = await frames(page);
  await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
  const textOn = whiteInCorner(await canvasRgb(page)) >= 20;
  await page.keyboard.press('Escape');
  const ended = await until(page, () => document.body.dataset.state === 'ended');
  const first = await stateOf(page);
  const visible = await page.$eval('#ended', (e) => e.getBoundingClientRect().height > 0);
  const said = await page.$eval('#ended-text', (e) => e.textContent);
  await page.click('#again');
  const again = await until(page, () => document.body.dataset.state === 'running');
  await running(page);
  const fresh = rollOf(await canvasRgb(page), picture);
  await page.close();
  if (!textOn) return 'SPACE did not show the text';
  if (!ended || first.code !== '0') return `state ${JSON.stringify(first)}`;
  if (!visible) return 'the ended panel is not shown';
  if (said !== 'The demo has ended.') return `the ended panel says "${said}"`;
  if (!again) return 'Start again did not run it again';
  return fresh.error ? `the run started again: ${fresh.error}` : null;
});

check('on a phone (touch, 390 x 844) a tap brings the controls back, each fingertip-sized; ' +
      'they toggle the frame rate and end the demo', async ({browser, site, picture}) => {
  const page = await browser.newPage();
  await page.emulate({userAgent: await browser.userAgent(),
                      viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                                 hasTouch: true}});
  await page.goto(site.url);
  if (!(await running(page))) return 'no frames drawn';
  const gone = await until(page, () => document.getElementById('controls').hidden, 6000);
  // A tap sends no pointermove: the tap itself must bring them back.
  await page.touchscreen.tap(195, 400);
  const back = await until(page, () => !document.getElementById('controls').hidden &&
                                        !('idle' in document.body.dataset), 2000);
  const sizes = await page.evaluate(() => ['fps', 'end', 'open', 'shape'].map((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    const inside = box.left >= 0 && box.top >= 0 && box.right <= innerWidth &&
                   box.bottom <= innerHeight;
    return {id, width: Math.round(box.width), height: Math.round(box.height), inside};
  }));
  const small = sizes.filter((b) => b.width < 44 || b.height < 44 || !b.inside);
  await (await page.$('#fps')).tap();
  const settled = async () => {
    const start = await frames(page);
    await until(page, (n) => BandrollPage.state.frames > n + 3, 5000, start);
    return canvasRgb(page);
  };
  const withText = await settled();
  await (await page.$('#fps')).tap();
  const without = await settled();
  await (await page.$('#end')).tap();
  const ended = await until(page, () => document.body.dataset.state === 'ended', 3000);
  const state = await stateOf(page);
  await page.close();
  if (!gone) return 'the controls never hid';
  if (!back) return 'a tap did not bring the controls back';
  if (small.length) return `not fingertip-sized or off the screen: ${JSON.stringify(small)}`;
  if (whiteInCorner(withText) < 20) return 'the frame-rate button did not show the text';
  const clean = rollOf(without, picture);
  if (clean.error) return `the frame-rate button again: ${clean.error}`;
  return ended && state.code === '0' ? null : `the end button: state ${JSON.stringify(state)}`;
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
  const said = await page.$eval('#ended-text', (e) => e.textContent);
  const log = page.log.slice();
  await page.close();
  if (!boxed) return 'no box';
  if (said !== 'The demo has ended (exit code 1).') return `the ended panel says "${said}"`;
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

check('a picture opened while a start-up box is up starts the next run with it',
      async ({browser, bare, dir}) => {
  const page = await openPage(browser, bare.url);
  const boxed = await until(page, () => document.getElementById('box').open);
  const raw = makePicture(51);
  const file = path.join(dir, 'while-boxed.raw');
  fs.writeFileSync(file, raw);
  await (await page.$('#file')).uploadFile(file);
  const ran = await running(page);
  const shown = ran ? rollOf(await canvasRgb(page), raw) : {};
  const state = await stateOf(page);
  await page.close();
  if (!boxed) return 'no box';
  if (!ran) return `no run on the picture: ${JSON.stringify(state)}`;
  return shown.error ? `the picture: ${shown.error}` : null;
});

check('a picture that is not 4:3 is fitted on black by default, filled or stretched if chosen',
      async ({browser, site, dir}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // 2:1, a green stripe on the left, then red, then blue: fitted, it leaves black rows above
  // and below; filled, the stripe is cropped away; stretched, it reaches the top.
  const file = path.join(dir, 'wide.png');
  await writePng(page, file, 640, 320,
                 [[0, 0, 100, 320, '#0f0'], [100, 0, 220, 320, '#f00'], [320, 0, 320, 320, '#00f']]);
  const [black, green, red, blue] = [[0, 0, 0], [0, 255, 0], [255, 0, 0], [0, 0, 255]];
  const cases = [
    {shape: null, pixels: [[10, 10, black], [10, 100, green], [630, 100, blue], [10, 470, black]]},
    {shape: 'fill', pixels: [[10, 10, red], [630, 10, blue]]},
    {shape: 'stretch', pixels: [[10, 10, green], [630, 470, blue]]},
  ];
  const input = await page.$('#file');
  const problems = [];
  for (const {shape, pixels} of cases) {
    const runs = await page.evaluate(() => BandrollPage.state.runs);
    if (shape) {
      await page.select('#shape', shape);  // the picture shown is drawn again
    } else {
      await input.uploadFile(file);
    }
    if (!(await reopened(page, runs))) return `no run after ${shape || 'opening'}`;
    const frame = await canvasRgb(page);
    for (const [x, y, want] of pixels) {
      const got = pixelAt(frame, x, y);
      if (!near(got, want)) problems.push(`${shape || 'default'} ${x},${y}: ${got}`);
    }
  }
  await page.close();
  return problems.length ? problems.join('; ') : null;
});

check('an SVG is shown; a 1 GiB file is refused unread, and the refusal goes when the run ends',
      async ({browser, site, dir}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  // Every read of a file's bytes the page asks for, by size.
  await page.evaluate(() => {
    window.bytesRead = [];
    for (const name of ['arrayBuffer', 'text', 'stream', 'bytes']) {
      const original = Blob.prototype[name];
      Blob.prototype[name] = function (...args) {
        window.bytesRead.push(this.size);
        return original.apply(this, args);
      };
    }
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.bytesRead.push(blob.size);
      return createObjectURL(blob);
    };
  });
  const svg = path.join(dir, 'picture.svg');
  fs.writeFileSync(svg, '<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480">' +
                        '<rect width="640" height="480" fill="#f00"/></svg>');
  const huge = path.join(dir, 'huge.png');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 1024 * 1024 * 1024);  // sparse: costs no disk
  const input = await page.$('#file');
  const runs = await page.evaluate(() => BandrollPage.state.runs);
  await input.uploadFile(svg);
  const svgShown = (await reopened(page, runs)) &&
                   near(pixelAt(await canvasRgb(page), 10, 10), [255, 0, 0]);
  await page.evaluate(() => (window.bytesRead = []));
  await input.uploadFile(huge);
  const refused = await until(page, () => !document.getElementById('note').hidden, 5000);
  const note = await page.$eval('#note', (n) => n.textContent);
  const read = await page.evaluate(() => window.bytesRead);
  fs.rmSync(huge);
  await page.keyboard.press('Escape');
  await until(page, () => document.body.dataset.state === 'ended');
  const gone = await page.$eval('#note', (n) => n.hidden);
  await page.close();
  if (!svgShown) return 'the SVG was not shown';
  if (!refused || !note.includes('huge.png') || !note.includes('MB')) return `refusal "${note}"`;
  if (read.some((size) => size > 1024)) return `the page read a file of ${read} bytes`;
  return gone ? null : 'the refusal stayed after the run ended';
});

check('the "Open picture…" button hides while the pointer rests and comes back when it moves; ' +
      'a click on it opens the file chooser without entering full screen',
      async ({browser, site}) => {
  const page = await openPage(browser, site.url);
  if (!(await running(page))) return 'no frames drawn';
  const shown = () => page.$eval('#controls', (c) => getComputedStyle(c).visibility === 'visible');
  const hides = () => until(page, () => getComputedStyle(document.getElementById('controls')).visibility === 'hidden', 5000);
  const hidden = await hides();
  await page.mouse.move(200, 200);
  await page.mouse.move(210, 205);
  const back = await shown();
  const hiddenAgain = await hides();
  await page.mouse.move(300, 300);
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 3000}).catch(() => null),
                                       page.click('#open')]);
  if (chooser) await chooser.cancel();
  await sleep(300);
  const full = await page.evaluate(() => document.fullscreenElement !== null);
  await page.close();
  if (!hidden) return 'the button did not hide';
  if (!back) return 'the pointer moved and the button did not come back';
  if (!hiddenAgain) return 'the button did not hide again';
  if (!chooser) return 'no file chooser';
  return full ? 'the click also entered full screen' : null;
});

check('opened from file:// the page says it must be served', async ({dir}) => {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`file://${path.join(dir, 'site', 'index.html')}`);
    const text = await page.$eval('#unserved', (e) => (e.getBoundingClientRect().height > 0 ? e.textContent : ''));
    return text.includes('scripts/web') ? null : `the page says "${text}"`;
  } finally {
    await browser.close();
  }
});

check('a real loss of the focus (another window in front) stops the frames; focus resumes them',
      async ({site}) => {
  const windowed = await launchWindowed();
  if (!windowed) return null;  // said by launchWindowed
  try {
    const {browser} = windowed;
    const page = (await browser.pages())[0];
    await page.goto(site.url);
    await page.bringToFront();
    if (!(await running(page))) return 'no frames drawn';
    const other = await browser.newPage({type: 'window'}).catch(() => browser.newPage());
    await other.bringToFront();
    const blurred = await until(page, () => !document.hasFocus(), 3000);
    await sleep(300);
    const held = await frames(page);
    await sleep(500);
    const heldStill = (await frames(page)) === held;
    const visible = await page.evaluate(() => document.visibilityState === 'visible');
    await page.bringToFront();
    const back = await until(page, (n) => BandrollPage.state.frames > n + 10, 5000, held);
    if (!blurred) return 'the page kept the focus';
    if (!visible) return 'the page was hidden, not only unfocused';
    if (!heldStill) return 'frames went on without the focus';
    return back ? null : 'frames did not resume with the focus';
  } finally {
    await windowed.close();
  }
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
