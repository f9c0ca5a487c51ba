// The published properties of TZoetra, by name and as text: what a form
// designer saves with a form and a host may save and restore.
//
//   std::string saved = SaveProperties(player);       // "AutoPlay = True\n..."
//   LoadProperties(other, saved);
//   SetPropertyText(player, "Stretchable", "True");
//
// The list (PublishedProperties) holds the control's own six options and
// OnPaint, the properties of its bases that it publishes (DragCursor,
// DragMode, Enabled, Font, ParentColor, ParentFont, ParentShowHint,
// PopupMenu, ShowHint, Visible and the mouse and drag events) and what the
// bases publish themselves: Name, Left, Top, Width, Height and Hint. Font is
// published as its parts Font.Name, Font.Size and Font.Color. Color is not
// published.
//
// Property names match without regard to case. Values read and write as the
// stand-in's texts (platform/property_text.h); strings as they are.
// PopupMenu: the stand-in's menus cannot be made, so its only value is
// "" (none). Name must be empty or an identifier that no other component of
// the same owner has. Width and Height must not be negative.
//
// Events: the text is the name of a handler. A host that wants events
// restored names its handlers in a TEventHandlers table and passes it to
// SetPropertyText/LoadProperties. "" clears an event. A handler assigned in
// code without a name reads as "" and is not saved.
//
// Saved text: one "Name = value" line per property whose value differs
// from its default, in list order; string values quoted (QuoteText), so any
// text survives the round trip.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/export.h"
#include "platform/property_text.h"

struct TPublishedProperty {
  std::string Name;
  std::string TypeName;  // "Boolean", "Integer", "TNotifyEvent", ...
  std::string Default;   // the text a new control reads
  bool IsEvent = false;
};

// Named event handlers for restored events (platform/property_text.h).
using platform::TEventHandlers;

// In the order they are saved.
ZOETRA_API const std::vector<TPublishedProperty>& PublishedProperties();
ZOETRA_API const TPublishedProperty* FindProperty(std::string_view name);

// nullopt for a name that is not published.
ZOETRA_API std::optional<std::string> GetPropertyText(const TZoetra& control,
                                                      std::string_view name);
// False, and the control unchanged, for an unknown name, a value the
// property's type does not take, or a handler name that handlers does not
// hold with the event's shape.
ZOETRA_API bool SetPropertyText(TZoetra& control, std::string_view name,
                                std::string_view text,
                                const TEventHandlers* handlers = nullptr);

ZOETRA_API std::string SaveProperties(const TZoetra& control);
// Restores what SaveProperties wrote. A text with a line that is not
// "Name = value" or names no published property changes nothing and gives
// false. Otherwise every line is set in order; a value that is refused is
// skipped (the rest still apply) and the result is false.
ZOETRA_API bool LoadProperties(TZoetra& control, std::string_view text,
                               const TEventHandlers* handlers = nullptr);
