// What the browser tests share: the paths of the builds and samples, a static
// server on 127.0.0.1, headless Chromium, the frames' reference pictures from
// `zoetra export --rgb`, and a PNG reader for them.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { inflateSync } from 'node:zlib';

import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export const paths = {
  site: process.env.ZOETRA_WEB_SITE ?? join(root, 'build-web'),
  tests: join(root, 'web/tests'),
  zoetra: process.env.ZOETRA_BIN ?? join(root, 'build/apps/zoetra/zoetra'),
  fixtureWriter: process.env.ZOETRA_WEB_FIXTURES ?? join(root, 'build/tests/web_fixtures'),
  samples: process.env.ZOETRA_SAMPLES ?? join(root, '../shared/samples'),
};

// The samples' folder, or null after skipping the test (a failure under CI,
// where the samples must be there).
export function samplesOrSkip(t, sub = '') {
  const dir = join(paths.samples, sub);
  if (existsSync(dir)) return dir;
  const message = `the sample animations are not at ${dir} (ZOETRA_SAMPLES names another folder)`;
  if (process.env.CI) throw new Error(message);
  t.skip(message);
  return null;
}

export function flicFiles(dir) {
  return readdirSync(dir)
    .filter((name) => /\.(fli|flc)$/i.test(name))
    .sort();
}

// The fixtures of web/tests/fixtures.cpp, written once into a folder of
// their own.
let fixtures = null;
export function fixtureDir() {
  if (!fixtures) {
    fixtures = mkdtempSync(join(tmpdir(), 'zoetra-web-fixtures-'));
    execFileSync(paths.fixtureWriter, [fixtures]);
    process.on('exit', () => rmSync(fixtures, { recursive: true, force: true }));
  }
  return fixtures;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css',
  '.json': 'application/json',
};

// A static server on 127.0.0.1 and a free port: each mount maps a URL
// prefix ("/samples/") to a folder; paths that leave their folder are 404.
export async function serve(mounts) {
  const entries = Object.entries(mounts).sort((a, b) => b[0].length - a[0].length);
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const path = decodeURIComponent(url.pathname);
    const mount = entries.find(([prefix]) => path.startsWith(prefix));
    let file = null;
    if (mount) {
      const base = resolve(mount[1]);
      const candidate = normalize(join(base, path.slice(mount[0].length)));
      if (candidate === base || candidate.startsWith(base + sep)) file = candidate;
    }
    if (file && existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!file || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    // The browser keeps its connections open; close() would wait for them.
    close: () =>
      new Promise((ok) => {
        server.close(ok);
        server.closeAllConnections();
      }),
  };
}

// The server of the tests: the site at /, the test pages at /test/, the
// fixtures at /fixtures/ and the samples at /samples/.
export function serveSite() {
  const mounts = { '/': paths.site, '/test/': paths.tests, '/fixtures/': fixtureDir() };
  if (existsSync(paths.samples)) mounts['/samples/'] = paths.samples;
  return serve(mounts);
}

// Debian's Chromium, headless (CHROMIUM names another).
export function launch() {
  const args = [
    '--headless=new',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // Playwright gives the browser a fresh profile folder of its own.
  return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args });
}

// A page on the test harness, which has <flic-player> defined; a page that
// crashes fails the test that holds it.
export async function harness(browser, base, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('crash', () => errors.push(new Error('the page crashed')));
  await page.goto(`${base}/test/harness.html`);
  await page.waitForFunction(() => window.harnessReady === true);
  return { page, context, errors };
}

// The site and a browser for the tests of one file, had before them and
// closed after them; the function returned opens a harness page on them.
export function siteForTests() {
  let server;
  let browser;
  before(async () => {
    server = await serveSite();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return (options) => harness(browser, server.url, options);
}

// A PNG's pixels as RGBA: 8-bit RGB or RGBA, not interlaced (what zoetra
// export --rgb and Chromium's screenshots write).
export function readPng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const name = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) {
        throw new Error(`readPng: depth ${body[8]}, colour type ${type}, interlace ${body[12]} are not read here`);
      }
    } else if (name === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const lines = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? lines[y * stride + x - channels] : 0;
      const b = y > 0 ? lines[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? lines[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      lines[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba[4 * i] = lines[i * channels];
    rgba[4 * i + 1] = lines[i * channels + 1];
    rgba[4 * i + 2] = lines[i * channels + 2];
    rgba[4 * i + 3] = channels === 4 ? lines[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// The SHA-256 of every frame of one loop as RGBA (alpha 255), from the
// pictures `zoetra export FILE DIR --rgb` writes: the frame's colours as
// `zoetra framemd5` defines them, the colours a new control starts from
// included.
export function referenceFrames(file) {
  const dir = mkdtempSync(join(tmpdir(), 'zoetra-web-reference-'));
  try {
    execFileSync(paths.zoetra, ['export', file, dir, '--rgb', '--threads', '2'], { stdio: ['ignore', 'ignore', 'pipe'] });
    return readdirSync(dir)
      .filter((name) => name.endsWith('.png'))
      .sort()
      .map((name) => sha256(readPng(readFileSync(join(dir, name))).rgba));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
