/* pixbuf_check: the FLIC loader through gdk-pixbuf's own API, as programs
 * that read images use it. GDK_PIXBUF_MODULE_FILE names the loader cache.
 *
 *   pixbuf_check format              the cache entry: name, MIME types, ...
 *   pixbuf_check frames FILE REF MS [N]
 *       FILE's animation, from the file and loaded incrementally, has N
 *       frames (default: those in REF), each REF/frame-NNNN.idx looked up
 *       in REF/frame-NNNN.rgb (the decode example's output), each shown for
 *       MS ms (zoetra info's "ms a frame"), looping for ever; its static
 *       image, gdk_pixbuf_new_from_file and the scaled and size-only loads
 *       agree.
 *   pixbuf_check loop FILE N         N frames, frame 1 then N - 1 of one
 *       picture, walked through a whole loop within a memory bound
 *   pixbuf_check refused FILE ERROR  every way in gives the GError ERROR
 *       (corrupt, unknown-type, memory) and allocates nothing large
 *   pixbuf_check damaged FILE...     each gives a GError or frames
 *   pixbuf_check sniffed FILE        FILE (no extension) is found to be FLIC
 *       by its contents, through the shared MIME database
 *   pixbuf_check picture PNG FLIC REF N [SIZE]
 *       PNG (a thumbnail of FLIC) is frame N of REF, as it is or scaled as
 *       gdk-pixbuf scales; SIZE: its longer side is SIZE, the other in
 *       proportion
 *
 * Any warning or critical message of GLib or gdk-pixbuf (a loader that
 * fails without an error, a NULL pixbuf) ends the program. It ends with
 * "pixbuf_check: N passed, N failed"; exit status 1 when any check failed. */
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS /* the animation API takes GTimeVal */

static int passed;
static int failed;

static void check(gboolean ok, const char* what, ...) G_GNUC_PRINTF(2, 3);
static void check(gboolean ok, const char* what, ...) {
  if (ok) {
    passed++;
    return;
  }
  failed++;
  va_list args;
  va_start(args, what);
  fprintf(stderr, "pixbuf_check: FAIL ");
  vfprintf(stderr, what, args);
  fputc('\n', stderr);
  va_end(args);
}

/* The peak resident memory of this process so far, in kB. */
static long peak_kb(void) {
  long kb = -1;
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  while (f != NULL && fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  }
  if (f != NULL) fclose(f);
  return kb;
}

/* --- the reference frames ------------------------------------------------ */

/* Frame n (from 1) of the decode example's output in dir: its indexes
 * looked up in its colours, 3 bytes a pixel, no padding; NULL when absent. */
static guchar* reference_rgb(const char* dir, int n, int width, int height) {
  char* idx_name = g_strdup_printf("%s/frame-%04d.idx", dir, n);
  char* rgb_name = g_strdup_printf("%s/frame-%04d.rgb", dir, n);
  gchar* indexes = NULL;
  gchar* colours = NULL;
  gsize idx_size = 0, rgb_size = 0;
  guchar* rgb = NULL;
  if (g_file_get_contents(idx_name, &indexes, &idx_size, NULL) &&
      g_file_get_contents(rgb_name, &colours, &rgb_size, NULL) &&
      idx_size == (gsize)width * height && rgb_size == 768) {
    rgb = g_malloc((gsize)width * height * 3);
    for (gsize i = 0; i < idx_size; i++) memcpy(rgb + i * 3, colours + 3 * (guchar)indexes[i], 3);
  }
  g_free(indexes);
  g_free(colours);
  g_free(idx_name);
  g_free(rgb_name);
  return rgb;
}

static int reference_count(const char* dir) {
  int n = 0;
  for (;;) {
    char* name = g_strdup_printf("%s/frame-%04d.idx", dir, n + 1);
    const gboolean there = g_file_test(name, G_FILE_TEST_EXISTS);
    g_free(name);
    if (!there) return n;
    n++;
  }
}

