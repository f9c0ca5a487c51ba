// ZoetraFlicAnimation and its iterator: a FLIC file as a GdkPixbufAnimation.
//
// The animation holds the file's bytes and frame 1. Its frames are those
// the file holds (FlicFramesHeld), up to the first that meets damage; they
// are counted once, when first asked for (an iterator's first advance, or
// is_static_image), so a reader that only wants frame 1 (a thumbnailer)
// decodes nothing more. Every frame is shown for the delay play uses
// (PlaySpeed: a FLI file counts it in 1/70 s), and the animation loops for
// ever. A single frame is a static image, shown for ever (delay -1).
//
// Each iterator draws its frames lazily, with a FrameWalk of its own made
// at its first move: the frame for a time is (elapsed / delay) modulo the
// frames, reached by decoding forward, or from frame 1 again after a loop.
// A delay of 0 (an FLC file whose speed is 0, which the control plays as
// fast as it can) moves one frame each advance.
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "desktop/pixbuf/FlicPixbuf.h"

namespace zoetra::pixbuf {

struct AnimationState {
  Bytes bytes;
  int width = 0;
  int height = 0;
  int delay = 0;  // ms
  int held = 1;   // the frames the file holds
  GdkPixbuf* first = nullptr;
  std::once_flag counted;
  int frames = 1;  // of them, those before the first damage

  ~AnimationState() {
    if (first != nullptr) g_object_unref(first);
  }
};

struct IterState;

}  // namespace zoetra::pixbuf

using zoetra::pixbuf::AnimationState;
using zoetra::pixbuf::FrameWalk;
using zoetra::pixbuf::IterState;

extern "C" {

typedef struct {
  GdkPixbufAnimation parent_instance;
  AnimationState* state;
} ZoetraFlicAnimation;

typedef struct {
  GdkPixbufAnimationClass parent_class;
} ZoetraFlicAnimationClass;

typedef struct {
  GdkPixbufAnimationIter parent_instance;
  IterState* state;
} ZoetraFlicIter;

typedef struct {
  GdkPixbufAnimationIterClass parent_class;
} ZoetraFlicIterClass;

}  // extern "C"

namespace {

// Milliseconds since the epoch; far times are clamped rather than
// overflowed (2^40 s is 35,000 years). GTimeVal is what the animation
// classes of gdk-pixbuf 2 take.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
gint64 Milliseconds(const GTimeVal& time) {
  constexpr gint64 kFar = gint64{1} << 40;
  const gint64 seconds = std::clamp<gint64>(time.tv_sec, -kFar, kFar);
  return seconds * 1000 + time.tv_usec / 1000;
}
G_GNUC_END_IGNORE_DEPRECATIONS

int Frames(ZoetraFlicAnimation* animation) {
  AnimationState& s = *animation->state;
  std::call_once(s.counted, [&s] {
    s.frames = s.held > 1 ? zoetra::pixbuf::CountUndamagedFrames(s.bytes, s.held) : 1;
  });
  return s.frames;
}

}  // namespace

struct zoetra::pixbuf::IterState {
  ZoetraFlicAnimation* animation = nullptr;  // a reference
  std::unique_ptr<FrameWalk> walk;           // made at the first move
  bool stuck = false;                        // no memory for a walk: frame 1 for ever
  int shown = 1;
  gint64 start = 0;  // ms
  gint64 now = 0;    // the time of the last advance
};

