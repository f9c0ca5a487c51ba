// <flic-player> and flic.js on the FLIC writer's fixtures: the module's
// frames, report and refusals against the zoetra program; the element's
// events, controls, keys, drop, reduced motion and scaling.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import { fixtureDir, paths, readPng, referenceFrames, samplesOrSkip, sha256, siteForTests } from './support.mjs';

const openHarness = siteForTests();
let steps; // the digests of steps.flc's frames
before(() => {
  steps = referenceFrames(join(fixtureDir(), 'steps.flc'));
});

const md5 = (bytes) => createHash('md5').update(bytes).digest('hex');

async function withPage(options, body) {
  const { page, context, errors } = await openHarness(options);
  try {
    await body(page);
    assert.deepEqual(errors, [], 'no script error and no crash');
  } finally {
    await context.close();
  }
}

// A player on url, its load waited for.
async function openPlayer(page, url, { attributes = {}, style = '' } = {}) {
  await page.evaluate(
    ({ url, attributes, style }) => {
      const player = makePlayer({ attributes, style, hashes: true });
      player.src = url;
    },
    { url, attributes, style },
  );
  await page.waitForFunction(() => player.log.some((e) => e.type === 'load' || e.type === 'error'), null, {
    timeout: 20_000,
  });
}

const shown = (page) => page.evaluate(async () => ({ frame: player.currentFrame, loop: player.currentLoop, hash: await canvasHash(player) }));
const frameEvents = (page) => page.evaluate(() => player.log.filter((e) => e.type === 'frame').length);