/* True when pixbuf is an RGB picture without alpha equal to rgb. */
static gboolean same_picture(GdkPixbuf* pixbuf, const guchar* rgb, int width, int height) {
  if (pixbuf == NULL || rgb == NULL) return FALSE;
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_has_alpha(pixbuf) ||
      gdk_pixbuf_get_n_channels(pixbuf) != 3 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height)
    return FALSE;
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; y++) {
    if (memcmp(rows + (gsize)y * stride, rgb + (gsize)y * width * 3, (gsize)width * 3) != 0)
      return FALSE;
  }
  return TRUE;
}

static gboolean same_pixbufs(GdkPixbuf* a, GdkPixbuf* b) {
  if (a == NULL || b == NULL) return FALSE;
  const int width = gdk_pixbuf_get_width(b), height = gdk_pixbuf_get_height(b);
  guchar* rgb = g_malloc((gsize)width * height * 3);
  const guchar* rows = gdk_pixbuf_read_pixels(b);
  for (int y = 0; y < height; y++)
    memcpy(rgb + (gsize)y * width * 3, rows + (gsize)y * gdk_pixbuf_get_rowstride(b), (gsize)width * 3);
  const gboolean same = gdk_pixbuf_get_n_channels(b) == 3 && same_picture(a, rgb, width, height);
  g_free(rgb);
  return same;
}

/* --- loading --------------------------------------------------------------- */

static GTimeVal at_ms(GTimeVal start, gint64 ms) {
  gint64 us = (gint64)start.tv_usec + ms * 1000;
  GTimeVal t = {start.tv_sec + (glong)(us / G_USEC_PER_SEC), (glong)(us % G_USEC_PER_SEC)};
  return t;
}

/* The animation of the file's bytes through a GdkPixbufLoader fed `piece`
 * bytes at a time (0: all at once); NULL with error set when it fails.
 * *early: the animation was there before the loader was closed. */
static GdkPixbufAnimation* load_incrementally(const guchar* bytes, gsize size, gsize piece,
                                              const char* type, gboolean* early, GError** error) {
  GdkPixbufLoader* loader = type != NULL ? gdk_pixbuf_loader_new_with_type(type, error)
                                         : gdk_pixbuf_loader_new();
  if (loader == NULL) return NULL;
  if (piece == 0) piece = size;
  gboolean ok = TRUE;
  for (gsize at = 0; ok && at < size; at += piece)
    ok = gdk_pixbuf_loader_write(loader, bytes + at, MIN(piece, size - at), error);
  if (early != NULL) *early = ok && gdk_pixbuf_loader_get_animation(loader) != NULL;
  if (ok) ok = gdk_pixbuf_loader_close(loader, error);
  GdkPixbufAnimation* animation = NULL;
  if (ok && gdk_pixbuf_loader_get_animation(loader) != NULL)
    animation = g_object_ref(gdk_pixbuf_loader_get_animation(loader));
  if (ok && animation == NULL)
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "closed with no animation");
  g_object_unref(loader);
  return animation;
}

/* --- frames ---------------------------------------------------------------- */

typedef struct {
  const char* file;
  const char* ref;
  int frames;
  int delay;
  int width;
  int height;
} Expected;

/* Frame n (from 1; past the last it loops) of the reference. */
static guchar* expected_frame(const Expected* e, int n) {
  return reference_rgb(e->ref, (n - 1) % e->frames + 1, e->width, e->height);
}

static gboolean iter_shows(GdkPixbufAnimationIter* iter, const Expected* e, int n) {
  guchar* rgb = expected_frame(e, n);
  const gboolean same = same_picture(gdk_pixbuf_animation_iter_get_pixbuf(iter), rgb, e->width, e->height);
  g_free(rgb);
  return same;
}

