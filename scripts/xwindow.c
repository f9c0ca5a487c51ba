/* xwindow: what scripts/test-install and bench/window_play_cost ask of the
 * X server about a program's window, which it finds by the program's
 * process id (_NET_WM_PID).
 *
 *   xwindow shows PID PICTURE.ppm [SECONDS]
 *       waits until the process has a window that shows exactly the
 *       picture (a P6 PPM of the window's size); exit 0 when it does, 1
 *       with the last difference when SECONDS (default 30) pass first.
 *   xwindow close PID
 *       asks the process's windows to close, as the close button does
 *       (WM_DELETE_WINDOW).
 *   xwindow hash WIDTH HEIGHT < FRAMES
 *       reads pictures of WIDTH x HEIGHT as R, G, B bytes, one after the
 *       other, from standard input (ffmpeg -f rawvideo -pix_fmt rgb24) and
 *       prints the digest of each, one a line: what `watch` compares with.
 *   xwindow watch PID DIGESTS [SECONDS]
 *       reads the process's window from the server again and again until
 *       the process has no window on show or SECONDS (default 120) pass,
 *       and checks every picture read against the pictures of DIGESTS (a
 *       file `hash` wrote). Pictures read before the first one that
 *       matches (the window coming up) are counted apart. Exit 0 when every
 *       picture from the first match on is one of them, 1 when one is not
 *       (naming it), 2 when none ever matched. The digest is 64-bit FNV-1a
 *       of the R, G, B bytes: two different pictures that digest the same
 *       are a chance of about 2^-64 a comparison.
 *
 * Build: cc -O1 -o xwindow scripts/xwindow.c -lX11
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* main installs this in place of Xlib's default error handler, which would end the program. A
   request on a vanished window then comes back as a failed call, which WindowPid, FindWindows and
   Compare each test for. */
static int IgnoreError(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0; /* a window that went away between the query and the request */
}

/* Gives -1 unless the property is exactly one 32-bit value. */
static long WindowPid(Display* d, Window w) {
  /* The atom is looked up once and kept, since FindWindows calls this for each window in the tree
     and a lookup can cost a round trip to the server. */
  static Atom pidAtom = None;
  if (pidAtom == None) pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  /* A window without the property still gives Success, with no items, so count and format must be
     tested too. Xlib hands back format 32 items as longs, even where a long has 64 bits, hence the
     cast to unsigned long. */
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

/* The windows of the process, under w (depth-first), at most max. */
static int FindWindows(Display* d, Window w, long pid, Window* found, int max, int n) {
  /* n is the running total, handed down through the recursion and back up, so a parent is stored
     before its children. Once n reaches max the walk goes on but stores nothing more. */
  if (n < max && WindowPid(d, w) == pid) found[n++] = w;
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return n;
  for (unsigned int i = 0; i < count; ++i) n = FindWindows(d, children[i], pid, found, max, n);
  if (children) XFree(children);
  return n;
}

/* Scales one colour field of a pixel to 0..255, rounding down. With mask 0xF800 the shift is 11
   and max is 31, so a field of 31 gives 255 and a field of 16 gives 16 * 255 / 31 = 131. */
static unsigned Channel(unsigned long pixel, unsigned long mask) {
  /* A zero mask has no set bit to stop the loop below, and would make max a zero divisor. */
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return (unsigned)(((pixel & mask) >> shift) * 255 / max);
}

typedef struct {
  int width, height;
  unsigned char* rgb;
} Picture;

/* On success p->rgb is allocated here and belongs to the caller. */
static int ReadPpm(const char* path, Picture* p) {
  FILE* in = fopen(path, "rb");
  int maxval = 0;
  if (!in) return 0;
  /* The fgetc takes the single whitespace byte that ends the header; left in place, it would shift
     every sample by one byte. The size limits keep the byte count at or below 16384 * 16384 * 3 =
     805306368. */
  if (fscanf(in, "P6 %d %d %d", &p->width, &p->height, &maxval) != 3 || maxval != 255 ||
      p->width <= 0 || p->height <= 0 || p->width > 16384 || p->height > 16384 ||
      fgetc(in) == EOF) {
    fclose(in);
    return 0;
  }
  const size_t size = (size_t)p->width * p->height * 3;
  p->rgb = malloc(size);
  const int ok = p->rgb && fread(p->rgb, 1, size, in) == size;
  fclose(in);
  return ok;
}

/* How the window differs from the picture, in *why; 1 when it does not. */
static int Compare(Display* d, Window w, const Picture* p, char* why, size_t whySize) {
  XWindowAttributes a;
  /* The server refuses XGetImage on a window that is not viewable, so this is tested first. */
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) {
    snprintf(why, whySize, "window 0x%lx is not on show", (unsigned long)w);
    return 0;
  }
  /* Equal sizes also keep the loops below inside both the image and p->rgb. */
  if (a.width != p->width || a.height != p->height) {
    snprintf(why, whySize, "window 0x%lx is %dx%d, the picture %dx%d", (unsigned long)w, a.width,
             a.height, p->width, p->height);
    return 0;
  }
  XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  /* The window can still go away after its attributes were read. */
  if (!image) {
    snprintf(why, whySize, "window 0x%lx cannot be read", (unsigned long)w);
    return 0;
  }
  long differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const unsigned char* want = p->rgb + ((size_t)y * p->width + x) * 3;
      if (Channel(pixel, image->red_mask) != want[0] ||
          Channel(pixel, image->green_mask) != want[1] ||
          Channel(pixel, image->blue_mask) != want[2]) {
        /* The old count is tested, so only the first difference in row order sets the position,
           while later ones are still counted. */
        if (differ++ == 0) firstX = x, firstY = y;
      }
    }
  XDestroyImage(image);
  if (differ) {
    snprintf(why, whySize, "window 0x%lx: %ld of %ld pixels differ, the first at %ld,%ld",
             (unsigned long)w, differ, (long)p->width * p->height, firstX, firstY);
    return 0;
  }
  snprintf(why, whySize, "window 0x%lx shows the picture", (unsigned long)w);
  return 1;
}

