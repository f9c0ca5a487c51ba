// The stand-in's values as the text a form saves them in, and events bound
// by the name of a handler: what a control's table of published properties
// is built from.
//
// Texts: Boolean "True"/"False" (any case when read); Integer in decimal;
// TColor as clBlack, clWhite, clBtnFace or $00BBGGRR; TCursor as crDefault,
// crDrag or a number; TDragMode as dmManual/dmAutomatic. Free text is saved
// quoted, Pascal-style: runs in quotes with '' for a quote and #NN for a
// control character between them ('it''s'#13#10'ok'; '' is empty).
//
// Events: a host names its handlers in a TEventHandlers table; an event
// bound by name calls that handler and reads back as its name. A handler
// assigned in code reads as "".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/controls.h"
#include "platform/export.h"

namespace platform {

// Names and identifiers as the framework compares them: without regard to
// case.
ZOETRA_API bool SameText(std::string_view a, std::string_view b);
ZOETRA_API std::string_view TrimText(std::string_view text);
ZOETRA_API bool IsIdentifier(std::string_view text);

ZOETRA_API std::string BoolText(bool value);
ZOETRA_API std::optional<bool> ParseBool(std::string_view text);
// A decimal integer within [low, high].
ZOETRA_API std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t low,
                                                    std::int64_t high);
ZOETRA_API std::string ColourText(TColor colour);
ZOETRA_API std::optional<TColor> ParseColour(std::string_view text);
constexpr TCursor crDefault = 0;
ZOETRA_API std::string CursorText(TCursor cursor);
ZOETRA_API std::optional<TCursor> ParseCursor(std::string_view text);
ZOETRA_API std::string DragModeText(TDragMode mode);
ZOETRA_API std::optional<TDragMode> ParseDragMode(std::string_view text);
ZOETRA_API std::string QuoteText(std::string_view text);
// nullopt for a text that is not quoted runs and #NN codes.
ZOETRA_API std::optional<std::string> UnquoteText(std::string_view text);

// Named event handlers a host offers to restored events. An event takes a
// handler of its own shape: TStartDragEvent has the shape of TNotifyEvent,
// and TEndDragEvent that of TDragDropEvent, so they share handlers.
class ZOETRA_API TEventHandlers {
 public:
  using Handler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TDragDropEvent,
                               TDragOverEvent>;

  // A handler of the same name is replaced.
  void Add(const std::string& name, Handler handler);
  const Handler* Find(const std::string& name) const;

 private:
  std::map<std::string, Handler> handlers_;
};

// Held by an event that was bound by name, so the name can be read back.
template <class Fn>
struct TNamedHandler {
  std::string Name;
  Fn Call;
  template <class... Args>
  void operator()(Args&&... args) const {
    Call(std::forward<Args>(args)...);
  }
};

// The name the event was bound by, or "".
template <class Fn>
std::string HandlerName(const Fn& event) {
  const auto* named = event.template target<TNamedHandler<Fn>>();
  return named ? named->Name : std::string();
}

// Binds event to the handler of that name ("" clears it). False, and the
// event unchanged, when handlers holds no such handler of the event's shape.
template <class Fn>
bool BindHandler(Fn& event, std::string_view name, const TEventHandlers* handlers) {
  if (name.empty()) {
    event = nullptr;
    return true;
  }
  if (!handlers || !IsIdentifier(name)) return false;
  const TEventHandlers::Handler* handler = handlers->Find(std::string(name));
  const Fn* call = handler ? std::get_if<Fn>(handler) : nullptr;
  if (!call || !*call) return false;
  event = TNamedHandler<Fn>{std::string(name), *call};
  return true;
}

}  // namespace platform