/* Every frame by the clock, the loop, a step back, and a second iterator. */
static void check_animation(GdkPixbufAnimation* animation, const Expected* e, const char* how) {
  const char* f = e->file;
  check(gdk_pixbuf_animation_get_width(animation) == e->width &&
            gdk_pixbuf_animation_get_height(animation) == e->height,
        "%s (%s): size %d x %d, want %d x %d", f, how, gdk_pixbuf_animation_get_width(animation),
        gdk_pixbuf_animation_get_height(animation), e->width, e->height);
  check(gdk_pixbuf_animation_is_static_image(animation) == (e->frames == 1),
        "%s (%s): static image: %d, frames %d", f, how,
        gdk_pixbuf_animation_is_static_image(animation), e->frames);
  guchar* first = expected_frame(e, 1);
  check(same_picture(gdk_pixbuf_animation_get_static_image(animation), first, e->width, e->height),
        "%s (%s): the static image is not frame 1", f, how);
  g_free(first);

  const GTimeVal start = {1000000, 250000};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &start);
  const int want_delay = e->frames == 1 ? -1 : e->delay;
  /* Frames 1 to N, then frame 1 and 2 of the next loop. */
  for (int n = 1; n <= e->frames + 2; n++) {
    if (n > 1) {
      GTimeVal t = at_ms(start, (gint64)(n - 1) * e->delay);
      const gboolean moved = gdk_pixbuf_animation_iter_advance(iter, &t);
      check(moved == (e->frames > 1), "%s (%s): frame %d: advance gave %d", f, how, n, moved);
    }
    check(iter_shows(iter, e, n), "%s (%s): frame %d is not the reference's frame %d", f, how, n,
          (n - 1) % e->frames + 1);
    const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
    check(delay == want_delay, "%s (%s): frame %d: delay %d ms, want %d", f, how, n, delay, want_delay);
    check(!gdk_pixbuf_animation_iter_on_currently_loading_frame(iter),
          "%s (%s): frame %d still loading", f, how, n);
    if (e->frames > 1 && e->delay > 1 && n <= e->frames) {
      /* Halfway through the frame: the same frame, for what is left of it. */
      GTimeVal half = at_ms(start, (gint64)(n - 1) * e->delay + e->delay / 2);
      check(!gdk_pixbuf_animation_iter_advance(iter, &half) && iter_shows(iter, e, n),
            "%s (%s): frame %d changed halfway", f, how, n);
      const int left = gdk_pixbuf_animation_iter_get_delay_time(iter);
      check(left == e->delay - e->delay / 2, "%s (%s): frame %d: %d ms left halfway, want %d", f, how, n,
            left, e->delay - e->delay / 2);
    }
  }
  if (e->frames > 2 && e->delay > 0) {
    /* Back by the clock: the last frame, then frame 2 (decoded again from
     * frame 1), then a clock that went back before the start. */
    const gint64 loop = (gint64)e->frames * e->delay;
    GTimeVal last = at_ms(start, 2 * loop + (gint64)(e->frames - 1) * e->delay);
    gdk_pixbuf_animation_iter_advance(iter, &last);
    check(iter_shows(iter, e, e->frames), "%s (%s): the last frame of loop 3", f, how);
    GTimeVal second = at_ms(start, 3 * loop + e->delay);
    gdk_pixbuf_animation_iter_advance(iter, &second);
    check(iter_shows(iter, e, 2), "%s (%s): frame 2 after the last frame", f, how);
    GTimeVal before = {start.tv_sec - 10, 0};
    gdk_pixbuf_animation_iter_advance(iter, &before);
    check(iter_shows(iter, e, 1), "%s (%s): frame 1 after the clock went back", f, how);
    GTimeVal after = at_ms(before, e->delay);
    gdk_pixbuf_animation_iter_advance(iter, &after);
    check(iter_shows(iter, e, 2), "%s (%s): frame 2 one delay after the clock went back", f, how);
  }
  if (e->frames > 1 && e->delay == 0) {
    /* No delay: each advance is the next frame, whatever the clock says;
     * the walk above left it at frame 2 of the second loop. */
    GTimeVal t = start;
    for (int n = e->frames + 3; n <= 3 * e->frames + 2; n++) {
      gdk_pixbuf_animation_iter_advance(iter, &t);
      check(iter_shows(iter, e, n), "%s (%s): no delay, frame %d", f, how, n);
    }
  }
  /* A second iterator, started later, goes its own way. */
  if (e->frames > 1) {
    GTimeVal later = at_ms(start, 7);
    GdkPixbufAnimationIter* other = gdk_pixbuf_animation_get_iter(animation, &later);
    GTimeVal t = at_ms(start, (gint64)e->delay * 2);
    if (e->delay > 0) gdk_pixbuf_animation_iter_advance(iter, &t);
    check(iter_shows(other, e, 1), "%s (%s): a new iterator does not start at frame 1", f, how);
    g_object_unref(other);
  }
  g_object_unref(iter);
}