/* The monotonic clock keeps the deadline right when the system time is changed. */
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int Shows(Display* d, long pid, const char* path, double seconds) {
  Picture p = {0, 0, NULL};
  if (!ReadPpm(path, &p)) {
    fprintf(stderr, "xwindow: %s is no P6 PPM that can be read\n", path);
    return 2;
  }
  /* Stands until Compare first writes to it; after that it holds the result of the latest
     comparison. */
  char why[256] = "no window of the process";
  const double deadline = Now() + seconds;
  for (;;) {
    Window found[16];
    /* Searched afresh on each pass, as the program may still be creating or replacing its windows. */
    const int n = FindWindows(d, DefaultRootWindow(d), pid, found, 16, 0);
    for (int i = 0; i < n; ++i)
      if (Compare(d, found[i], &p, why, sizeof why)) {
        printf("xwindow: %s\n", why);
        free(p.rgb);
        return 0;
      }
    /* Tested after a full pass, so even 0 seconds gives one comparison. */
    if (Now() > deadline) break;
    const struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  fprintf(stderr, "xwindow: process %ld, %s: %s\n", pid, path, why);
  free(p.rgb);
  return 1;
}

/* Status 0 means that a request was sent to each window found, not that the windows have closed. */
static int Close(Display* d, long pid) {
  Window found[16];
  const int n = FindWindows(d, DefaultRootWindow(d), pid, found, 16, 0);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (int i = 0; i < n; ++i) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = found[i];
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)deleteWindow;
    e.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask the event goes to the client that created the window. */
    XSendEvent(d, found[i], False, NoEventMask, &e);
  }
  /* Waits until the server has handled the queued events, before main closes the connection. */
  XSync(d, False);
  if (n == 0) fprintf(stderr, "xwindow: process %ld has no window\n", pid);
  return n > 0 ? 0 : 1;
}

/* 64-bit FNV-1a, fed a byte at a time. */
static uint64_t Digest(uint64_t h, unsigned char byte) {
  return (h ^ byte) * 0x100000001b3ull;
}
static const uint64_t kDigestStart = 0xcbf29ce484222325ull;

static int Hash(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    fprintf(stderr, "xwindow hash: a picture of %d x %d is not one\n", width, height);
    return 2;
  }
  const size_t size = (size_t)width * height * 3;
  unsigned char* rgb = malloc(size);
  if (!rgb) return 2;
  long pictures = 0;
  while (fread(rgb, 1, size, stdin) == size) {
    uint64_t h = kDigestStart;
    for (size_t i = 0; i < size; ++i) h = Digest(h, rgb[i]);
    printf("%016llx\n", (unsigned long long)h);
    ++pictures;
  }
  free(rgb);
  if (pictures == 0) {
    fprintf(stderr, "xwindow hash: no whole picture on standard input\n");
    return 2;
  }
  return 0;
}

