/* pixbuf_walk FILE: what a FLIC file costs through the gdk-pixbuf loader
 * (GDK_PIXBUF_MODULE_FILE names a cache with it), as an image viewer uses
 * it: the animation loaded, then an iterator through one loop of its
 * frames (the header's count), frame by frame. Prints one line:
 *   frames F load_ms L advance_ms A loop_ms W peak_kb P rgb_frames_kb R
 * load: gdk_pixbuf_animation_new_from_file (the bytes, frame 1); advance:
 * the first advance (the frames counted, frame 2 drawn); loop: the rest of
 * the loop, back to frame 1; peak: the process's peak resident memory;
 * rgb_frames: what all the frames would take as RGB pixbufs. */
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS /* the animation API takes GTimeVal */

static long peak_kb(void) {
  long kb = -1;
  char line[256];
  FILE* f = fopen("/proc/self/status", "r");
  while (f != NULL && fgets(line, sizeof line, f) != NULL)
    if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  if (f != NULL) fclose(f);
  return kb;
}

static double ms_since(gint64 start) { return (g_get_monotonic_time() - start) / 1000.0; }

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pixbuf_walk FILE\n");
    return 2;
  }
  gchar* bytes = NULL;
  gsize size = 0;
  if (!g_file_get_contents(argv[1], &bytes, &size, NULL) || size < 8) {
    fprintf(stderr, "pixbuf_walk: cannot read %s\n", argv[1]);
    return 1;
  }
  const int frames = GUINT16_FROM_LE(*(const guint16*)(bytes + 6));
  g_free(bytes);

  GError* error = NULL;
  gint64 start = g_get_monotonic_time();
  GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(argv[1], &error);
  const double load = ms_since(start);
  if (animation == NULL) {
    fprintf(stderr, "pixbuf_walk: %s: %s\n", argv[1], error->message);
    return 1;
  }
  GTimeVal t = {1000, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &t);
  const int delay = MAX(gdk_pixbuf_animation_iter_get_delay_time(iter), 1);
  double advance = 0, loop = 0;
  for (int n = 2; n <= frames + 1 && frames > 1; n++) {
    g_time_val_add(&t, (glong)delay * 1000);
    start = g_get_monotonic_time();
    gdk_pixbuf_animation_iter_advance(iter, &t);
    if (n == 2)
      advance = ms_since(start);
    else
      loop += ms_since(start);
  }
  const double rgb_kb = (double)frames * gdk_pixbuf_animation_get_width(animation) *
                        gdk_pixbuf_animation_get_height(animation) * 3 / 1024;
  printf("frames %d load_ms %.2f advance_ms %.2f loop_ms %.2f peak_kb %ld rgb_frames_kb %.0f\n", frames,
         load, advance, loop, peak_kb(), rgb_kb);
  g_object_unref(iter);
  g_object_unref(animation);
  return 0;
}

G_GNUC_END_IGNORE_DEPRECATIONS