static int run_frames(const char* file, const char* ref, int delay, int frames) {
  Expected e = {file, ref, frames > 0 ? frames : reference_count(ref), delay, 0, 0};
  GError* error = NULL;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file, &error);
  check(animation != NULL, "%s: gdk_pixbuf_animation_new_from_file: %s", file,
        error != NULL ? error->message : "no error");
  g_clear_error(&error);
  if (animation == NULL || e.frames < 1) {
    check(e.frames >= 1, "%s: no reference frames in %s", file, ref);
    if (animation != NULL) g_object_unref(animation);
    return 1;
  }
  e.width = gdk_pixbuf_animation_get_width(animation);
  e.height = gdk_pixbuf_animation_get_height(animation);
  guchar* first = expected_frame(&e, 1);
  check(first != NULL, "%s: reference frame 1 is not %d x %d", file, e.width, e.height);
  check_animation(animation, &e, "from the file");
  g_object_unref(animation);

  /* The static image through the load path. */
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file, &error);
  check(same_picture(pixbuf, first, e.width, e.height), "%s: gdk_pixbuf_new_from_file is not frame 1%s%s",
        file, error != NULL ? ": " : "", error != NULL ? error->message : "");
  g_clear_error(&error);

  /* Incremental loading as the format "flic" (found from the data alone,
   * it needs the MIME package: see `sniffed`), in pieces of several sizes:
   * decoded before the loader is closed when the header's size says the
   * file is whole, at the close otherwise. */
  gchar* bytes = NULL;
  gsize size = 0;
  g_file_get_contents(file, &bytes, &size, NULL);
  const guint32 claimed = size >= 4 ? GUINT32_FROM_LE(*(const guint32*)bytes) : 0;
  const gsize pieces[] = {0, 1, 7, 4096};
  for (gsize i = 0; i < G_N_ELEMENTS(pieces); i++) {
    gboolean early = FALSE;
    GdkPixbufAnimation* loaded =
        load_incrementally((const guchar*)bytes, size, pieces[i], "flic", &early, &error);
    check(loaded != NULL, "%s: loaded in pieces of %zu: %s", file, pieces[i],
          error != NULL ? error->message : "no error");
    g_clear_error(&error);
    if (loaded == NULL) continue;
    const gboolean whole = claimed >= 128 && claimed <= size;
    check(early == whole, "%s: pieces of %zu: decoded before the close: %d, want %d", file, pieces[i], early,
          whole);
    char how[64];
    g_snprintf(how, sizeof how, "loaded in pieces of %zu", pieces[i]);
    if (pieces[i] == 4096) {
      check_animation(loaded, &e, how);
    } else {
      check(same_picture(gdk_pixbuf_animation_get_static_image(loaded), first, e.width, e.height),
            "%s (%s): frame 1", file, how);
    }
    g_object_unref(loaded);
  }
  g_free(bytes);

  /* Scaled by the loader, and the size alone. */
  const int half_w = MAX(e.width / 2, 1), half_h = MAX(e.height / 2, 1);
  GdkPixbuf* scaled = gdk_pixbuf_new_from_file_at_scale(file, half_w, half_h, FALSE, &error);
  check(scaled != NULL && gdk_pixbuf_get_width(scaled) == half_w && gdk_pixbuf_get_height(scaled) == half_h,
        "%s: at %d x %d: %s", file, half_w, half_h, error != NULL ? error->message : "wrong size");
  g_clear_error(&error);
  if (pixbuf != NULL && scaled != NULL) {
    GdkPixbuf* want = gdk_pixbuf_scale_simple(pixbuf, half_w, half_h, GDK_INTERP_BILINEAR);
    check(same_pixbufs(scaled, want), "%s: the scaled load is not frame 1 scaled", file);
    g_object_unref(want);
  }
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(file, &width, &height);
  gchar* name = format != NULL ? gdk_pixbuf_format_get_name(format) : NULL;
  check(name != NULL && strcmp(name, "flic") == 0 && width == e.width && height == e.height,
        "%s: gdk_pixbuf_get_file_info: %s %d x %d", file, name != NULL ? name : "(none)", width, height);
  g_free(name);
  if (scaled != NULL) g_object_unref(scaled);
  if (pixbuf != NULL) g_object_unref(pixbuf);
  g_free(first);
  return 0;
}