/* The digest of what the window shows, as `hash` digests R, G, B bytes;
 * 0 with *size unset when it cannot be read (not on show, going away). */
static int ReadDigest(Display* d, Window w, uint64_t* digest, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  uint64_t h = kDigestStart;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      h = Digest(h, (unsigned char)Channel(pixel, image->red_mask));
      h = Digest(h, (unsigned char)Channel(pixel, image->green_mask));
      h = Digest(h, (unsigned char)Channel(pixel, image->blue_mask));
    }
  XDestroyImage(image);
  *digest = h;
  *width = a.width;
  *height = a.height;
  return 1;
}

static int Watch(Display* d, long pid, const char* path, double seconds) {
  FILE* in = fopen(path, "r");
  if (!in) {
    fprintf(stderr, "xwindow watch: cannot read %s\n", path);
    return 2;
  }
  size_t count = 0, room = 1024;
  uint64_t* known = malloc(room * sizeof *known);
  unsigned long long value;
  while (known && fscanf(in, "%16llx", &value) == 1) {
    if (count == room) {
      uint64_t* more = realloc(known, 2 * room * sizeof *known);
      if (!more) break;
      known = more;
      room *= 2;
    }
    known[count++] = value;
  }
  fclose(in);
  if (!known || count == 0) {
    fprintf(stderr, "xwindow watch: no digests in %s\n", path);
    free(known);
    return 2;
  }
  /* Which of the pictures were seen, to count the different ones. */
  unsigned char* seen = calloc(count, 1);
  long before = 0, matched = 0, different = 0, wrong = 0, read = 0;
  int width = 0, height = 0;
  char first[160] = "";
  const double deadline = Now() + seconds;
  int appeared = 0;
  while (Now() < deadline) {
    Window found[16];
    const int n = FindWindows(d, DefaultRootWindow(d), pid, found, 16, 0);
    uint64_t h = 0;
    int got = 0;
    for (int i = 0; i < n && !got; ++i) got = ReadDigest(d, found[i], &h, &width, &height);
    if (!got) {
      if (appeared) break; /* the window went: play is over */
      const struct timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, NULL);
      continue;
    }
    appeared = 1;
    ++read;
    const struct timespec pause = {0, 10 * 1000 * 1000}; /* other frames between reads */
    nanosleep(&pause, NULL);
    size_t at = 0;
    while (at < count && known[at] != h) ++at;
    if (at < count) {
      ++matched;
      if (!seen[at]) {
        seen[at] = 1;
        ++different;
      }
    } else if (matched == 0) {
      ++before;
    } else if (wrong++ == 0) {
      snprintf(first, sizeof first, "picture %ld (%dx%d, digest %016llx)", read, width, height,
               (unsigned long long)h);
    }
  }
  free(seen);
  free(known);
  printf("xwindow: %ld pictures read from the window, %ld of them frames (%ld different), "
         "%ld before the first frame, %ld not a frame\n",
         read, matched, different, before, wrong);
  if (wrong) fprintf(stderr, "xwindow watch: the first picture that is no frame: %s\n", first);
  if (matched == 0) return 2;
  return wrong ? 1 : 0;
}

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  const int shows = strcmp(what, "shows") == 0, closing = strcmp(what, "close") == 0;
  const int hash = strcmp(what, "hash") == 0, watch = strcmp(what, "watch") == 0;
  if (!((shows && (argc == 4 || argc == 5)) || (closing && argc == 3) || (hash && argc == 4) ||
        (watch && (argc == 4 || argc == 5)))) {
    fprintf(stderr,
            "usage: xwindow shows PID PICTURE.ppm [SECONDS] | xwindow close PID\n"
            "       xwindow hash WIDTH HEIGHT < FRAMES | xwindow watch PID DIGESTS [SECONDS]\n");
    return 2;
  }
  if (hash) return Hash(atoi(argv[2]), atoi(argv[3]));
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    const char* name = getenv("DISPLAY");
    fprintf(stderr, "xwindow: cannot open the display %s\n", name ? name : "(DISPLAY unset)");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  const long pid = strtol(argv[2], NULL, 10);
  const int status = shows   ? Shows(d, pid, argv[3], argc == 5 ? strtod(argv[4], NULL) : 30.0)
                     : watch ? Watch(d, pid, argv[3], argc == 5 ? strtod(argv[4], NULL) : 120.0)
                             : Close(d, pid);
  XCloseDisplay(d);
  return status;
}
