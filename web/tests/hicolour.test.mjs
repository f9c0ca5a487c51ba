// Hi-colour files (depths 15, 16 and 24, FLC and FLH layouts) through
// flic.js and <flic-player>: every frame's pixels against the RGB pictures
// of `zoetra framemd5 --rgb`, in play, in steps and after seeks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { fixtureDir, paths, siteForTests } from './support.mjs';

const openHarness = siteForTests();

const md5 = (base64) => createHash('md5').update(Buffer.from(base64, 'base64')).digest('hex');

// The md5 of each frame's RGB bytes, frame 1 to the ring frame.
function framemd5Rgb(name) {
  return execFileSync(paths.zoetra, ['framemd5', '--rgb', join(fixtureDir(), name)], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  })
    .trim()
    .split('\n')
    .map((line) => line.split('\t')[1]);
}

async function withPage(body) {
  const { page, context, errors } = await openHarness();
  try {
    await body(page);
    assert.deepEqual(errors, [], 'no script error and no crash');
  } finally {
    await context.close();
  }
}

// The fixtures, with what their headers say.
const files = [
  { name: 'histeps.flc', depth: 24, layout: 'FLC' },
  { name: 'flc15.flc', depth: 15, layout: 'FLC' },
  { name: 'flx16.flc', depth: 16, layout: 'FLC' },
  { name: 'flc24.flc', depth: 24, layout: 'FLC' },
  { name: 'flh15.flh', depth: 15, layout: 'FLH' },
  { name: 'flh16.flh', depth: 16, layout: 'FLH' },
  { name: 'flh24.flh', depth: 24, layout: 'FLH' },
];

describe('flic.js on hi-colour files', () => {
  for (const { name, depth, layout } of files) {
    test(`${name}: rgbPixels() and both ways of toRGBA hold framemd5 --rgb's pictures`, async () => {
      await withPage(async (page) => {
        const got = await page.evaluate(async (url) => {
          const { FlicFile, FlicError } = await import('/flic.js');
          const flic = await FlicFile.open(await (await fetch(url)).arrayBuffer());
          const n = flic.width * flic.height;
          const rgbOf = (get) => {
            let text = '';
            for (let i = 0; i < n; ++i) text += String.fromCharCode(...get(i));
            return btoa(text);
          };
          // A buffer of words (the fast path) and one at an odd offset
          // (byte by byte), both starting all 0 so that alpha is seen set.
          const aligned = new Uint8ClampedArray(n * 4);
          const odd = new Uint8Array(n * 4 + 1).subarray(1);
          const frames = [];
          let alphaWrong = 0;
          for (let k = 1; k <= flic.frames + 1; ++k) {
            flic.decodeFrame();
            const pixels = flic.rgbPixels();
            aligned.fill(0);
            odd.fill(0);
            flic.toRGBA(aligned);
            flic.toRGBA(odd);
            for (let i = 0; i < n; ++i) alphaWrong += (aligned[4 * i + 3] !== 255) + (odd[4 * i + 3] !== 255);
            frames.push({
              pixels: rgbOf((i) => [(pixels[i] >>> 16) & 0xff, (pixels[i] >>> 8) & 0xff, pixels[i] & 0xff]),
              aligned: rgbOf((i) => aligned.subarray(4 * i, 4 * i + 3)),
              odd: rgbOf((i) => odd.subarray(4 * i, 4 * i + 3)),
            });
          }
          const refusals = [];
          for (const call of [() => flic.indexes(), () => flic.palette()]) {
            try {
              call();
              refusals.push('gave a view');
            } catch (error) {
              refusals.push(error instanceof FlicError);
            }
          }
          const facts = { trueColour: flic.trueColour, depth: flic.depth, layout: flic.layout };
          flic.close();
          return { frames, alphaWrong, refusals, facts };
        }, `/fixtures/${name}`);
        assert.deepEqual(got.facts, { trueColour: true, depth, layout });
        const expected = framemd5Rgb(name);
        assert.equal(expected.length, 9, 'framemd5 gives 8 frames and the ring frame');
        for (const way of ['pixels', 'aligned', 'odd']) {
          assert.deepEqual(got.frames.map((f) => md5(f[way])), expected, way);
        }
        assert.equal(got.alphaWrong, 0, 'alpha 255 everywhere');
        assert.deepEqual(got.refusals, [true, true], 'indexes() and palette() are refused in words');
      });
    });
  }

  test('an 8-bit file has no RGB pixels; seek and rewind on a hi-colour one', async () => {
    await withPage(async (page) => {
      const got = await page.evaluate(async () => {
        const { FlicFile, FlicError } = await import('/flic.js');
        const load = async (url) => FlicFile.open(await (await fetch(url)).arrayBuffer());
        const steps = await load('/fixtures/steps.flc');
        let refused;
        try {
          steps.rgbPixels();
          refused = 'gave a view';
        } catch (error) {
          refused = error instanceof FlicError;
        }
        const eight = { trueColour: steps.trueColour, depth: steps.depth, refused };
        steps.close();

        const flic = await load('/fixtures/histeps.flc');
        const picture = () => Array.from(flic.rgbPixels()).join();
        flic.seek(6);
        const six = picture();
        flic.seek(8);
        flic.seek(6);
        const sixAgain = picture();
        flic.rewind();
        const rewound = flic.rgbPixels().every((p) => p === 0);
        for (let i = 0; i < 6; ++i) flic.decodeFrame();
        const sixDecoded = picture();
        flic.close();
        return { eight, seeks: [six === sixAgain, six === sixDecoded], rewound };
      });
      assert.deepEqual(got.eight, { trueColour: false, depth: 8, refused: true });
      assert.deepEqual(got.seeks, [true, true]);
      assert.equal(got.rewound, true, 'rewind makes the picture black again');
    });
  });
});

