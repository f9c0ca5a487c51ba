// Types of flic-player.js: the <flic-player> element.
export { FlicError } from './flic.js';

export interface FlicFrameDetail {
  /** The frame on show, 1 to frames. */
  frame: number;
  /** The loop, from 1; the ring frame begins the next. */
  loop: number;
}

export interface FlicMessageDetail {
  /** The file's name and the words: "x.flc: not a FLIC file (...)". */
  message: string;
  file: string;
}

export interface FlicPlayerEventMap extends Omit<HTMLElementEventMap, 'error' | 'load'> {
  load: Event;
  frame: CustomEvent<FlicFrameDetail>;
  ended: Event;
  /** A file that does not open (or cannot be fetched). */
  error: CustomEvent<FlicMessageDetail>;
  /** A file that opens and plays as far as it goes: its first damage. */
  damage: CustomEvent<FlicMessageDetail>;
}

export class FlicPlayer extends HTMLElement {
  /** The canvas the frames are drawn on (in the open shadow root). */
  readonly canvas: HTMLCanvasElement;
  src: string;
  loop: boolean;
  autoplay: boolean;
  controls: boolean;
  /** The frames of a loop; 0 with no file. */
  readonly frames: number;
  /** The frame on show (1 to frames); setting it goes there. */
  currentFrame: number;
  readonly currentLoop: number;
  readonly paused: boolean;
  /** The file's frame delay in ms. */
  readonly delay: number;
  /** The speed: 1 is the file's own. */
  playbackRate: number;
  /** The name of the file on show: its src, or a dropped file's name. */
  readonly fileName: string;
  /** The lines of `zoetra info` about the file. */
  readonly report: string[];

  /** Opens a file's bytes; rejects (after an `error` event) when it does not open. */
  open(bytes: ArrayBuffer | ArrayBufferView, name?: string): Promise<void>;
  play(): void;
  pause(): void;
  /** Moves frames on (back when negative) and pauses there. */
  step(count?: number): void;

  addEventListener<K extends keyof FlicPlayerEventMap>(
    type: K,
    listener: (this: FlicPlayer, event: FlicPlayerEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions,
  ): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject, options?: boolean | AddEventListenerOptions): void;
}

declare global {
  interface HTMLElementTagNameMap {
    'flic-player': FlicPlayer;
  }
}
