// The page around bandroll: the picture, the canvas, keys and focus, boxes, the ended state.
// The program (bandroll.js) calls BandrollPage from its platform layer; this file loads first.
'use strict';

const BandrollPage = (() => {
  const WIDTH = 640;
  const HEIGHT = 480;
  const RAW_BYTES = WIDTH * HEIGHT * 3;
  const PICTURE = 'image.raw';
  // Event kinds, the same numbers as in web_backend.cpp.
  const KEY = 1;
  const ACTIVE = 2;
  const POINTER = 3;
  const RESTART = 4;
  const CANVAS_LOST = 5;
  // The text: 13 px monospace on lines 16 pixels high, covered where at least half opaque.
  const FONT = '13px monospace';
  const LINE = 16;
  const COVERED = 128;
  // The button over the picture hides after this long without the pointer moving.
  const CONTROLS_IDLE_MS = 2000;
  const CONTROLS_FADE_MS = 300;  // as in index.html
  // Larger files are refused unread: no picture worth rolling is that big.
  const MAX_FILE_BYTES = 256 * 1024 * 1024;

  const el = (id) => document.getElementById(id);
  const canvas = el('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const glyphCanvas = document.createElement('canvas');
  const glyphContext = glyphCanvas.getContext('2d', {willReadFrequently: true});
  const box = el('box');
  const note = el('note');
  const controls = el('controls');
  const shape = el('shape');

  const events = [];
  let wake = null;
  let pointerQueued = false;
  let frameWaiter = null;
  let restartWanted = null;  // resolves the ended state's wait
  let restartPending = false;
  let wakeLock = null;
  let keepOn = false;
  let lastPicture = null;  // the last decoded file taken, drawn again when the shape changes

  // Frames drawn in this run, when the first frame of the page came, runs started.
  const state = {frames: 0, firstFrameAt: 0, runs: 1};

  function push(kind, a = 0, b = 0) {
    events.push([kind, a, b]);
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  function pageActive() {
    return document.visibilityState === 'visible' && document.hasFocus();
  }
  let lastActive = null;
  function activeChanged() {
    const now = pageActive();
    if (now !== lastActive) {
      lastActive = now;
      push(ACTIVE, now ? 1 : 0);
    }
    // Hidden pages get no animation frames: let a waiting flip return to take the event.
    if (document.visibilityState !== 'visible' && frameWaiter) {
      setTimeout(frameWaiter, 0);
    }
    updateWakeLock();
  }

  function setState(name, code) {
    document.body.dataset.state = name;
    if (code === undefined) {
      delete document.body.dataset.exitCode;
    } else {
      document.body.dataset.exitCode = String(code);
    }
  }

  function say(text) {
    note.textContent = text;
    note.hidden = text === '';
  }

  // ---- What the program calls ----------------------------------------------------------

  function takeEvent() {
    const e = events.shift();
    if (e && e[0] === POINTER) {
      pointerQueued = false;
    }
    return e;
  }

  function eventArrived() {
    return events.length > 0 ? Promise.resolve() : new Promise((resolve) => (wake = resolve));
  }

  function animationFrame() {
    return new Promise((resolve) => {
      let done = false;
      const finish = () => {
        if (!done) {
          done = true;
          frameWaiter = null;
          resolve();
        }
      };
      frameWaiter = finish;
      requestAnimationFrame(finish);
      // A task, not at once: a program that shows frames while hidden is slowed to the
      // browser's timer pace for hidden pages, never spinning.
      if (document.visibilityState !== 'visible') {
        setTimeout(finish, 0);
      }
    });
  }

  // The frame is read where the program left it, in either of the flip chain's two buffers;
  // a wrapper is made once per buffer, and again only when that memory moved (the module's
  // memory grew) or the frame's size changed.
  let images = new Map();
  function draw(memory, address, width, height) {
    let image = images.get(address);
    if (!image || image.data.buffer !== memory || image.width !== width ||
        image.height !== height) {
      if (images.size >= 2) {
        images = new Map();
      }
      image = new ImageData(new Uint8ClampedArray(memory, address, width * height * 4), width,
                            height);
      images.set(address, image);
    }
    context.putImageData(image, 0, 0);
    if (state.frames === 0) {
      if (state.firstFrameAt === 0) {
        state.firstFrameAt = performance.now();
      }
      setState('running');
    }
    state.frames++;
  }

  function frameSize(width, height) {
    canvas.width = width;
    canvas.height = height;
  }

  function showCursor(visible) {
    canvas.style.cursor = visible ? '' : 'none';
  }

  function keepScreenOn(on) {
    keepOn = on;
    updateWakeLock();
  }

  // The browser's wake lock holds only while the page is visible; it is asked for again
  // when the page comes back.
  function updateWakeLock() {
    const want = keepOn && document.visibilityState === 'visible';
    if (want && !wakeLock && navigator.wakeLock) {
      wakeLock = navigator.wakeLock.request('screen').catch(() => null);
    } else if (!want && wakeLock) {
      wakeLock.then((lock) => lock && lock.release()).catch(() => {});
      wakeLock = null;
    }
  }

  function showBox(caption, text) {
    console.log(`${caption}: ${text}`);
    // A picture opened meanwhile ends this run anyway: no more boxes of it.
    if (restartPending) {
      return Promise.resolve();
    }
    el('box-caption').textContent = caption;
    el('box-text').textContent = text;
    box.showModal();
    return new Promise((resolve) => box.addEventListener('close', resolve, {once: true}));
  }

  function ended(code) {
    say('');
    // The next run starts as a fresh process would, with nothing of this one queued.
    events.length = 0;
    pointerQueued = false;
    if (restartPending) {
      restartPending = false;
      state.frames = 0;
      state.runs++;
      return Promise.resolve(true);
    }
    setState('ended', code);
    // A code means something only when something went wrong.
    el('ended-text').textContent =
        code === 0 ? 'The demo has ended.' : `The demo has ended (exit code ${code}).`;
    return new Promise((resolve) => (restartWanted = resolve)).then(() => {
      state.frames = 0;
      state.runs++;
      setState('starting');
      return true;
    });
  }

  function textWidth(text) {
    glyphContext.font = FONT;
    return Math.max(0, Math.ceil(glyphContext.measureText(text).width));
  }

  function textGlyphs(text, out, width, height) {
    glyphCanvas.width = width;
    glyphCanvas.height = height;
    glyphContext.clearRect(0, 0, width, height);
    glyphContext.font = FONT;
    glyphContext.textBaseline = 'top';
    glyphContext.fillStyle = '#fff';
    glyphContext.fillText(text, 0, (LINE - 13) >> 1);
    const alpha = glyphContext.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; i++) {
      out[i] = alpha[i * 4 + 3] >= COVERED ? 1 : 0;
    }
  }

  // ---- The user's own picture ----------------------------------------------------------

  // A raw picture is used as it is. Anything else is decoded by the browser from the file
  // itself, never read into the page's memory, and drawn into 640 x 480 on black: fitted
  // whole (the default), filling the frame with the rest cropped, or stretched.
  async function pictureBytes(file) {
    if (file.size === RAW_BYTES) {
      return new Uint8Array(await file.arrayBuffer());
    }
    const image = await decodeImage(file);
    const scratch = document.createElement('canvas');
    scratch.width = WIDTH;
    scratch.height = HEIGHT;
    const c = scratch.getContext('2d', {willReadFrequently: true});
    c.fillStyle = '#000';
    c.fillRect(0, 0, WIDTH, HEIGHT);
    // An SVG without a size of its own fills the frame.
    const w = image.naturalWidth || WIDTH;
    const h = image.naturalHeight || HEIGHT;
    const fit = shape.value === 'fill' ? Math.max(WIDTH / w, HEIGHT / h)
                                       : Math.min(WIDTH / w, HEIGHT / h);
    if (shape.value === 'stretch') {
      c.drawImage(image, 0, 0, WIDTH, HEIGHT);
    } else {
      c.drawImage(image, (WIDTH - w * fit) / 2, (HEIGHT - h * fit) / 2, w * fit, h * fit);
    }
    const rgba = c.getImageData(0, 0, WIDTH, HEIGHT).data;
    const rgb = new Uint8Array(RAW_BYTES);
    for (let i = 0, o = 0; o < RAW_BYTES; i += 4, o += 3) {
      rgb[o] = rgba[i];
      rgb[o + 1] = rgba[i + 1];
      rgb[o + 2] = rgba[i + 2];
    }
    return rgb;
  }

  // Any format an <img> takes, SVG included; an SVG file the system gave no type is known by
  // its first bytes, since the browser decodes SVG only when told it is one.
  async function decodeImage(file) {
    let source = file;
    if (!file.type && /<svg[\s>]/i.test(await file.slice(0, 1024).text())) {
      source = new Blob([file], {type: 'image/svg+xml'});
    }
    const url = URL.createObjectURL(source);
    try {
      const image = new Image();
      image.src = url;
      await image.decode();
      return image;
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  function refuse(file, why) {
    say(`${file.name} cannot be used: ${why}. The demo goes on with the picture it had.`);
  }

  async function openPicture(file) {
    if (!file) {
      return;
    }
    if (file.size > MAX_FILE_BYTES) {
      refuse(file, `at ${Math.round(file.size / 1048576)} MB it is larger than the ` +
                   `${MAX_FILE_BYTES / 1048576} MB a picture may be`);
      return;
    }
    let bytes;
    try {
      bytes = await pictureBytes(file);
    } catch (error) {
      refuse(file, 'it is neither a 921,600-byte raw picture nor an image this browser can ' +
                   'decode (PNG, JPEG, GIF, WebP, AVIF, BMP, SVG, …)');
      return;
    }
    lastPicture = file.size === RAW_BYTES ? null : file;
    say('');
    Module.FS.writeFile(PICTURE, bytes);
    if (restartWanted) {
      const r = restartWanted;
      restartWanted = null;
      r();
    } else {
      // A start-up box up: the run is ending anyway, and the new picture starts the next.
      restartPending = true;
      if (box.open) {
        box.close();
      } else {
        push(RESTART);
      }
    }
  }

  // ---- The page's own events -----------------------------------------------------------

  function enterFullScreen() {
    if (!document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener('keydown', (event) => {
    if (box.open || document.body.dataset.state !== 'running') {
      return;
    }
    // keyCode is the desktop's virtual-key code for the keys that have one.
    if (event.keyCode === 32 || event.keyCode === 27) {
      event.preventDefault();
    }
    if (event.keyCode !== 27) {
      enterFullScreen();
    }
    push(KEY, event.keyCode, event.repeat ? 1 : 0);
  });
  canvas.addEventListener('click', enterFullScreen);

  // The controls over the picture show while the pointer moves, or when a finger taps (a tap
  // moves no pointer), and hide a moment after, unless the pointer or the keyboard is on them.
  let idleTimer = 0;
  function controlsIdle() {
    if (controls.matches(':hover, :focus-within')) {
      idleTimer = setTimeout(controlsIdle, CONTROLS_IDLE_MS);
    } else {
      document.body.dataset.idle = '';
      // Out of the page once faded, so that it costs the frames nothing.
      idleTimer = setTimeout(() => (controls.hidden = true), CONTROLS_FADE_MS);
    }
  }
  function controlsWake() {
    controls.hidden = false;
    delete document.body.dataset.idle;
    clearTimeout(idleTimer);
    idleTimer = setTimeout(controlsIdle, CONTROLS_IDLE_MS);
  }
  window.addEventListener('pointermove', controlsWake);
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') {
      document.body.dataset.touch = '';
    }
    controlsWake();
  });
  controlsWake();
  canvas.addEventListener('pointermove', () => {
    if (!pointerQueued) {
      pointerQueued = true;
      push(POINTER);
    }
  });
  canvas.addEventListener('contextlost', () => push(CANVAS_LOST));
  window.addEventListener('blur', activeChanged);
  window.addEventListener('focus', activeChanged);
  document.addEventListener('visibilitychange', activeChanged);

  // The frame-rate and end buttons are the program's two keys, for screens without a keyboard.
  function pressKey(event, keyCode) {
    event.stopPropagation();
    event.currentTarget.blur();
    if (!box.open && document.body.dataset.state === 'running') {
      push(KEY, keyCode, 0);
    }
  }
  el('fps').addEventListener('click', (event) => pressKey(event, 32));
  el('end').addEventListener('click', (event) => pressKey(event, 27));

  // Used, the controls give the keyboard back, so that SPACE reaches the demo and not them.
  el('open').addEventListener('click', (event) => {
    event.stopPropagation();
    event.currentTarget.blur();
    el('file').click();
  });
  shape.addEventListener('change', () => {
    shape.blur();
    if (lastPicture) {
      openPicture(lastPicture);
    }
  });
  el('ended-open').addEventListener('click', () => el('file').click());
  el('file').addEventListener('change', (event) => {
    openPicture(event.target.files[0]);
    event.target.value = '';
  });
  el('again').addEventListener('click', () => {
    if (restartWanted) {
      const r = restartWanted;
      restartWanted = null;
      r();
    }
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    openPicture(event.dataTransfer.files[0]);
  });

  return {
    takeEvent, eventArrived, animationFrame, draw, frameSize, showCursor, keepScreenOn,
    box: showBox, ended, textWidth, textGlyphs, state, openPicture,
    active: () => {
      lastActive = pageActive();
      return lastActive;
    },
    // Loads the default picture beside the page; without one the program says so itself.
    picture: fetch(PICTURE).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null),
  };
})();

// Browsers run no WebAssembly from file://: the page says so instead of staying black.
if (location.protocol === 'file:') {
  document.body.dataset.state = 'unserved';
} else {
  const script = document.createElement('script');
  script.src = 'bandroll.js';
  document.body.append(script);
}

var Module = {
  preRun: [() => {
    Module.addRunDependency('picture');
    BandrollPage.picture.then((buffer) => {
      if (buffer) {
        Module.FS.writeFile('image.raw', new Uint8Array(buffer));
      }
      Module.removeRunDependency('picture');
    });
  }],
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};