describe('<flic-player> on hi-colour files', () => {
  for (const { name } of files) {
    test(`${name}: the canvas at every frame of a loop and the ring frame is framemd5 --rgb's`, async () => {
      await withPage(async (page) => {
        await page.evaluate((url) => {
          const player = makePlayer({ rgb: true, pauseAt: { frame: 1, loop: 2 } });
          player.playbackRate = 8;
          player.loop = true;
          player.autoplay = true;
          player.src = url;
        }, `/fixtures/${name}`);
        await page.waitForFunction(
          () => player.log.some((e) => e.type === 'error' || (e.type === 'frame' && e.detail.loop === 2)),
          null,
          { timeout: 30_000 },
        );
        const log = await page.evaluate(() => player.log);
        assert.deepEqual(log.filter((e) => e.type !== 'frame').map((e) => e.type), ['load'], 'it opened, no damage');
        const frames = log.filter((e) => e.type === 'frame');
        assert.deepEqual(
          frames.map((e) => `${e.detail.frame}/${e.detail.loop}`),
          ['1/1', '2/1', '3/1', '4/1', '5/1', '6/1', '7/1', '8/1', '1/2'],
        );
        assert.deepEqual(frames.map((e) => md5(e.rgb)), framemd5Rgb(name));
      });
    });
  }

  test('histeps.flc: steps after a seek paint the changed lines over the right picture', async () => {
    const expected = framemd5Rgb('histeps.flc');
    await withPage(async (page) => {
      await page.evaluate(() => {
        const player = makePlayer({ attributes: { loop: '' } });
        player.src = '/fixtures/histeps.flc';
      });
      await page.waitForFunction(() => player.log.some((e) => e.type === 'load'), null, { timeout: 20_000 });
      const moves = [
        [() => (player.currentFrame = 6), 6],
        [() => player.step(1), 7],
        [() => player.step(1), 8],
        [() => player.step(-1), 7],
        [() => player.step(1), 8],
        [() => player.step(1), 1], // the ring frame
        [() => player.step(1), 2],
        [() => (player.currentFrame = 1), 1],
      ];
      for (const [move, frame] of moves) {
        await page.evaluate(`(${move})()`);
        await page.waitForFunction((frame) => player.currentFrame === frame, frame, { timeout: 20_000 });
        const rgb = await page.evaluate(() => canvasRgb(player));
        assert.equal(md5(rgb), expected[frame - 1], `frame ${frame} after ${move}`);
      }
    });
  });
});