extern "C" {

G_DEFINE_TYPE(ZoetraFlicAnimation, zoetra_flic_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(ZoetraFlicIter, zoetra_flic_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

}  // extern "C"

namespace {

ZoetraFlicAnimation* AsFlic(GdkPixbufAnimation* animation) {
  return G_TYPE_CHECK_INSTANCE_CAST(animation, zoetra_flic_animation_get_type(),
                                    ZoetraFlicAnimation);
}

ZoetraFlicIter* AsFlicIter(GdkPixbufAnimationIter* iter) {
  return G_TYPE_CHECK_INSTANCE_CAST(iter, zoetra_flic_iter_get_type(), ZoetraFlicIter);
}

// --- the animation ---

gboolean IsStaticImage(GdkPixbufAnimation* animation) {
  return Frames(AsFlic(animation)) <= 1;
}

GdkPixbuf* GetStaticImage(GdkPixbufAnimation* animation) {
  return AsFlic(animation)->state->first;
}

void GetSize(GdkPixbufAnimation* animation, int* width, int* height) {
  const AnimationState& s = *AsFlic(animation)->state;
  if (width != nullptr) *width = s.width;
  if (height != nullptr) *height = s.height;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GdkPixbufAnimationIter* GetIter(GdkPixbufAnimation* animation, const GTimeVal* start_time) {
  auto* iter = static_cast<ZoetraFlicIter*>(g_object_new(zoetra_flic_iter_get_type(), nullptr));
  IterState& s = *iter->state;
  s.animation = AsFlic(g_object_ref(animation));
  GTimeVal start;
  if (start_time != nullptr) {
    start = *start_time;
  } else {
    g_get_current_time(&start);
  }
  s.start = s.now = Milliseconds(start);
  return GDK_PIXBUF_ANIMATION_ITER(iter);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void AnimationFinalize(GObject* object) {
  delete AsFlic(GDK_PIXBUF_ANIMATION(object))->state;
  G_OBJECT_CLASS(zoetra_flic_animation_parent_class)->finalize(object);
}

// --- the iterator ---

int GetDelayTime(GdkPixbufAnimationIter* iter) {
  const IterState& s = *AsFlicIter(iter)->state;
  if (s.stuck || Frames(s.animation) <= 1) return -1;
  const int delay = s.animation->state->delay;
  if (delay == 0) return 0;
  // What is left of the frame shown.
  return delay - static_cast<int>((s.now - s.start) % delay);
}

GdkPixbuf* GetPixbuf(GdkPixbufAnimationIter* iter) {
  const IterState& s = *AsFlicIter(iter)->state;
  return s.walk ? s.walk->Pixbuf() : s.animation->state->first;
}

gboolean OnCurrentlyLoadingFrame(GdkPixbufAnimationIter*) {
  return FALSE;  // an animation is handed over whole
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
gboolean Advance(GdkPixbufAnimationIter* iter, const GTimeVal* current_time) {
  IterState& s = *AsFlicIter(iter)->state;
  const int frames = Frames(s.animation);
  if (s.stuck || frames <= 1) return FALSE;
  const int delay = s.animation->state->delay;
  int target;
  if (delay == 0) {
    target = s.shown % frames + 1;
  } else {
    GTimeVal now;
    if (current_time != nullptr) {
      now = *current_time;
    } else {
      g_get_current_time(&now);
    }
    s.now = Milliseconds(now);
    if (s.now < s.start) s.start = s.now;  // the clock went back: start again
    target = static_cast<int>((s.now - s.start) / delay % frames) + 1;
  }
  if (target == s.shown) return FALSE;
  if (!s.walk) {
    try {
      auto walk = std::make_unique<FrameWalk>(s.animation->state->bytes);
      if (!walk->Start(nullptr)) {
        s.stuck = true;
        return FALSE;
      }
      s.walk = std::move(walk);
    } catch (const std::bad_alloc&) {
      s.stuck = true;
      return FALSE;
    }
  }
  s.walk->MoveTo(target);
  s.shown = target;
  return TRUE;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void IterFinalize(GObject* object) {
  IterState* s = AsFlicIter(GDK_PIXBUF_ANIMATION_ITER(object))->state;
  ZoetraFlicAnimation* animation = s->animation;
  delete s;  // the walk first: it draws from the animation's bytes
  if (animation != nullptr) g_object_unref(animation);
  G_OBJECT_CLASS(zoetra_flic_iter_parent_class)->finalize(object);
}

}  // namespace

extern "C" {

static void zoetra_flic_animation_class_init(ZoetraFlicAnimationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = AnimationFinalize;
  GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(klass);
  animation->is_static_image = IsStaticImage;
  animation->get_static_image = GetStaticImage;
  animation->get_size = GetSize;
  animation->get_iter = GetIter;
}

static void zoetra_flic_animation_init(ZoetraFlicAnimation* animation) {
  animation->state = nullptr;
}

static void zoetra_flic_iter_class_init(ZoetraFlicIterClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = IterFinalize;
  GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
  iter->get_delay_time = GetDelayTime;
  iter->get_pixbuf = GetPixbuf;
  iter->on_currently_loading_frame = OnCurrentlyLoadingFrame;
  iter->advance = Advance;
}

static void zoetra_flic_iter_init(ZoetraFlicIter* iter) {
  // As GLib does when a small allocation fails: no exception crosses its
  // frames.
  iter->state = new (std::nothrow) IterState;
  if (iter->state == nullptr) g_error("zoetra: no memory for an animation iterator");
}

}  // extern "C"

namespace zoetra::pixbuf {

GdkPixbuf* NewFirstFrame(const Bytes& bytes, GError** error) {
  const flic::FlicHeader header = flic::ReadFlicHeader(bytes.data(), bytes.size());
  if (!AcceptHeader(header, error)) return nullptr;
  FrameWalk walk(bytes);
  if (!walk.Start(error)) return nullptr;
  return static_cast<GdkPixbuf*>(g_object_ref(walk.Pixbuf()));
}

GdkPixbufAnimation* NewFlicAnimation(Bytes bytes, GError** error) {
  const flic::FlicHeader header = flic::ReadFlicHeader(bytes.data(), bytes.size());
  if (!AcceptHeader(header, error)) return nullptr;
  auto state = std::make_unique<AnimationState>();
  state->bytes = std::move(bytes);  // the buffer stays where it is
  state->first = NewFirstFrame(state->bytes, error);
  if (state->first == nullptr) return nullptr;
  const flic::FlicDecoder decoder(state->bytes.data(),
                                  static_cast<std::int64_t>(state->bytes.size()));
  state->width = decoder.Width();
  state->height = decoder.Height();
  state->delay = decoder.PlaySpeed();
  const std::int32_t records =
      flic::CountFlicFrameRecords(decoder.File(), decoder.FileSize(), decoder.FirstFrameOffset());
  state->held = std::max<int>(flic::FlicFramesHeld(decoder.Frames(), records), 1);
  auto* animation =
      static_cast<ZoetraFlicAnimation*>(g_object_new(zoetra_flic_animation_get_type(), nullptr));
  animation->state = state.release();
  return GDK_PIXBUF_ANIMATION(animation);
}

}  // namespace zoetra::pixbuf
