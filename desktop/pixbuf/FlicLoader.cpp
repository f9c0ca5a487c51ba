// The gdk-pixbuf loader module for FLIC animations: its format (fill_info)
// and its ways in (fill_vtable): a static image (frame 1) from a file, an
// animation from a file, and incremental loading, which gathers the bytes
// it is given and decodes them once the whole file is there (the size its
// header claims) or at the end, whichever comes first.
//
// A file is read up to the size its header claims, at most 2^31 - 1 bytes
// (as the control reads it); a file that is no FLI or FLC file, whose
// picture is above 16 Mpixels, or whose frame 1 is damaged gives a GError
// and no picture.
#include <gmodule.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "desktop/pixbuf/FlicPixbuf.h"

namespace {

using zoetra::pixbuf::Bytes;
namespace flic = zoetra::flic;

void SetNoMemory(GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                      "Not enough memory for the FLIC file");
}

// The file's bytes from f: the header, then up to the size it claims.
bool ReadFile(FILE* f, Bytes* bytes, GError** error) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  try {
    bytes->resize(flic::FlicHeaderSize);
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), f));
    const flic::FlicHeader header = flic::ReadFlicHeader(bytes->data(), bytes->size());
    if (!zoetra::pixbuf::AcceptHeader(header, error)) return false;
    const std::size_t limit = static_cast<std::size_t>(zoetra::pixbuf::ReadLimit(header));
    while (bytes->size() < limit && !std::feof(f) && !std::ferror(f)) {
      const std::size_t have = bytes->size();
      bytes->resize(have + std::min(kPiece, limit - have));
      bytes->resize(have + std::fread(bytes->data() + have, 1, bytes->size() - have, f));
    }
  } catch (const std::bad_alloc&) {
    SetNoMemory(error);
    return false;
  }
  if (std::ferror(f)) {
    const int code = errno;
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(code),
                "Cannot read the FLIC file: %s", g_strerror(code));
    return false;
  }
  return true;
}

GdkPixbuf* Load(FILE* f, GError** error) {
  Bytes bytes;
  if (!ReadFile(f, &bytes, error)) return nullptr;
  try {
    return zoetra::pixbuf::NewFirstFrame(bytes, error);
  } catch (const std::bad_alloc&) {
    SetNoMemory(error);
    return nullptr;
  }
}

GdkPixbufAnimation* LoadAnimation(FILE* f, GError** error) {
  Bytes bytes;
  if (!ReadFile(f, &bytes, error)) return nullptr;
  try {
    return zoetra::pixbuf::NewFlicAnimation(std::move(bytes), error);
  } catch (const std::bad_alloc&) {
    SetNoMemory(error);
    return nullptr;
  }
}

// --- incremental loading ---

struct LoadContext {
  GdkPixbufModuleSizeFunc size_func = nullptr;
  GdkPixbufModulePreparedFunc prepared_func = nullptr;
  GdkPixbufModuleUpdatedFunc updated_func = nullptr;
  gpointer user_data = nullptr;

  Bytes bytes;
  std::int64_t limit = -1;  // the bytes to gather; known once the header is
  // Decoded and handed over, refused, or only the size was wanted: later
  // bytes are not kept.
  bool done = false;
  GError* failure = nullptr;  // why it was refused, for stop_load to say again

  ~LoadContext() {
    if (failure != nullptr) g_error_free(failure);
  }
};

// Ends the load with the failure now in ctx->failure, which error gets too.
gboolean Fail(LoadContext* ctx, GError** error) {
  ctx->done = true;
  ctx->bytes = Bytes();
  if (ctx->failure == nullptr) SetNoMemory(&ctx->failure);
  if (error != nullptr && *error == nullptr) *error = g_error_copy(ctx->failure);
  return FALSE;
}

// The header has come (or the file ended before it): checks it and asks
// for the size. False when the file is refused.
bool TakeHeader(LoadContext* ctx, GError** error) {
  const flic::FlicHeader header = flic::ReadFlicHeader(ctx->bytes.data(), ctx->bytes.size());
  if (!zoetra::pixbuf::AcceptHeader(header, &ctx->failure)) return Fail(ctx, error);
  ctx->limit = zoetra::pixbuf::ReadLimit(header);
  if (static_cast<std::int64_t>(ctx->bytes.size()) > ctx->limit)
    ctx->bytes.resize(static_cast<std::size_t>(ctx->limit));
  if (ctx->size_func != nullptr) {
    int width = header.width;
    int height = header.height;
    ctx->size_func(&width, &height, ctx->user_data);
    if (width == 0 || height == 0) {  // the caller wants the size only
      ctx->done = true;
      ctx->bytes = Bytes();
    }
  }
  return true;
}

