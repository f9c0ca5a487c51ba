// The FLIC format library in the browser: a file's header, its frames one
// after another as colour indexes and colours (or, for a hi-colour file,
// 0x00RRGGBB pixels) or as RGBA, a seek, and the report of `zoetra info`.
// Types in flic.d.ts.
//
//   const flic = await FlicFile.open(bytes);   // throws FlicError in info's words
//   const image = new ImageData(flic.width, flic.height);
//   flic.decodeFrame();                        // frame 1
//   flic.toRGBA(image.data);                   // the whole picture
//   context.putImageData(image, 0, 0);
//
// The module holds the file's bytes and one picture per open file (a byte
// a pixel, or four for a hi-colour file); close() gives them back.
import createModule from './zoetra-flic-wasm.js';

let loading = null;

// The WebAssembly module, loaded once.
export function loadFlicModule() {
  loading ??= createModule();
  return loading;
}

export class FlicError extends Error {
  constructor(message) {
    super(message);
    this.name = 'FlicError';
  }
}

export const FlicIssue = Object.freeze({ None: 0, NotRendered: 1, UnknownInFirstFrame: 2, Damaged: 3 });

const FLI_MAGIC = 0xaf11;
const FLC_MAGIC = 0xaf12;
const FLH_MAGIC = 0xaf44;
const LAYOUTS = { [FLI_MAGIC]: 'FLI', [FLC_MAGIC]: 'FLC', [FLH_MAGIC]: 'FLH' };
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function cString(module, pointer) {
  const heap = module.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return new TextDecoder().decode(heap.subarray(pointer, end));
}

function bytesOf(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return new Uint8Array(bytes);
}

export class FlicFile {
  #module;
  #handle;
  #position = 0;
  #colours = new Uint32Array(256);
  #words = null; // zf_frame's words, seen through the module's memory

  // Opens bytes (an ArrayBuffer or a view); the module keeps its own copy.
  static async open(bytes) {
    return new FlicFile(await loadFlicModule(), bytes);
  }

  constructor(module, bytes) {
    const source = bytesOf(bytes);
    if (source.length > 0x7fffffff) throw new FlicError(`a file of ${source.length} bytes is too large`);
    const pointer = module._malloc(Math.max(source.length, 1));
    if (!pointer) throw new FlicError(`no memory for a file of ${source.length} bytes`);
    module.HEAPU8.set(source, pointer);
    const handle = module._zf_open(pointer, source.length); // takes the bytes
    if (!handle) throw new FlicError(`no memory for a file of ${source.length} bytes`);
    const error = cString(module, module._zf_error(handle));
    if (error) {
      module._zf_close(handle);
      throw new FlicError(error);
    }
    this.#module = module;
    this.#handle = handle;
    const m = module;
    this.width = m._zf_width(handle);
    this.height = m._zf_height(handle);
    this.frames = m._zf_frames(handle);
    this.framesHeld = m._zf_frames_held(handle);
    this.delay = m._zf_delay(handle);
    this.magic = m._zf_magic(handle);
    this.layout = LAYOUTS[this.magic] ?? 'unknown';
    // A hi-colour file's pictures are true colours (rgbPixels()), not
    // colour indexes; depth is then its bits a pixel, else 8.
    this.trueColour = m._zf_true_colour(handle) !== 0;
    this.depth = this.trueColour ? m._zf_depth(handle) : 8;
    this.report = cString(m, m._zf_report(handle)).split('\n').slice(0, -1);
    this.damage = this.report.filter((line) => line.startsWith('damage: ')).map((line) => line.slice(8));
  }

  // The frame records decoded since the start: 0 before frame 1, 1 for frame
  // 1, frames + 1 for the ring frame (which shows frame 1 again), and on.
  get position() {
    return this.#position;
  }

  #live() {
    if (!this.#handle) throw new FlicError('the file is closed');
    return this.#handle;
  }

  // What the frame decoded last did. The view is made again only when the
  // module's memory has grown (which gives it a new buffer).
  #frameInfo() {
    const buffer = this.#module.HEAPU8.buffer;
    if (this.#words?.buffer !== buffer) this.#words = new Int32Array(buffer, this.#module._zf_frame(this.#handle), 8);
    const words = this.#words;
    return {
      position: this.#position,
      offset: words[0],
      lines: { first: words[1], last: words[2] },
      paletteChanged: words[3] !== 0,
      wraps: words[4] !== 0,
      ring: words[5] !== 0,
      issue: words[6],
    };
  }

  // Decodes the next frame record into the picture and colours.
  decodeFrame() {
    this.#module._zf_decode(this.#live());
    ++this.#position;
    return this.#frameInfo();
  }