/* --- many frames in little memory ---------------------------------------- */

static int run_loop(const char* file, int frames) {
  const long before = peak_kb();
  GError* error = NULL;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file, &error);
  check(animation != NULL, "%s: %s", file, error != NULL ? error->message : "no animation");
  g_clear_error(&error);
  if (animation == NULL) return 1;
  check(!gdk_pixbuf_animation_is_static_image(animation), "%s: a static image", file);
  GdkPixbuf* first = gdk_pixbuf_copy(gdk_pixbuf_animation_get_static_image(animation));
  const GTimeVal start = {5000, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &start);
  const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
  check(delay > 0 && same_pixbufs(gdk_pixbuf_animation_iter_get_pixbuf(iter), first),
        "%s: frame 1 (delay %d)", file, delay);
  GdkPixbuf* second = NULL;
  /* Every frame of a loop, one advance each; then frame 1 and 2 again. */
  for (int n = 2; n <= frames + 2 && delay > 0; n++) {
    GTimeVal t = at_ms(start, (gint64)(n - 1) * delay);
    if (!gdk_pixbuf_animation_iter_advance(iter, &t)) {
      check(FALSE, "%s: advance to frame %d changed nothing", file, n);
      break;
    }
    GdkPixbuf* shown = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    if (n == 2) {
      second = gdk_pixbuf_copy(shown);
      check(!same_pixbufs(second, first), "%s: frame 2 is frame 1", file);
    } else if (n == frames || n == frames + 2) {
      check(same_pixbufs(shown, second), "%s: frame %d is not frame 2's picture", file, n);
    } else if (n == frames + 1) {
      check(same_pixbufs(shown, first), "%s: frame %d (the loop) is not frame 1", file, n);
    }
  }
  /* A jump of a thousand loops and a half: the frame in the middle. */
  GTimeVal far = at_ms(start, ((gint64)frames * 1000 + frames / 2) * delay);
  gdk_pixbuf_animation_iter_advance(iter, &far);
  check(same_pixbufs(gdk_pixbuf_animation_iter_get_pixbuf(iter), second), "%s: after 1000.5 loops", file);
  g_object_unref(iter);
  g_object_unref(animation);
  if (second != NULL) g_object_unref(second);
  g_object_unref(first);
  /* The file, frame 1 and one walk's pictures: a few MB. All the frames
   * would be thousands of times as much. */
  const long grown = peak_kb() - before;
  check(grown < 64 * 1024, "%s: the peak memory grew by %ld kB", file, grown);
  return 0;
}

/* --- refusals -------------------------------------------------------------- */

