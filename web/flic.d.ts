// Types of flic.js: the FLIC format library's WebAssembly module.

export interface FlicModule {}

/** Loads the WebAssembly module (once; later calls give the same one). */
export function loadFlicModule(): Promise<FlicModule>;

/** A file that does not open, in the words of `zoetra info`. */
export class FlicError extends Error {}

/** What decoding met (the library's FlicIssue). */
export const FlicIssue: Readonly<{ None: 0; NotRendered: 1; UnknownInFirstFrame: 2; Damaged: 3 }>;

/** Lines `first` to `last` of the picture; none when first > last. */
export interface LineRange {
  first: number;
  last: number;
}

/** What one frame record did, as decoded. */
export interface FrameInfo {
  /** Frame records decoded since the start (1: frame 1, frames + 1: the ring frame). */
  position: number;
  /** Where its record lies in the file. */
  offset: number;
  /** The lines it changed. */
  lines: LineRange;
  paletteChanged: boolean;
  /** The walk goes back to the second frame after it. */
  wraps: boolean;
  /** It ended the file: the ring frame of a whole file. */
  ring: boolean;
  /** The last issue it met (FlicIssue). */
  issue: 0 | 1 | 2 | 3;
}

export class FlicFile {
  /** Opens a file's bytes; throws FlicError when they are no FLIC file or too large to show. */
  static open(bytes: ArrayBuffer | ArrayBufferView): Promise<FlicFile>;
  constructor(module: FlicModule, bytes: ArrayBuffer | ArrayBufferView);

  readonly width: number;
  readonly height: number;
  /** The header's frame count (a loop). */
  readonly frames: number;
  /** The frames the file really holds: fewer than `frames` when fewer records follow frame 1. */
  readonly framesHeld: number;
  /** The frame delay play uses, in ms (FLI headers count 1/70 s). */
  readonly delay: number;
  readonly magic: number;
  readonly layout: 'FLI' | 'FLC' | 'FLH' | 'unknown';
  /** A hi-colour file: its pictures are true colours (`rgbPixels()`), with no colour indexes or colours. */
  readonly trueColour: boolean;
  /** Bits a pixel: 15, 16 or 24 for a hi-colour file, else 8. */
  readonly depth: 8 | 15 | 16 | 24;
  /** The lines `zoetra info` prints about the file. */
  readonly report: readonly string[];
  /** Its damage in words ("damage: " lines of the report, without that word); empty for a sound file. */
  readonly damage: readonly string[];
  /** Frame records decoded since the start. */
  readonly position: number;

  /** Decodes the next frame record into the picture and colours. */
  decodeFrame(): FrameInfo;
  /** Back to before frame 1: the picture all 0, the starting colours. */
  rewind(): void;
  /** Goes to a position: on from here when it lies ahead, else from the start; null when already there. */
  seek(position: number): FrameInfo | null;
  /** The colour indexes (width bytes a line, top line first): a view valid until the next call; throws FlicError for a hi-colour file. */
  indexes(): Uint8Array;
  /** The 768 bytes R, G, B of the 256 colours: a view valid until the next call; throws FlicError for a hi-colour file. */
  palette(): Uint8Array;
  /** A hi-colour file's pixels, 0x00RRGGBB (width a line, top line first): a view valid until the next call; throws FlicError for an 8-bit file. */
  rgbPixels(): Uint32Array;
  /** Writes lines of the picture (all by default) as RGBA, alpha 255, into an ImageData's data. */
  toRGBA(rgba: Uint8ClampedArray | Uint8Array, lines?: LineRange): void;
  /** Gives the file's bytes and picture back to the module. */
  close(): void;
}
