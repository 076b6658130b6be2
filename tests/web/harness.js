// What the browser test and the browser benchmark share: a static server on 127.0.0.1 and
// Debian's Chromium, headless (or windowed on a private Xvfb), driven through puppeteer-core.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const {spawn} = require('child_process');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the files under root (no listing, nothing outside it) on a free port of 127.0.0.1.
// Resolves to {url, close}.
function serve(root) {
  const base = fs.realpathSync(root);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(base, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'}).end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

function chromiumArgs() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to start as root; elsewhere it stays on.
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  return args;
}

function launch() {
  return puppeteer.launch({executablePath: CHROMIUM, headless: true, args: chromiumArgs(),
                           protocolTimeout: 60000});
}

// Chromium with real windows on a private Xvfb, for what headless Chromium never does (every
// headless page keeps the focus). Resolves to {browser, close}, or null, saying why, where
// there is no Xvfb.
async function launchWindowed() {
  let xvfb;
  const display = await new Promise((resolve) => {
    try {
      // -displayfd: the server picks a free display and writes its number on descriptor 3.
      // -noreset: a reset as one of Chromium's processes leaves would drop another's
      // connection still in its set-up.
      xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp',
                            '-noreset'],
                   {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
    } catch (error) {
      resolve(null);
      return;
    }
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('error', () => resolve(null));
    xvfb.on('exit', () => resolve(null));
  });
  if (!display) {
    console.log('     (no Xvfb: the windowed check is skipped)');
    return null;
  }
  const stop = () => new Promise((done) => {
    if (xvfb.exitCode !== null) return done();
    xvfb.on('exit', done);
    xvfb.kill();
  });
  try {
    const browser = await puppeteer.launch({
      executablePath: CHROMIUM, headless: false, args: chromiumArgs(), protocolTimeout: 60000,
      defaultViewport: {width: 640, height: 480}, env: {...process.env, DISPLAY: `:${display}`},
    });
    return {browser, close: async () => {
      await browser.close();
      await stop();
    }};
  } catch (error) {
    await stop();
    throw error;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until check(...args) (run in the page) is truthy; false after timeoutMs.
async function until(page, check, timeoutMs = 10000, ...args) {
  try {
    await page.waitForFunction(check, {timeout: timeoutMs, polling: 50}, ...args);
    return true;
  } catch (error) {
    return false;
  }
}

module.exports = {serve, launch, launchWindowed, sleep, until, CHROMIUM};