static int error_code(const char* name) {
  if (strcmp(name, "corrupt") == 0) return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
  if (strcmp(name, "unknown-type") == 0) return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
  if (strcmp(name, "memory") == 0) return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
  fprintf(stderr, "pixbuf_check: unknown error %s\n", name);
  exit(2);
}

static void check_error(const char* file, const char* how, gboolean refused, GError* error, int code) {
  check(refused && error != NULL && error->domain == GDK_PIXBUF_ERROR && error->code == code,
        "%s (%s): %s, error %s %d, want GDK_PIXBUF_ERROR %d", file, how, refused ? "refused" : "not refused",
        error != NULL ? g_quark_to_string(error->domain) : "none", error != NULL ? error->code : 0, code);
}

static int run_refused(const char* file, const char* expected) {
  const int code = error_code(expected);
  const long before = peak_kb();
  GError* error = NULL;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file, &error);
  check_error(file, "animation", animation == NULL, error, code);
  g_clear_error(&error);
  if (animation != NULL) g_object_unref(animation);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file, &error);
  check_error(file, "static image", pixbuf == NULL, error, code);
  g_clear_error(&error);
  if (pixbuf != NULL) g_object_unref(pixbuf);

  gchar* bytes = NULL;
  gsize size = 0;
  g_file_get_contents(file, &bytes, &size, NULL);
  const gsize pieces[] = {0, 1, 100};
  for (gsize i = 0; i < G_N_ELEMENTS(pieces); i++) {
    animation = load_incrementally((const guchar*)bytes, size, pieces[i], "flic", NULL, &error);
    char how[64];
    g_snprintf(how, sizeof how, "loaded as flic in pieces of %zu", pieces[i]);
    check_error(file, how, animation == NULL, error, code);
    g_clear_error(&error);
    if (animation != NULL) g_object_unref(animation);
  }
  g_free(bytes);
  const long grown = peak_kb() - before;
  check(grown < 32 * 1024, "%s: refusing it grew the peak memory by %ld kB", file, grown);
  return 0;
}

/* --- damaged files --------------------------------------------------------- */

/* Walks an animation's frames (twice the header's count, at most 600):
 * each a picture of the animation's size. */
static void walk(GdkPixbufAnimation* animation, const char* file, const char* how, int steps) {
  const int width = gdk_pixbuf_animation_get_width(animation);
  const int height = gdk_pixbuf_animation_get_height(animation);
  const GTimeVal start = {100, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &start);
  int n = 0;
  gboolean pictures = TRUE;
  for (; n < steps && pictures; n++) {
    const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
    GTimeVal t = at_ms(start, (gint64)n * MAX(delay, 0));
    gdk_pixbuf_animation_iter_advance(iter, &t);
    GdkPixbuf* shown = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    pictures = shown != NULL && gdk_pixbuf_get_width(shown) == width &&
               gdk_pixbuf_get_height(shown) == height && gdk_pixbuf_get_n_channels(shown) == 3;
    if (delay < 0) break; /* a static image */
  }
  check(pictures, "%s (%s): step %d: no picture of %d x %d", file, how, n, width, height);
  g_object_unref(iter);
}

static void check_outcome(const char* file, const char* how, gpointer result, GError* error) {
  check((result != NULL) != (error != NULL), "%s (%s): %s and %s", file, how, result ? "a picture" : "no picture",
        error ? error->message : "no error");
}

static int run_damaged(int count, char** files) {
  for (int i = 0; i < count; i++) {
    const char* file = files[i];
    gchar* bytes = NULL;
    gsize size = 0;
    g_file_get_contents(file, &bytes, &size, NULL);
    const int steps = size >= 8 ? MIN(2 * GUINT16_FROM_LE(*(const guint16*)(bytes + 6)) + 2, 600) : 2;
    GError* error = NULL;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file, &error);
    check_outcome(file, "animation", animation, error);
    if (animation != NULL) {
      walk(animation, file, "animation", steps);
      g_object_unref(animation);
    }
    g_clear_error(&error);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file, &error);
    check_outcome(file, "static image", pixbuf, error);
    if (pixbuf != NULL) g_object_unref(pixbuf);
    g_clear_error(&error);
    animation = load_incrementally((const guchar*)bytes, size, 1000, "flic", NULL, &error);
    check_outcome(file, "loaded as flic", animation, error);
    if (animation != NULL) {
      walk(animation, file, "loaded as flic", steps);
      g_object_unref(animation);
    }
    g_clear_error(&error);
    g_free(bytes);
  }
  return 0;
}

