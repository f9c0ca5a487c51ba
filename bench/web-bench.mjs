#!/usr/bin/env node
// node bench/web-bench.mjs [--seconds S] [--runs N] [FILE...]: the
// WebAssembly module's decoding speed (web/bench.html in headless Chromium)
// against the native `zoetra bench FILE` over the same loops, file by file in
// one run, the two alternated N times (default 3) and the medians compared;
// and the module's size compressed (gzip -9). Default files: the samples of
// real/ and generated/. Needs scripts/web and the Release build (build/).
// Pin it to one core for steadier figures: taskset -c 3 node bench/web-bench.mjs
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { flicFiles, launch, paths, serve } from '../web/tests/support.mjs';

const args = process.argv.slice(2);
let seconds = 1;
let runs = 3;
while (args[0]?.startsWith('--')) {
  if (args[0] === '--seconds') seconds = Number(args[1]);
  else if (args[0] === '--runs') runs = Number(args[1]);
  else throw new Error(`unknown option ${args[0]}`);
  args.splice(0, 2);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const files = args.length
  ? args.map((f) => resolve(f))
  : ['real', 'generated'].flatMap((sub) => flicFiles(join(paths.samples, sub)).map((n) => join(paths.samples, sub, n)));

const size = (name) => gzipSync(readFileSync(join(paths.site, name)), { level: 9 }).length;
const wasm = size('zoetra-flic-wasm.wasm');
const loader = size('zoetra-flic-wasm.js');
const api = size('flic.js');
console.log(
  `module, gzip -9: zoetra-flic-wasm.wasm ${wasm} B + zoetra-flic-wasm.js ${loader} B = ${wasm + loader} B` +
    ` (${((wasm + loader) / 1024).toFixed(1)} KiB); with flic.js ${wasm + loader + api} B;` +
    ` uncompressed ${statSync(join(paths.site, 'zoetra-flic-wasm.wasm')).size} + ${statSync(join(paths.site, 'zoetra-flic-wasm.js')).size} B`,
);

const browser = await launch();
const page = await (await browser.newContext()).newPage();
console.log('file                             frames   wasm fps  loop-call fps  +RGBA fps  native fps  wasm/native');
let worst = Infinity;
for (const file of files) {
  const server = await serve({ '/': paths.site, '/file/': dirname(file) });
  try {
    const results = [];
    const natives = [];
    for (let run = 0; run < runs; ++run) {
      await page.goto(`${server.url}/bench.html?src=/file/${encodeURIComponent(basename(file))}&seconds=${seconds}`, {
        waitUntil: 'commit',
      });
      await page.waitForFunction(() => window.benchResult, null, { timeout: 600_000, polling: 100 });
      const result = await page.evaluate(() => window.benchResult);
      if (result.error) throw new Error(`${file}: ${result.error}`);
      results.push(result);
      // The same loops, up to the most `zoetra bench` runs: the figures
      // compared are frames a second.
      const loops = Math.min(result.decode.loops, 1_000_000);
      const native = execFileSync(paths.zoetra, ['bench', file, '--loops', String(loops)], { encoding: 'utf8' });
      natives.push(Number(/fps ([0-9.]+)/.exec(native)[1]));
    }
    const pick = (key) => ({ frames: results[0][key].frames, fps: median(results.map((r) => r[key].fps)) });
    const result = { decode: pick('decode'), loopCalls: pick('loopCalls'), withRgba: pick('withRgba') };
    const nativeFps = median(natives);
    const ratio = result.decode.fps / nativeFps;
    worst = Math.min(worst, ratio);
    console.log(
      `${basename(file).padEnd(31)} ${String(result.decode.frames).padStart(8)} ${result.decode.fps.toFixed(0).padStart(10)}` +
        ` ${result.loopCalls.fps.toFixed(0).padStart(14)} ${result.withRgba.fps.toFixed(0).padStart(10)}` +
        ` ${nativeFps.toFixed(0).padStart(11)} ${ratio.toFixed(2).padStart(12)}`,
    );
  } finally {
    await server.close();
  }
}
await browser.close();
console.log(`lowest wasm/native ratio ${worst.toFixed(2)} (medians of ${runs} alternated runs of ${seconds} s)`);
