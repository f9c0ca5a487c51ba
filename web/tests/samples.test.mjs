// The sample animations through <flic-player> in headless Chromium: every
// frame's pixels, and the rhythm of play.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { fixtureDir, flicFiles, paths, referenceFrames, samplesOrSkip, siteForTests } from './support.mjs';

const openHarness = siteForTests();

// Plays url through one loop and its ring frame (at a speed that shows
// several frames in some animation frames) and returns the frame events,
// each with the canvas's digest as the event was handled.
async function playOneLoop(url, speed, deadline) {
  const { page, context, errors } = await openHarness();
  try {
    await page.evaluate(
      ({ url, speed }) => {
        const player = makePlayer({ hashes: true, pauseAt: { frame: 1, loop: 2 } });
        player.playbackRate = speed;
        player.loop = true;
        player.autoplay = true;
        player.src = url;
      },
      { url, speed },
    );
    await page.waitForFunction(
      () => player.log.some((e) => e.type === 'error' || (e.type === 'frame' && e.detail.loop === 2)),
      null,
      { timeout: deadline },
    );
    const log = await page.evaluate(() => playerLog());
    assert.deepEqual(errors, [], 'the page ran without errors');
    const failed = log.find((e) => e.type === 'error');
    assert.equal(failed, undefined, `it opened: ${failed?.detail?.message}`);
    return log.filter((e) => e.type === 'frame');
  } finally {
    await context.close();
  }
}

function checkFrames(frames, reference, name) {
  const n = reference.length;
  assert.ok(n > 0, `zoetra export wrote the frames of ${name}`);
  // Frames 1 to n of loop 1, then the ring frame, which shows frame 1 of loop 2.
  const expected = [...Array.from({ length: n }, (_, i) => `${i + 1}/1`), '1/2'];
  assert.deepEqual(
    frames.map((e) => `${e.detail.frame}/${e.detail.loop}`),
    expected,
    `${name}: one frame event a frame, in order`,
  );
  const wrong = frames.filter((e, i) => e.hash !== reference[i < n ? i : 0]);
  assert.deepEqual(
    wrong.map((e) => `frame ${e.detail.frame} loop ${e.detail.loop}`),
    [],
    `${name}: the canvas holds the frame's colours at each frame event`,
  );
}

describe('every sample plays through <flic-player> in the colours of zoetra framemd5', () => {
  for (const sub of ['real', 'generated']) {
    test(`${sub}/`, async (t) => {
      const dir = samplesOrSkip(t, sub);
      if (!dir) return;
      for (const name of flicFiles(dir)) {
        await t.test(name, async () => {
          const reference = referenceFrames(join(dir, name));
          const frames = await playOneLoop(`/samples/${sub}/${name}`, 8, 120_000);
          checkFrames(frames, reference, name);
        });
      }
    });
  }

  test('a file without colours shows in the colours a new control starts from', async () => {
    const reference = referenceFrames(join(fixtureDir(), 'nocolour.flc'));
    checkFrames(await playOneLoop('/fixtures/nocolour.flc', 1, 30_000), reference, 'nocolour.flc');
  });
});

// The frame times of about 3 seconds of play at the file's speed, the first
// frame (shown when the file opened) left out.
async function frameTimes(url) {
  const { page, context, errors } = await openHarness();
  try {
    await page.evaluate((url) => {
      const player = makePlayer({ attributes: { loop: '', autoplay: '' } });
      player.src = url;
    }, url);
    await page.waitForFunction(
      () => {
        const frames = player.log.filter((e) => e.type === 'frame').slice(1);
        const span = frames.length > 1 ? frames.at(-1).t - frames[0].t : 0;
        return player.log.some((e) => e.type === 'error') || (span >= 3000 && span >= 20 * player.delay);
      },
      null,
      { timeout: 60_000, polling: 100 },
    );
    const { log, delay } = await page.evaluate(() => ({ log: player.log, delay: player.delay }));
    assert.deepEqual(errors, []);
    return { times: log.filter((e) => e.type === 'frame').slice(1).map((e) => e.t), delay };
  } finally {
    await context.close();
  }
}

// The mean period: the slope of the least-squares line through the frame
// times (each frame lands on the first animation frame at or after its due
// time, so the times scatter by up to a display period; the line's slope
// is the rhythm they keep).
function meanPeriod(times) {
  const n = times.length;
  const meanK = (n - 1) / 2;
  const meanT = times.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  times.forEach((t, k) => {
    num += (k - meanK) * (t - meanT);
    den += (k - meanK) ** 2;
  });
  return num / den;
}

describe('play keeps the file\'s delay: the mean period within 2 ms of it over 3 seconds', () => {
  const cases = [
    { label: 'steps.flc (FLC, 40 ms)', url: '/fixtures/steps.flc', delay: 40 },
    { label: 'steps.fli (FLI, 2/70 s: 29 ms)', url: '/fixtures/steps.fli', delay: 29 },
  ];
  for (const { label, url, delay } of cases) {
    test(label, async () => {
      const { times, delay: shown } = await frameTimes(url);
      assert.equal(shown, delay, 'the delay play uses');
      const period = meanPeriod(times);
      assert.ok(Math.abs(period - delay) <= 2, `mean period ${period.toFixed(2)} ms for a delay of ${delay} ms`);
    });
  }

  test('the samples of several frames', async (t) => {
    const dirs = [samplesOrSkip(t, 'real'), paths.samples && join(paths.samples, 'generated')];
    if (!dirs[0]) return;
    for (const [sub, dir] of [['real', dirs[0]], ['generated', dirs[1]]]) {
      for (const name of flicFiles(dir)) {
        if (readFileSync(join(dir, name)).readUInt16LE(6) < 2) continue; // a still picture has no rhythm
        await t.test(`${sub}/${name}`, async () => {
          const { times, delay } = await frameTimes(`/samples/${sub}/${name}`);
          const period = meanPeriod(times);
          assert.ok(delay > 0);
          assert.ok(
            Math.abs(period - delay) <= 2,
            `mean period ${period.toFixed(2)} ms over ${times.length} frames for a delay of ${delay} ms`,
          );
        });
      }
    }
  });
});
