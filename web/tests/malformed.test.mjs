// Damaged files through <flic-player>: each ends with `damage` (it plays as
// far as it goes) or `error` (it does not open), within a deadline, and the
// page lives on: no crash, no script error, and a damaged file steps and
// seeks to its last frame.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { flicFiles, samplesOrSkip, siteForTests } from './support.mjs';

const DEADLINE = 20_000; // per file and step

const openHarness = siteForTests();

// Opens url and waits for its damage or error; a damaged file then plays a
// while, seeks to its last frame and steps on through the ring frame.
async function openDamaged(url) {
  const { page, context, errors } = await openHarness();
  try {
    await page.evaluate((url) => {
      const player = makePlayer({ attributes: { autoplay: '', loop: '' } });
      player.src = url;
    }, url);
    await page.waitForFunction(() => player.log.some((e) => e.type === 'damage' || e.type === 'error'), null, {
      timeout: DEADLINE,
    });
    const ending = await page.evaluate(() => player.log.find((e) => e.type === 'damage' || e.type === 'error'));
    if (ending.type === 'damage') {
      const frames = await page.evaluate(() => player.frames);
      await page.waitForFunction(() => player.log.filter((e) => e.type === 'frame').length >= 3, null, {
        timeout: DEADLINE,
      });
      await page.evaluate(() => {
        player.pause();
        player.currentFrame = player.frames;
      });
      await page.waitForFunction((last) => player.currentFrame === last, frames, { timeout: DEADLINE });
      await page.evaluate(() => player.step(1));
      await page.waitForFunction(() => player.currentFrame === 1, null, { timeout: DEADLINE });
    }
    assert.equal(await page.evaluate(() => 6 * 7), 42, 'the page still runs');
    assert.deepEqual(errors, [], 'no script error and no crash');
    return ending;
  } finally {
    await context.close();
  }
}

test('every damaged sample ends with damage or error, and the page lives on', async (t) => {
  const dir = samplesOrSkip(t, 'malformed');
  if (!dir) return;
  for (const name of flicFiles(dir)) {
    await t.test(name, async () => {
      const ending = await openDamaged(`/samples/malformed/${name}`);
      assert.ok(['damage', 'error'].includes(ending.type));
      // In the words of zoetra info, after the file's name.
      assert.match(ending.detail.message, new RegExp(`^/samples/malformed/${name.replace(/\./g, '\\.')}: \\S`));
    });
  }
});

// An 8-bit file and a hi-colour one, each cut inside frame 5.
for (const name of ['truncated.flc', 'hitruncated.flc']) {
  test(`a truncated file plays with the words of its first damage: ${name}`, async () => {
    const ending = await openDamaged(`/fixtures/${name}`);
    assert.equal(ending.type, 'damage');
    assert.equal(ending.detail.message, `/fixtures/${name}: frame 5: chunk 1 header lies outside the file`);
  });
}