// Decodes the bytes gathered and hands the animation over.
gboolean Finish(LoadContext* ctx, GError** error) {
  ctx->done = true;
  GdkPixbufAnimation* animation = nullptr;
  try {
    animation = zoetra::pixbuf::NewFlicAnimation(std::move(ctx->bytes), &ctx->failure);
  } catch (const std::bad_alloc&) {
    animation = nullptr;
  }
  if (animation == nullptr) return Fail(ctx, error);
  GdkPixbuf* first = gdk_pixbuf_animation_get_static_image(animation);
  if (ctx->prepared_func != nullptr) ctx->prepared_func(first, animation, ctx->user_data);
  if (ctx->updated_func != nullptr) {
    ctx->updated_func(first, 0, 0, gdk_pixbuf_get_width(first), gdk_pixbuf_get_height(first),
                      ctx->user_data);
  }
  g_object_unref(animation);  // the caller took its own reference
  return TRUE;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                   GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data,
                   GError** error) {
  auto* ctx = new (std::nothrow) LoadContext;
  if (ctx == nullptr) {
    SetNoMemory(error);
    return nullptr;
  }
  ctx->size_func = size_func;
  ctx->prepared_func = prepared_func;
  ctx->updated_func = updated_func;
  ctx->user_data = user_data;
  return ctx;
}

gboolean LoadIncrement(gpointer context, const guchar* buf, guint size, GError** error) {
  auto* ctx = static_cast<LoadContext*>(context);
  if (ctx->failure != nullptr) return Fail(ctx, error);
  if (ctx->done) return TRUE;
  std::size_t take = size;
  if (ctx->limit >= 0) {
    take = std::min<std::size_t>(take, static_cast<std::size_t>(ctx->limit) - ctx->bytes.size());
  }
  try {
    ctx->bytes.insert(ctx->bytes.end(), buf, buf + take);
  } catch (const std::bad_alloc&) {
    return Fail(ctx, error);
  }
  if (ctx->limit < 0 && ctx->bytes.size() >= static_cast<std::size_t>(flic::FlicHeaderSize)) {
    if (!TakeHeader(ctx, error)) return FALSE;
    if (ctx->done) return TRUE;
  }
  if (ctx->limit >= 0 && static_cast<std::int64_t>(ctx->bytes.size()) >= ctx->limit)
    return Finish(ctx, error);
  return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
  std::unique_ptr<LoadContext> ctx(static_cast<LoadContext*>(context));
  if (ctx->failure != nullptr) return Fail(ctx.get(), error);
  if (ctx->done) return TRUE;
  // A file that ends before its header, or before the size it claims.
  if (ctx->limit < 0) {
    if (!TakeHeader(ctx.get(), error)) return FALSE;
    if (ctx->done) return TRUE;
  }
  return Finish(ctx.get(), error);
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module) {
  module->load = Load;
  module->load_animation = LoadAnimation;
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

void fill_info(GdkPixbufFormat* info) {
  // The type word at offset 4, little-endian: FLI, FLC and the hi-colour
  // kind (which is refused with a message of its own). Below 100, so that
  // a format with a stronger signature keeps a file that also has these
  // two bytes there.
  static GdkPixbufModulePattern signature[] = {
      {const_cast<char*>("    \x11\xAF"), const_cast<char*>("xxxx  "), 80},
      {const_cast<char*>("    \x12\xAF"), const_cast<char*>("xxxx  "), 80},
      {const_cast<char*>("    \x44\xAF"), const_cast<char*>("xxxx  "), 80},
      {nullptr, nullptr, 0},
  };
  static gchar* mime_types[] = {const_cast<gchar*>("video/x-flic"),
                                const_cast<gchar*>("video/fli"),
                                const_cast<gchar*>("video/x-fli"), nullptr};
  static gchar* extensions[] = {const_cast<gchar*>("fli"), const_cast<gchar*>("flc"), nullptr};
  info->name = const_cast<gchar*>("flic");
  info->signature = signature;
  info->domain = nullptr;
  info->description = const_cast<gchar*>("FLIC animation");
  info->mime_types = mime_types;
  info->extensions = extensions;
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("MIT");
}

}  // extern "C"