/* --- the format ------------------------------------------------------------ */

static gboolean strv_is(gchar** got, const char* const* want) {
  gsize i = 0;
  for (; want[i] != NULL; i++)
    if (got == NULL || got[i] == NULL || strcmp(got[i], want[i]) != 0) return FALSE;
  return got != NULL && got[i] == NULL;
}

static int run_format(void) {
  GdkPixbufFormat* flic = NULL;
  GSList* formats = gdk_pixbuf_get_formats();
  for (GSList* l = formats; l != NULL; l = l->next) {
    gchar* name = gdk_pixbuf_format_get_name(l->data);
    if (strcmp(name, "flic") == 0) flic = l->data;
    g_free(name);
  }
  g_slist_free(formats);
  check(flic != NULL, "no format \"flic\" in the cache (GDK_PIXBUF_MODULE_FILE=%s)",
        g_getenv("GDK_PIXBUF_MODULE_FILE") ? g_getenv("GDK_PIXBUF_MODULE_FILE") : "");
  if (flic == NULL) return 1;
  gchar* description = gdk_pixbuf_format_get_description(flic);
  gchar* license = gdk_pixbuf_format_get_license(flic);
  gchar** mime_types = gdk_pixbuf_format_get_mime_types(flic);
  gchar** extensions = gdk_pixbuf_format_get_extensions(flic);
  const char* const want_mime[] = {"video/x-flic", "video/fli", "video/x-fli", NULL};
  const char* const want_ext[] = {"fli", "flc", NULL};
  check(strcmp(description, "FLIC animation") == 0, "description %s", description);
  check(strcmp(license, "MIT") == 0, "licence %s", license);
  check(strv_is(mime_types, want_mime), "MIME types");
  check(strv_is(extensions, want_ext), "extensions");
  check(!gdk_pixbuf_format_is_writable(flic) && !gdk_pixbuf_format_is_scalable(flic) &&
            !gdk_pixbuf_format_is_disabled(flic),
        "writable, scalable or disabled");
  /* The type word at offset 4, little-endian, for FLI, FLC and hi-colour. */
  const guchar magic[] = {0x11, 0x12, 0x44};
  int patterns = 0;
  for (GdkPixbufModulePattern* p = flic->signature; p != NULL && p->prefix != NULL; p++, patterns++) {
    check(patterns < 3 && strlen(p->prefix) == 6 && (guchar)p->prefix[4] == magic[patterns] &&
              (guchar)p->prefix[5] == 0xAF && p->mask != NULL && strcmp(p->mask, "xxxx  ") == 0 &&
              p->relevance > 0 && p->relevance < 100,
          "signature %d", patterns);
  }
  check(patterns == 3, "%d signatures, want 3", patterns);
  g_free(description);
  g_free(license);
  g_strfreev(mime_types);
  g_strfreev(extensions);
  return 0;
}

static int run_sniffed(const char* file) {
  GError* error = NULL;
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file, &error);
  check(animation != NULL, "%s: %s", file, error != NULL ? error->message : "no animation");
  g_clear_error(&error);
  if (animation != NULL) g_object_unref(animation);
  gchar* bytes = NULL;
  gsize size = 0;
  g_file_get_contents(file, &bytes, &size, NULL);
  animation = load_incrementally((const guchar*)bytes, size, 4096, NULL, NULL, &error);
  check(animation != NULL, "%s: loaded with no type or name: %s", file, error != NULL ? error->message : "");
  g_clear_error(&error);
  if (animation != NULL) g_object_unref(animation);
  g_free(bytes);
  return 0;
}