describe('flic.js', () => {
  // Every frame's colour indexes and colours, as md5 sums: frames 1 to the
  // ring frame and `loops` loops more, decoded one by one; and at each of
  // `seeks`, reached by a seek from the start.
  async function moduleDigests(page, url, loops = 0, seeks = []) {
    return page.evaluate(async ({ url, loops, seeks }) => {
      const { FlicFile } = await import('/flic.js');
      const bytes = await (await fetch(url)).arrayBuffer();
      const flic = await FlicFile.open(bytes);
      const toText = (view) => btoa(String.fromCharCode(...view));
      const shown = () => {
        let indexes = '';
        const view = flic.indexes();
        for (let i = 0; i < view.length; i += 8192) indexes += String.fromCharCode(...view.subarray(i, i + 8192));
        return { indexes: btoa(indexes), palette: toText(flic.palette()) };
      };
      const frames = [];
      for (let n = 1; n <= (loops + 1) * flic.frames + 1; ++n) {
        flic.decodeFrame();
        frames.push(shown());
      }
      const sought = seeks.map((position) => {
        flic.rewind();
        flic.seek(position);
        return shown();
      });
      const facts = { width: flic.width, height: flic.height, frames: flic.frames, delay: flic.delay, layout: flic.layout };
      flic.close();
      return { frames, sought, facts };
    }, { url, loops, seeks });
  }
  const digest = (f) => `${md5(Buffer.from(f.indexes, 'base64'))} ${md5(Buffer.from(f.palette, 'base64'))}`;

  function framemd5(file) {
    return execFileSync(paths.zoetra, ['framemd5', file], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .map((line) => line.split('\t').slice(1).join(' '));
  }

  const digestCases = [
    { label: 'steps.flc', url: '/fixtures/steps.flc', file: () => join(fixtureDir(), 'steps.flc') },
    { label: 'steps.fli', url: '/fixtures/steps.fli', file: () => join(fixtureDir(), 'steps.fli') },
    { label: 'nocolour.flc (the starting colours)', url: '/fixtures/nocolour.flc', file: () => join(fixtureDir(), 'nocolour.flc') },
    { label: 'real/2422.flc', url: '/samples/real/2422.flc', file: () => join(paths.samples, 'real/2422.flc'), sample: true },
  ];
  for (const { label, url, file, sample } of digestCases) {
    test(`each frame's indexes and colours are those of zoetra framemd5: ${label}`, async (t) => {
      if (sample && !samplesOrSkip(t, 'real')) return;
      await withPage({}, async (page) => {
        const { frames } = await moduleDigests(page, url);
        assert.deepEqual(frames.map(digest), framemd5(file()));
      });
    });
  }

  // After the ring frame play goes on with frame 2: position p is frame
  // (p - 2) % frames + 2. Once the frames repeat they are put back from
  // what a round kept, and a seek far ahead passes whole rounds; each
  // picture must still be the one a decode makes.
  for (const { label, url, file, sample } of digestCases.filter((c) => c.label !== 'steps.fli')) {
    test(`over eight loops, frame by frame and by seeks far ahead, each frame is framemd5's: ${label}`, async (t) => {
      if (sample && !samplesOrSkip(t, 'real')) return;
      const expected = framemd5(file());
      const frames = expected.length - 1;
      const at = (p) => expected[p <= frames + 1 ? p - 1 : ((p - 2) % frames) + 1];
      const seeks = [3 * frames + 2, 7 * frames + 1, 40 * frames + 5];
      await withPage({}, async (page) => {
        const got = await moduleDigests(page, url, 7, seeks);
        got.frames.forEach((f, i) => assert.equal(digest(f), at(i + 1), `position ${i + 1}`));
        got.sought.forEach((f, i) => assert.equal(digest(f), at(seeks[i]), `seek to ${seeks[i]}`));
      });
    });
  }

  test('header facts, the report of zoetra info, rewind and seek', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const { FlicFile } = await import('/flic.js');
        const load = async (url) => FlicFile.open(await (await fetch(url)).arrayBuffer());
        const fli = await load('/fixtures/steps.fli');
        const flc = await load('/fixtures/truncated.flc');
        const facts = (f) => ({ width: f.width, height: f.height, frames: f.frames, delay: f.delay, layout: f.layout });
        const picture = (f) => Array.from(f.indexes());
        // Frame 6 by seek from the start, by seek back from frame 8, and by decoding.
        fli.seek(6);
        const six = picture(fli);
        fli.seek(8);
        fli.seek(6);
        const sixAgain = picture(fli);
        fli.rewind();
        for (let i = 0; i < 6; ++i) fli.decodeFrame();
        const sixDecoded = picture(fli);
        const position = fli.position;
        const ring = fli.seek(9);
        const result = {
          fli: facts(fli),
          flc: facts(flc),
          report: flc.report,
          damage: flc.damage,
          seeks: [six.join() === sixAgain.join(), six.join() === sixDecoded.join(), position],
          ring: ring.ring,
        };
        fli.close();
        flc.close();
        return result;
      });
      assert.deepEqual(result.fli, { width: 24, height: 16, frames: 8, delay: 29, layout: 'FLI' });
      assert.deepEqual(result.flc, { width: 24, height: 16, frames: 8, delay: 40, layout: 'FLC' });
      const info = spawnSync(paths.zoetra, ['info', join(fixtureDir(), 'truncated.flc')], { encoding: 'utf8' });
      assert.equal(info.status, 2, 'zoetra info finds the damage');
      assert.deepEqual(result.report, info.stdout.trim().split('\n').slice(1), 'the lines of zoetra info after its file line');
      assert.deepEqual(result.damage, [
        'frame 5: chunk 1 header lies outside the file',
        'header says 8 frames, the file holds 5 frame records',
        'header: size field says 2050 bytes, the file has 1406',
      ]);
      assert.deepEqual(result.seeks, [true, true, 6]);
      assert.equal(result.ring, true, 'position frames + 1 is the ring frame');
    });
  });

  test('bytes that are no FLIC file are refused in the words of zoetra info', async () => {
    await withPage({}, async (page) => {
      const refusals = await page.evaluate(async () => {
        const { FlicFile, FlicError } = await import('/flic.js');
        const header = new Uint8Array(128);
        header.set([0x12, 0xaf], 4);
        const noPicture = header.slice(); // FLC magic, 0 x 0
        const cases = [new Uint8Array(0), new TextEncoder().encode('hello'), new Uint8Array(200).fill(0x41), noPicture];
        const big = header.slice();
        big.set([0x00, 0x40, 0x00, 0x40], 8); // 16384 x 16384
        cases.push(big);
        const out = [];
        for (const bytes of cases) {
          try {
            (await FlicFile.open(bytes)).close();
            out.push('opened');
          } catch (error) {
            out.push(`${error instanceof FlicError} ${error.message}`);
          }
        }
        return out;
      });
      assert.deepEqual(refusals, [
        'true not a FLIC file (0 bytes, too short for the 128-byte header)',
        'true not a FLIC file (5 bytes, too short for the 128-byte header)',
        'true not a FLIC file (magic 0x4141 is neither FLI 0xAF11 nor FLC 0xAF12)',
        'true not a FLIC file (its header holds no picture: 0 x 0)',
        'true a 16384 x 16384 picture is larger than a web page can show',
      ]);
    });
  });
});

