// <flic-player src="intro.flc" autoplay loop controls>: a FLIC animation in
// a page, through the format library's WebAssembly module (flic.js): 8-bit
// files and hi-colour ones (depths 15, 16 and 24) alike.
//
// The picture fills the element with its aspect kept, pixels left sharp.
// Frames keep the file's own delay: each frame has a due time, the due times
// advance by the delay (over the speed), and a frame is shown at the first
// animation frame at or after its due time, so the mean period is the
// file's whatever the display's rate. Types in flic-player.d.ts.
//
// Events: load, frame (detail {frame, loop}), ended, error (a file that does
// not open: detail {message, file}) and damage (a file that plays as far as
// it goes: detail {message, file}, its first damage in the words of
// `zoetra info`).
import { FlicError, FlicFile } from './flic.js';

const STYLE = `
:host { display: inline-flex; flex-direction: column; position: relative; background: #000;
        color: #eee; font: 12px system-ui, sans-serif; outline-offset: -2px; }
:host([hidden]) { display: none; }
.stage { flex: 1 1 auto; min-height: 0; min-width: 0; display: flex; }
canvas { flex: 1 1 auto; min-width: 0; min-height: 0; width: 100%; height: 100%;
         object-fit: contain; image-rendering: pixelated; display: block; }
.bar { display: none; flex: none; align-items: center; gap: 6px; padding: 4px 6px; background: #222; }
:host([controls]) .bar { display: flex; }
.bar button { font: inherit; min-width: 2.4em; }
.bar input[type=range] { flex: 1 1 auto; min-width: 40px; }
.label { font-variant-numeric: tabular-nums; white-space: nowrap; }
`;

const SPEEDS = [0.25, 0.5, 1, 2, 4];
// A frame of play takes at most this long catching up on due frames; time
// lost beyond it (a busy page, a hidden tab) is not made up.
const CATCH_UP_MS = 250;
// A seek decodes for at most this long before it lets the page run.
const SEEK_SLICE_MS = 12;

function wordsOf(error) {
  return error instanceof Error ? error.message : String(error);
}

export class FlicPlayer extends HTMLElement {
  static observedAttributes = ['src'];

  #root;
  #canvas;
  #context = null;
  #image = null;
  #file = null;
  #name = '';
  #frame = 0; // the frame on show, 1 to frames; 0 with no file
  #loop = 1;
  #playing = false;
  #due = 0; // when the next frame is due (performance.now() ms)
  #tick = 0; // the pending animation frame
  #speed = 1;
  #opening = 0; // counts opens, so that a late fetch is dropped
  #seeking = null; // the pending seek's state
  // A seek left half-way: the module's picture is not the frame on show, so
  // the next move starts from frame 1.
  #stale = false;
  #ui = {};