/* A picture made from frame n of the FLIC file flic (a thumbnail): the
 * reference's frame n itself, or that frame scaled to the picture's size as
 * gdk-pixbuf's loader scales (bilinear); fit > 0: the size that fits a
 * square of that side. */
static int run_picture(const char* file, const char* flic, const char* ref, int n, int fit) {
  GError* error = NULL;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(file, &error);
  check(picture != NULL, "%s: %s", file, error != NULL ? error->message : "no picture");
  g_clear_error(&error);
  if (picture == NULL) return 1;
  /* The reference's size: the FLIC header's, at offsets 8 and 10. */
  int width = 0, height = 0;
  gchar* header = NULL;
  gsize header_size = 0;
  if (g_file_get_contents(flic, &header, &header_size, NULL) && header_size >= 12) {
    width = GUINT16_FROM_LE(*(const guint16*)(header + 8));
    height = GUINT16_FROM_LE(*(const guint16*)(header + 10));
  }
  g_free(header);
  guchar* rgb = reference_rgb(ref, n, width, height);
  check(rgb != NULL, "%s: no reference frame %d of %d x %d in %s", file, n, width, height, ref);
  if (rgb != NULL) {
    GdkPixbuf* frame = gdk_pixbuf_new_from_data(rgb, GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3,
                                                NULL, NULL);
    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    if (fit > 0) {
      /* Its longer side fit, the other in proportion, rounded. */
      const int want_w = width >= height ? fit : (int)(0.5 + (double)width * fit / height);
      const int want_h = width >= height ? (int)(0.5 + (double)height * fit / width) : fit;
      check(w == want_w && h == want_h, "%s: %d x %d, want %d x %d", file, w, h, want_w, want_h);
    }
    GdkPixbuf* want = w == width && h == height ? g_object_ref(frame)
                                                : gdk_pixbuf_scale_simple(frame, w, h, GDK_INTERP_BILINEAR);
    check(same_pixbufs(picture, want), "%s (%d x %d) is not frame %d of %d x %d%s", file, w, h, n, width,
          height, w == width && h == height ? "" : ", scaled");
    g_object_unref(want);
    g_object_unref(frame);
  }
  g_free(rgb);
  g_object_unref(picture);
  return 0;
}

static int finish(void) {
  printf("pixbuf_check: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  g_log_set_always_fatal(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "format") == 0 && argc == 2) {
    run_format();
  } else if (strcmp(mode, "frames") == 0 && (argc == 5 || argc == 6)) {
    run_frames(argv[2], argv[3], atoi(argv[4]), argc == 6 ? atoi(argv[5]) : 0);
  } else if (strcmp(mode, "loop") == 0 && argc == 4) {
    run_loop(argv[2], atoi(argv[3]));
  } else if (strcmp(mode, "refused") == 0 && argc == 4) {
    run_refused(argv[2], argv[3]);
  } else if (strcmp(mode, "damaged") == 0 && argc >= 3) {
    run_damaged(argc - 2, argv + 2);
  } else if (strcmp(mode, "sniffed") == 0 && argc == 3) {
    run_sniffed(argv[2]);
  } else if (strcmp(mode, "picture") == 0 && (argc == 6 || argc == 7)) {
    run_picture(argv[2], argv[3], argv[4], atoi(argv[5]), argc == 7 ? atoi(argv[6]) : 0);
  } else {
    fprintf(stderr,
            "usage: pixbuf_check format | frames FILE REF MS [N] | loop FILE N | refused FILE ERROR |\n"
            "       damaged FILE... | sniffed FILE |\n       picture PNG FLIC REF N [SIZE]\n");
    return 2;
  }
  return finish();
}

G_GNUC_END_IGNORE_DEPRECATIONS