describe('<flic-player>', () => {
  test('opens at frame 1 paused: load, then the frame event, its properties', async () => {
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc');
      const state = await page.evaluate(async () => ({
        events: player.log.map((e) => `${e.type}${e.detail ? ` ${e.detail.frame}/${e.detail.loop}` : ''}`),
        frames: player.frames,
        frame: player.currentFrame,
        delay: player.delay,
        paused: player.paused,
        canvas: player.canvas === player.shadowRoot.querySelector('canvas'),
        size: [player.canvas.width, player.canvas.height],
        style: (() => {
          const s = getComputedStyle(player.canvas);
          return [s.objectFit, s.imageRendering];
        })(),
        hash: await canvasHash(player),
        report: player.report[0],
      }));
      assert.deepEqual(state.events, ['load', 'frame 1/1']);
      assert.deepEqual(
        [state.frames, state.frame, state.delay, state.paused, state.canvas],
        [8, 1, 40, true, true],
      );
      assert.deepEqual(state.size, [24, 16]);
      assert.deepEqual(state.style, ['contain', 'pixelated']);
      assert.equal(state.hash, steps[0]);
      assert.equal(state.report, 'size: 2050 bytes (the file has 2050)');
    });
  });

  test('without loop, play ends after the last frame with ended, and play starts again', async () => {
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc', { attributes: { autoplay: '' } });
      await page.waitForFunction(() => player.log.some((e) => e.type === 'ended'), null, { timeout: 20_000 });
      const log = await page.evaluate(() => playerLog());
      const frames = log.filter((e) => e.type === 'frame');
      assert.deepEqual(frames.map((e) => e.detail.frame), [1, 2, 3, 4, 5, 6, 7, 8]);
      assert.deepEqual(frames.map((e) => e.hash), steps);
      assert.equal(log.at(-1).type, 'ended');
      assert.deepEqual(await page.evaluate(() => [player.currentFrame, player.paused]), [8, true]);
      await page.evaluate(() => player.play());
      await page.waitForFunction(() => player.currentFrame === 2, null, { timeout: 20_000 });
      assert.equal((await shown(page)).hash, steps[1]);
    });
  });

  test('the controls: play and pause, step and back, the seek bar, the speed', async () => {
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc', { attributes: { controls: '', loop: '' } });
      const part = (name) => page.locator(`flic-player [part=${name}]`);
      await part('play').click();
      assert.equal(await page.evaluate(() => player.paused), false);
      await page.waitForFunction(() => player.currentFrame >= 3, null, { timeout: 20_000 });
      await part('play').click();
      assert.equal(await page.evaluate(() => player.paused), true);
      const at = await page.evaluate(() => player.currentFrame);
      const events = await frameEvents(page);

      await part('step').click();
      let now = await shown(page);
      assert.equal(now.frame, (at % 8) + 1);
      assert.equal(now.hash, steps[now.frame - 1]);
      await part('back').click();
      now = await shown(page);
      assert.equal(now.frame, at);
      assert.equal(now.hash, steps[at - 1]);
      assert.equal(await frameEvents(page), events + 2, 'a frame event a move');

      await part('seek').fill('6');
      now = await shown(page);
      assert.deepEqual([now.frame, now.hash], [6, steps[5]]);
      assert.equal(await page.locator('flic-player [part=label]').textContent(), '6/8');

      await part('speed').selectOption('2');
      assert.equal(await page.evaluate(() => player.playbackRate), 2);
      assert.equal(await page.evaluate(() => player.paused), true, 'a step, a seek and the speed leave play paused');
    });
  });

  test("the desktop player's keys: Space, Right and '.', Left and ',', Home, End, F", async () => {
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc', { attributes: { loop: '' } });
      await page.focus('flic-player');
      const press = async (key) => {
        await page.keyboard.press(key);
        return shown(page);
      };
      const moves = [
        ['ArrowRight', 2],
        ['.', 3],
        ['ArrowLeft', 2],
        [',', 1],
        [',', 8], // back from frame 1: the last frame
        ['.', 1], // on from the last: the ring frame, frame 1 of the next loop
        ['End', 8],
        ['Home', 1],
      ];
      for (const [key, frame] of moves) {
        const now = await press(key);
        assert.deepEqual([key, now.frame, now.hash], [key, frame, steps[frame - 1]]);
      }
      assert.equal((await shown(page)).loop, 2);
      await page.keyboard.press('Space');
      assert.equal(await page.evaluate(() => player.paused), false);
      await page.waitForFunction(() => player.currentFrame === 3, null, { timeout: 20_000 });
      await page.keyboard.press('Space');
      assert.equal(await page.evaluate(() => player.paused), true);

      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement === player, null, { timeout: 20_000 });
      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 20_000 });
    });
  });

  test('a user who prefers reduced motion gets a paused start; play() still plays', async () => {
    for (const reducedMotion of ['reduce', 'no-preference']) {
      await withPage({ reducedMotion }, async (page) => {
        await openPlayer(page, '/fixtures/steps.flc', { attributes: { autoplay: '', loop: '' } });
        assert.equal(await page.evaluate(() => player.paused), reducedMotion === 'reduce', reducedMotion);
        await page.evaluate(() => player.play());
        await page.waitForFunction(() => player.currentFrame >= 3, null, { timeout: 20_000 });
      });
    }
  });

  test('a file dropped on the element plays; one that does not open leaves the one before playing', async () => {
    const bytes = [...readFileSync(join(fixtureDir(), 'steps.fli'))];
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc');
      const dropped = await page.evaluate(async (bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.fli'));
        const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true, composed: true });
        player.canvas.dispatchEvent(over);
        player.canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true, composed: true }));
        return over.defaultPrevented;
      }, bytes);
      assert.equal(dropped, true, 'the element takes the drag');
      await page.waitForFunction(() => player.fileName === 'dropped.fli' && player.currentFrame >= 3, null, { timeout: 20_000 });
      assert.deepEqual(await page.evaluate(() => [player.delay, player.paused]), [29, false]);

      // One that does not open is refused, and the file before plays on.
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['not a picture'], 'notes.txt'));
        player.canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true, composed: true }));
      });
      await page.waitForFunction(() => player.log.some((e) => e.type === 'error'), null, { timeout: 20_000 });
      const after = await page.evaluate(() => ({
        error: player.log.find((e) => e.type === 'error').detail.message,
        state: [player.fileName, player.paused, player.frames],
        frames: player.log.filter((e) => e.type === 'frame').length,
      }));
      assert.equal(after.error, 'notes.txt: not a FLIC file (13 bytes, too short for the 128-byte header)');
      assert.deepEqual(after.state, ['dropped.fli', false, 8]);
      await page.waitForFunction((seen) => player.log.filter((e) => e.type === 'frame').length > seen + 1, after.frames, {
        timeout: 20_000,
      });
    });
  });

  test('a file that does not open is an error in its words; the player keeps nothing of it', async () => {
    const cases = [
      ['/test/harness.html', /^\/test\/harness\.html: not a FLIC file \(magic 0x[0-9A-F]{4} is neither FLI 0xAF11 nor FLC 0xAF12\)$/],
      ['/fixtures/missing.flc', /^\/fixtures\/missing\.flc: cannot be read \(404 Not Found\)$/],
    ];
    for (const [url, words] of cases) {
      await withPage({}, async (page) => {
        await openPlayer(page, url);
        const state = await page.evaluate(() => ({ log: player.log, frames: player.frames, frame: player.currentFrame }));
        assert.deepEqual(state.log.map((e) => e.type), ['error']);
        assert.match(state.log[0].detail.message, words);
        assert.deepEqual([state.frames, state.frame], [0, 0]);
      });
    }
  });

  test('the picture fills the element with its aspect kept, each pixel a sharp square', async () => {
    await withPage({}, async (page) => {
      // 24 x 16 in 144 x 64: four times, centred, 24 pixels of background each side.
      await openPlayer(page, '/fixtures/steps.flc', { style: 'width: 144px; height: 64px; background: rgb(0, 0, 0)' });
      const shot = readPng(await page.locator('flic-player').screenshot());
      const frame = await page.evaluate(() => Array.from(player.canvas.getContext('2d').getImageData(0, 0, 24, 16).data));
      assert.deepEqual([shot.width, shot.height], [144, 64]);
      const at = (x, y) => Array.from(shot.rgba.subarray(4 * (y * 144 + x), 4 * (y * 144 + x) + 3));
      const wrong = [];
      for (let y = 0; y < 64; ++y) {
        for (let x = 0; x < 144; ++x) {
          const inside = x >= 24 && x < 120;
          const source = inside ? frame.slice(4 * (Math.floor(y / 4) * 24 + Math.floor((x - 24) / 4)), 4 * (Math.floor(y / 4) * 24 + Math.floor((x - 24) / 4)) + 3) : [0, 0, 0];
          if (at(x, y).join() !== source.join()) wrong.push(`${x},${y}`);
        }
      }
      assert.deepEqual(wrong.slice(0, 10), [], `${wrong.length} pixels differ`);
      assert.equal(sha256(Buffer.from(frame.flatMap((v, i) => (i % 4 === 3 ? [255] : [v])))), steps[0]);
    });
  });

  test('an element without a size takes the picture\'s', async () => {
    await withPage({}, async (page) => {
      await openPlayer(page, '/fixtures/steps.flc');
      const box = await page.evaluate(() => {
        const r = player.getBoundingClientRect();
        return [r.width, r.height];
      });
      assert.deepEqual(box, [24, 16]);
    });
  });
});