  // Back to before frame 1: the picture all 0, the starting colours.
  rewind() {
    this.#module._zf_rewind(this.#live());
    this.#position = 0;
  }

  // Goes to a position (frame n of the first loop is position n): on from
  // here when it lies ahead, else from the start. Its cost is the frames
  // decoded; the info tells of the last of them only.
  seek(position) {
    const handle = this.#live();
    const target = Math.max(0, Math.floor(position));
    if (target < this.#position) this.rewind();
    if (target === this.#position) return null;
    this.#module._zf_decode_frames(handle, target - this.#position);
    this.#position = target;
    return this.#frameInfo();
  }

  // The picture's colour indexes, width bytes a line, the top line first; a
  // view into the module's memory, good until the next call on the module.
  // A hi-colour file has none (rgbPixels()).
  indexes() {
    const handle = this.#live();
    if (this.trueColour) throw new FlicError(`a ${this.depth}-bit file has no colour indexes (rgbPixels())`);
    return new Uint8Array(this.#module.HEAPU8.buffer, this.#module._zf_pixels(handle), this.width * this.height);
  }

  // The 256 colours, 768 bytes R, G, B; a view as above. A hi-colour file
  // has none.
  palette() {
    const handle = this.#live();
    if (this.trueColour) throw new FlicError(`a ${this.depth}-bit file has no colour table (rgbPixels())`);
    return new Uint8Array(this.#module.HEAPU8.buffer, this.#module._zf_palette(handle), 768);
  }

  // A hi-colour file's picture: width pixels a line, the top line first,
  // each 0x00RRGGBB; a view as above. An 8-bit file has indexes() instead.
  rgbPixels() {
    const handle = this.#live();
    if (!this.trueColour) throw new FlicError('an 8-bit file has colour indexes (indexes()), not RGB pixels');
    return new Uint32Array(this.#module.HEAPU8.buffer, this.#module._zf_rgb_pixels(handle), this.width * this.height);
  }

  // Writes the picture as RGBA (alpha 255) into rgba, width x height x 4
  // bytes (an ImageData's data): lines first to last, or all of it.
  toRGBA(rgba, lines = { first: 0, last: this.height - 1 }) {
    const first = Math.max(0, lines.first);
    const last = Math.min(this.height - 1, lines.last);
    if (rgba.length < this.width * this.height * 4) throw new RangeError('the RGBA buffer is smaller than the picture');
    if (first > last) return;
    if (this.trueColour) return this.#rgbToRGBA(rgba, first, last);
    const indexes = this.indexes();
    const colours = this.#colourTable();
    const from = first * this.width;
    const to = (last + 1) * this.width;
    if (LITTLE_ENDIAN && rgba.byteOffset % 4 === 0) {
      const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, this.width * this.height);
      for (let i = from; i < to; ++i) pixels[i] = colours[indexes[i]];
      return;
    }
    const palette = this.palette();
    for (let i = from; i < to; ++i) {
      const c = indexes[i] * 3;
      rgba[4 * i] = palette[c];
      rgba[4 * i + 1] = palette[c + 1];
      rgba[4 * i + 2] = palette[c + 2];
      rgba[4 * i + 3] = 255;
    }
  }

  // 0x00RRGGBB pixels to bytes R, G, B, 255.
  #rgbToRGBA(rgba, first, last) {
    const pixels = this.rgbPixels();
    const from = first * this.width;
    const to = (last + 1) * this.width;
    if (LITTLE_ENDIAN && rgba.byteOffset % 4 === 0) {
      const words = new Uint32Array(rgba.buffer, rgba.byteOffset, this.width * this.height);
      for (let i = from; i < to; ++i) {
        const p = pixels[i];
        words[i] = ((p >>> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16) | 0xff000000;
      }
      return;
    }
    for (let i = from; i < to; ++i) {
      const p = pixels[i];
      rgba[4 * i] = (p >>> 16) & 0xff;
      rgba[4 * i + 1] = (p >>> 8) & 0xff;
      rgba[4 * i + 2] = p & 0xff;
      rgba[4 * i + 3] = 255;
    }
  }

  // The colours as little-endian RGBA words (256 of them: cheaper made
  // each time than kept in step).
  #colourTable() {
    const palette = this.palette();
    for (let i = 0; i < 256; ++i) {
      this.#colours[i] = (palette[3 * i] | (palette[3 * i + 1] << 8) | (palette[3 * i + 2] << 16) | 0xff000000) >>> 0;
    }
    return this.#colours;
  }

  // Gives the file's bytes and picture back to the module.
  close() {
    if (!this.#handle) return;
    this.#module._zf_close(this.#handle);
    this.#handle = 0;
  }
}