  constructor() {
    super();
    this.#root = this.attachShadow({ mode: 'open' });
    this.#root.innerHTML = `<style>${STYLE}</style>
      <div class="stage" part="stage"><canvas part="canvas" width="0" height="0"></canvas></div>
      <div class="bar" part="controls">
        <button type="button" part="play" title="Play (Space)" aria-label="Play">&#9654;</button>
        <button type="button" part="back" title="Frame back (Left)" aria-label="Frame back">&#9664;&#9646;</button>
        <button type="button" part="step" title="Frame forward (Right)" aria-label="Frame forward">&#9646;&#9654;</button>
        <input type="range" part="seek" min="1" max="1" value="1" aria-label="Frame">
        <span class="label" part="label">0/0</span>
        <select part="speed" aria-label="Speed" title="Speed">
          ${SPEEDS.map((s) => `<option value="${s}"${s === 1 ? ' selected' : ''}>${s}&times;</option>`).join('')}
        </select>
      </div>`;
    this.#canvas = this.#root.querySelector('canvas');
    for (const part of ['play', 'back', 'step', 'seek', 'label', 'speed']) {
      this.#ui[part] = this.#root.querySelector(`[part=${part}]`);
    }
    this.#ui.play.addEventListener('click', () => (this.#playing ? this.pause() : this.play()));
    this.#ui.back.addEventListener('click', () => this.step(-1));
    this.#ui.step.addEventListener('click', () => this.step(1));
    this.#ui.seek.addEventListener('input', () => {
      this.#stop();
      this.currentFrame = Number(this.#ui.seek.value);
    });
    this.#ui.speed.addEventListener('change', () => (this.playbackRate = Number(this.#ui.speed.value)));
    this.#canvas.addEventListener('click', () => (this.#playing ? this.pause() : this.play()));
    this.addEventListener('keydown', (event) => this.#key(event));
    this.addEventListener('dragover', (event) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    });
    this.addEventListener('drop', (event) => this.#drop(event));
  }

  connectedCallback() {
    if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
  }

  disconnectedCallback() {
    this.#stop();
  }

  attributeChangedCallback(name, before, after) {
    if (name === 'src' && after !== null && after !== before) this.#fetch(after);
  }

  // The <canvas> the frames are drawn on.
  get canvas() {
    return this.#canvas;
  }

  get src() {
    return this.getAttribute('src') ?? '';
  }
  set src(value) {
    this.setAttribute('src', value);
  }

  get loop() {
    return this.hasAttribute('loop');
  }
  set loop(value) {
    this.toggleAttribute('loop', Boolean(value));
  }

  get autoplay() {
    return this.hasAttribute('autoplay');
  }
  set autoplay(value) {
    this.toggleAttribute('autoplay', Boolean(value));
  }

  get controls() {
    return this.hasAttribute('controls');
  }
  set controls(value) {
    this.toggleAttribute('controls', Boolean(value));
  }

  // The frames of a loop (0 with no file).
  get frames() {
    return this.#file ? Math.max(1, this.#file.frames) : 0;
  }
  // The frame on show, 1 to frames; setting it goes there (and pauses
  // nothing: play goes on from the new frame).
  get currentFrame() {
    return this.#frame;
  }
  set currentFrame(value) {
    if (!this.#file) return;
    const frame = Math.min(Math.max(1, Math.floor(Number(value)) || 1), this.frames);
    this.#seek(frame);
  }
  get currentLoop() {
    return this.#loop;
  }
  get paused() {
    return !this.#playing;
  }
  // The frame delay play uses, in ms, as the file gives it (FLI: 1/70 s).
  get delay() {
    return this.#file ? this.#file.delay : 0;
  }
  get playbackRate() {
    return this.#speed;
  }
  set playbackRate(value) {
    const speed = Number(value);
    if (!(speed > 0) || !Number.isFinite(speed)) throw new RangeError(`speed ${value} is not above 0`);
    this.#speed = speed;
    if (this.#playing) this.#due = performance.now() + this.#period();
    const option = [...this.#ui.speed.options].find((o) => Number(o.value) === speed);
    if (option) this.#ui.speed.value = option.value;
  }
  // The name of the file on show: its src, or a dropped file's name.
  get fileName() {
    return this.#file ? this.#name : '';
  }
  // The lines of `zoetra info` about the file (empty with no file).
  get report() {
    return this.#file ? [...this.#file.report] : [];
  }

  // Opens a file's bytes (what src opens); resolves when frame 1 shows,
  // rejects with the words of `error` when it does not open.
  open(bytes, name = 'file') {
    return this.#open(bytes, name, false);
  }

  // keep: a file that does not open leaves the one on show as it was (a
  // drop, as in the desktop player).
  async #open(bytes, name, keep) {
    const opening = ++this.#opening;
    let file;
    try {
      file = await FlicFile.open(bytes);
    } catch (error) {
      if (opening === this.#opening) this.#fail(name, wordsOf(error), keep);
      throw error;
    }
    if (opening !== this.#opening) {
      file.close();
      return;
    }
    this.#show(file, name);
  }

  play() {
    if (!this.#file || this.#playing) return;
    // At the end of a loop that does not go on, play starts again.
    if (!this.loop && this.#frame === this.frames && this.frames > 1) this.#seek(1);
    this.#playing = true;
    this.#due = performance.now() + this.#period();
    this.#schedule();
    this.#updateControls();
  }

  pause() {
    this.#stop();
    this.#updateControls();
  }

  // Moves count frames on (back when negative) and stops play there.
  step(count = 1) {
    if (!this.#file) return;
    this.pause();
    const frames = this.frames;
    if (count === 1 && !this.#seeking) {
      this.#next();
      return;
    }
    const target = ((((this.#frame - 1 + count) % frames) + frames) % frames) + 1;
    this.#seek(target);
  }

  // --- the file ---

  async #fetch(url) {
    const opening = ++this.#opening;
    let bytes;
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
      bytes = await response.arrayBuffer();
    } catch (error) {
      if (opening === this.#opening) this.#fail(url, `cannot be read (${wordsOf(error)})`);
      return;
    }
    if (opening !== this.#opening) return;
    this.open(bytes, url).catch(() => {}); // open reports through `error`
  }

  #close() {
    this.#stop();
    this.#cancelSeek();
    this.#stale = false;
    this.#file?.close();
    this.#file = null;
    this.#frame = 0;
    this.#loop = 1;
  }

  #fail(name, words, keep = false) {
    if (!keep) this.#close();
    this.#updateControls();
    const message = `${name}: ${words}`;
    this.dispatchEvent(new CustomEvent('error', { detail: { message, file: name } }));
  }

  #show(file, name) {
    this.#close();
    this.#file = file;
    this.#name = name;
    this.#canvas.width = file.width;
    this.#canvas.height = file.height;
    this.#context = this.#canvas.getContext('2d', { alpha: false });
    try {
      this.#image = new ImageData(file.width, file.height);
    } catch (error) {
      this.#fail(name, `no memory for a ${file.width} x ${file.height} picture (${wordsOf(error)})`);
      return;
    }
    this.#ui.seek.max = String(this.frames);
    file.decodeFrame();
    this.#frame = 1;
    this.#loop = 1;
    this.#paint(null);
    this.dispatchEvent(new Event('load'));
    if (file.damage.length > 0) {
      const message = `${name}: ${file.damage[0]}`;
      this.dispatchEvent(new CustomEvent('damage', { detail: { message, file: name } }));
    }
    if (this.#file !== file) return; // a listener opened another or failed it
    this.#shown();
    const reduced = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (this.autoplay && !reduced) this.play();
    else this.#updateControls();
  }

  // --- frames ---

  #period() {
    return this.#file ? this.#file.delay / this.#speed : 0;
  }

  // Draws what changed (info: the frame's report; null: the whole picture).
  // A hi-colour frame's colours never change, so it is its lines alone.
  #paint(info) {
    const whole = !info || info.paletteChanged;
    const lines = whole ? { first: 0, last: this.#file.height - 1 } : info.lines;
    if (lines.first > lines.last) return;
    this.#file.toRGBA(this.#image.data, lines);
    this.#context.putImageData(this.#image, 0, 0, 0, lines.first, this.#file.width, lines.last - lines.first + 1);
  }

  // The frame after the one on show: after the last, the ring frame, which
  // shows frame 1 of the next loop.
  #next() {
    if (this.#stale) return this.#seek((this.#frame % this.frames) + 1, this.#frame === this.frames);
    const info = this.#file.decodeFrame();
    if (this.#frame >= this.frames) {
      this.#frame = 1;
      ++this.#loop;
    } else {
      ++this.#frame;
    }
    this.#paint(info);
    this.#shown();
  }

  #shown() {
    this.#updateControls();
    this.dispatchEvent(new CustomEvent('frame', { detail: { frame: this.#frame, loop: this.#loop } }));
  }

  // Goes to frame `frame` of this loop: on from here, or from the start. A
  // long way goes in slices, so no file can hold the page; the frame shows
  // when it is reached.
  // nextLoop: the frame is the next loop's.
  #seek(frame, nextLoop = false) {
    this.#cancelSeek();
    const file = this.#file;
    if (frame === this.#frame && !this.#stale && !nextLoop) return;
    // Positions count records from the start; frame n of any loop shows
    // what frame n of the first shows.
    const ahead = frame > this.#frame && !this.#stale;
    const target = ahead ? file.position + (frame - this.#frame) : frame;
    if (!ahead) file.rewind();
    this.#stale = false;
    const seeking = { file, target };
    this.#seeking = seeking;
    const run = () => {
      if (this.#seeking !== seeking || this.#file !== file) return;
      const start = performance.now();
      while (file.position < target && performance.now() - start < SEEK_SLICE_MS) {
        file.seek(Math.min(target, file.position + 64));
      }
      if (file.position < target) {
        seeking.timer = setTimeout(run, 0);
        return;
      }
      this.#seeking = null;
      this.#frame = frame;
      if (nextLoop) ++this.#loop;
      this.#paint(null);
      if (this.#playing) this.#due = performance.now() + this.#period();
      this.#shown();
    };
    run();
  }

  #cancelSeek() {
    if (!this.#seeking) return;
    clearTimeout(this.#seeking.timer);
    this.#seeking = null;
    this.#stale = true;
  }

  // --- play ---

  #schedule() {
    if (!this.#tick) this.#tick = requestAnimationFrame((now) => this.#onTick(now));
  }

  #stop() {
    this.#playing = false;
    if (this.#tick) cancelAnimationFrame(this.#tick);
    this.#tick = 0;
  }

  #onTick(now) {
    this.#tick = 0;
    if (!this.#playing || !this.#file) return;
    if (this.#seeking) return this.#schedule(); // play goes on once the seek has landed
    const period = this.#period();
    const file = this.#file;
    const start = performance.now();
    // Every frame due by now, each shown (and told) in turn; a delay of 0
    // shows one frame an animation frame.
    while (this.#playing && this.#file === file && !this.#seeking && now >= this.#due) {
      if (!this.loop && this.#frame >= this.frames) {
        this.#stop();
        this.#updateControls();
        this.dispatchEvent(new Event('ended'));
        return;
      }
      this.#next();
      this.#due = period > 0 ? this.#due + period : now + 1;
      if (performance.now() - start > CATCH_UP_MS / 4 || now - this.#due > CATCH_UP_MS) {
        this.#due = Math.max(this.#due, now + period); // lost time is not made up
        break;
      }
    }
    if (this.#playing && this.#file === file) this.#schedule();
  }

  // --- keys, drops and the controls ---

  #key(event) {
    if (event.altKey || event.ctrlKey || event.metaKey || !this.#file) return;
    // The seek bar and the speed list take their own keys.
    const target = event.composedPath()[0]?.tagName;
    if (target === 'INPUT' || target === 'SELECT') return;
    switch (event.key) {
      case ' ':
        this.#playing ? this.pause() : this.play();
        break;
      case 'ArrowRight':
      case '.':
        this.step(1);
        break;
      case 'ArrowLeft':
      case ',':
        this.step(-1);
        break;
      case 'Home':
        this.pause();
        this.currentFrame = 1;
        break;
      case 'End':
        this.pause();
        this.currentFrame = this.frames;
        break;
      case 'f':
      case 'F':
        this.#fullscreen();
        break;
      default:
        return;
    }
    event.preventDefault();
  }

  #fullscreen() {
    const leaving = document.fullscreenElement === this;
    const request = leaving ? document.exitFullscreen() : this.requestFullscreen?.();
    request?.catch?.(() => {}); // refused (no user gesture, no support): nothing changes
  }

  async #drop(event) {
    const file = event.dataTransfer?.files?.[0];
    if (!file) return;
    event.preventDefault();
    try {
      await this.#open(await file.arrayBuffer(), file.name, true);
    } catch {
      return; // told through `error`; the file before plays on
    }
    this.play();
  }

  #updateControls() {
    const { play, seek, label } = this.#ui;
    play.innerHTML = this.#playing ? '&#10074;&#10074;' : '&#9654;';
    play.setAttribute('aria-label', this.#playing ? 'Pause' : 'Play');
    play.title = this.#playing ? 'Pause (Space)' : 'Play (Space)';
    seek.value = String(Math.max(1, this.#frame));
    label.textContent = `${this.#frame}/${this.frames}`;
  }
}

if (!customElements.get('flic-player')) customElements.define('flic-player', FlicPlayer);

export { FlicError };
