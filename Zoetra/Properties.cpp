// The published properties of TZoetra as text (see Properties.h).
#include "Zoetra/Properties.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

using namespace platform;

namespace {

// Maps each published property of a control to a table row that holds its description, a quoting
// flag, a text getter and a text setter. Lookup, single reads and writes, saving and loading all
// go through this one table, so adding a row publishes a property to all of them. Saving walks the
// rows in order and writes those whose text differs from the default. Loading parses the whole
// text into assignments before it touches the control, so a malformed line leaves the control as
// it was.
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

// --- the table ---

using Getter = std::function<std::string(const TZoetra&)>;
using Setter =
    std::function<bool(TZoetra&, std::string_view, const TEventHandlers*)>;

// Set reports a refused value with false and must then leave the control unchanged. Get must spell
// a value exactly as Info.Default does, because saving compares the two as strings.
struct Entry {
  TPublishedProperty Info;
  bool Quoted = false;  // free text: quoted when saved
  Getter Get;
  Setter Set;
};

// The base offers its font only through a non-const accessor; reading it
// changes nothing.
const TFont& FontOf(const TZoetra& control) {
  return *const_cast<TZoetra&>(control).Font();
}

// The getter and setter may be lambdas or pointers to member functions, since std::function calls
// both with the control first. Text that ParseBool rejects never reaches set.
Entry Boolean(const char* name, bool byDefault,
              std::function<bool(const TZoetra&)> get,
              std::function<void(TZoetra&, bool)> set) {
  return {{name, "Boolean", BoolText(byDefault), false},
          false,
          [get](const TZoetra& c) { return BoolText(get(c)); },
          [set](TZoetra& c, std::string_view text, const TEventHandlers*) {
            const auto value = ParseBool(text);
            if (value) set(c, *value);
            return value.has_value();
          }};
}

// The smallest accepted value is low and the largest is Int32Max, so the 64-bit result fits the
// cast to int. With low 0, as for Width, "-5" is refused; with Int32Min, as for Left, it is set.
Entry Integer(const char* name, const char* byDefault, std::int64_t low,
              std::function<int(const TZoetra&)> get,
              std::function<void(TZoetra&, int)> set) {
  return {{name, "Integer", byDefault, false},
          false,
          [get](const TZoetra& c) { return std::to_string(get(c)); },
          [set, low](TZoetra& c, std::string_view text, const TEventHandlers*) {
            const auto value = ParseInteger(text, low, Int32Max);
            if (value) set(c, static_cast<int>(*value));
            return value.has_value();
          }};
}

// Any string is accepted, so the setter has no refusal path. Quoted affects saved text alone: get
// and set both deal in the bare string.
Entry Text(const char* name, const char* typeName, const char* byDefault,
           std::function<std::string(const TZoetra&)> get,
           std::function<void(TZoetra&, std::string_view)> set) {
  return {{name, typeName, byDefault, false},
          true,
          std::move(get),
          [set](TZoetra& c, std::string_view text, const TEventHandlers*) {
            set(c, text);
            return true;
          }};
}

// One template serves events of different shapes: the member pointer picks the field that
// HandlerName reads and BindHandler fills. The default is empty, so an event that reads as "" is
// left out of a save.
template <class Fn>
Entry Event(const char* name, const char* typeName, Fn TZoetra::*member) {
  return {{name, typeName, "", true},
          false,
          [member](const TZoetra& c) { return HandlerName(c.*member); },
          [member](TZoetra& c, std::string_view text,
                   const TEventHandlers* handlers) {
            return BindHandler(c.*member, text, handlers);
          }};
}

// Empty, or an identifier that no other component of the owner has.
bool NameIsFree(const TZoetra& control, std::string_view name) {
  // Several components may be unnamed at once, so the empty name skips the duplicate search.
  if (name.empty()) return true;
  if (!IsIdentifier(name)) return false;
  if (!control.Owner()) return true;
  // The control itself is left out of the search, so giving it its present name again, even in
  // other letter case, is no clash.
  return std::ranges::none_of(
      control.Owner()->Components(), [&](const TComponent* other) {
        return other != &control && SameText(other->Name(), name);
      });
}

// Row order is also the order of PublishedProperties and of the saved lines. Names must differ by
// more than letter case, because FindEntry stops at the first match.
std::vector<Entry> BuildTable() {
  std::vector<Entry> table;
  table.push_back(
      {{"Name", "TComponentName", "", false},
       false,
       [](const TZoetra& c) { return c.Name(); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
         // Checked before SetName so that a refused name leaves the old one in place. The row
         // needs no quoting: an accepted name is an identifier or empty, and the empty one equals
         // the default and is not saved.
         if (!NameIsFree(c, text)) return false;
         c.SetName(std::string(text));
         return true;
       }});
  table.push_back(Integer(
      "Left", "0", Int32Min, [](const TZoetra& c) { return c.Left(); },
      [](TZoetra& c, int v) { c.SetLeft(v); }));
  table.push_back(Integer(
      "Top", "0", Int32Min, [](const TZoetra& c) { return c.Top(); },
      [](TZoetra& c, int v) { c.SetTop(v); }));
  table.push_back(Integer(
      "Width", "128", 0, [](const TZoetra& c) { return c.Width(); },
      [](TZoetra& c, int v) { c.SetWidth(v); }));
  table.push_back(Integer(
      "Height", "128", 0, [](const TZoetra& c) { return c.Height(); },
      [](TZoetra& c, int v) { c.SetHeight(v); }));
  // The default has to match what CursorText writes for it; another spelling would make an
  // untouched control save this line.
  table.push_back(
      {{"DragCursor", "TCursor", "crDrag", false},
       false,
       [](const TZoetra& c) { return CursorText(c.DragCursor); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
         const auto value = ParseCursor(text);
         if (value) c.DragCursor = *value;
         return value.has_value();
       }});
  table.push_back(
      {{"DragMode", "TDragMode", "dmManual", false},
       false,
       [](const TZoetra& c) { return DragModeText(c.DragMode); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
         const auto value = ParseDragMode(text);
         if (value) c.DragMode = *value;
         return value.has_value();
       }});
  table.push_back(Boolean(
      "Enabled", true, [](const TZoetra& c) { return c.Enabled(); },
      [](TZoetra& c, bool v) { c.SetEnabled(v); }));
  // The font is split into rows that each write one member of the control's own font object, so a
  // saved text can change the size and keep the name.
  table.push_back(Text(
      "Font.Name", "TFontName", "Sans",
      [](const TZoetra& c) { return FontOf(c).Name; },
      [](TZoetra& c, std::string_view v) { c.Font()->Name = std::string(v); }));
  table.push_back(Integer(
      "Font.Size", "8", Int32Min,
      [](const TZoetra& c) { return FontOf(c).Size; },
      [](TZoetra& c, int v) { c.Font()->Size = v; }));
  table.push_back(
      {{"Font.Color", "TColor", "clBlack", false},
       false,
       [](const TZoetra& c) { return ColourText(FontOf(c).Color); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
         const auto value = ParseColour(text);
         if (value) c.Font()->Color = *value;
         return value.has_value();
       }});
  table.push_back(Text(
      "Hint", "string", "", [](const TZoetra& c) { return c.Hint; },
      [](TZoetra& c, std::string_view v) { c.Hint = std::string(v); }));
  table.push_back(Boolean("NoPaintLoad", false, &TZoetra::GetNoPaintLoad,
                          &TZoetra::SetNoPaintLoad));
  table.push_back(Boolean("HideFlicWindow", false, &TZoetra::GetHideFlicWindow,
                          &TZoetra::SetHideFlicWindow));
  table.push_back(Boolean("NotifyMessages", true, &TZoetra::GetNotifyMessages,
                          &TZoetra::SetNotifyMessages));
  table.push_back(Boolean("StatusMessages", true, &TZoetra::GetStatusMessages,
                          &TZoetra::SetStatusMessages));
  table.push_back(Boolean("Stretchable", false, &TZoetra::GetStretchable,
                          &TZoetra::SetStretchable));
  table.push_back(
      Boolean("AutoPlay", false, &TZoetra::GetAutoPlay, &TZoetra::SetAutoPlay));
  table.push_back(Boolean(
      "ParentColor", false, [](const TZoetra& c) { return c.ParentColor; },
      [](TZoetra& c, bool v) { c.ParentColor = v; }));
  table.push_back(Boolean(
      "ParentFont", true, [](const TZoetra& c) { return c.ParentFont; },
      [](TZoetra& c, bool v) { c.ParentFont = v; }));
  table.push_back(Boolean(
      "ParentShowHint", true, [](const TZoetra& c) { return c.ParentShowHint; },
      [](TZoetra& c, bool v) { c.ParentShowHint = v; }));
  // The stand-in's menus cannot be made: none is the only value.
  table.push_back(
      {{"PopupMenu", "TPopupMenu", "", false},
       false,
       [](const TZoetra&) { return std::string(); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
         // The getter's constant "" equals the default, so this row is never saved. Setting ""
         // still drops a menu that was assigned in code.
         if (!text.empty()) return false;
         c.PopupMenu = nullptr;
         return true;
       }});
  table.push_back(Boolean(
      "ShowHint", false, [](const TZoetra& c) { return c.ShowHint; },
      [](TZoetra& c, bool v) { c.ShowHint = v; }));
  table.push_back(Boolean(
      "Visible", true, [](const TZoetra& c) { return c.Visible(); },
      [](TZoetra& c, bool v) { c.SetVisible(v); }));
  // The handler type is given explicitly, so a row whose type does not match its member fails to
  // compile.
  table.push_back(
      Event<TNotifyEvent>("OnClick", "TNotifyEvent", &TZoetra::OnClick));
  table.push_back(
      Event<TNotifyEvent>("OnDblClick", "TNotifyEvent", &TZoetra::OnDblClick));
  table.push_back(Event<TDragDropEvent>("OnDragDrop", "TDragDropEvent",
                                        &TZoetra::OnDragDrop));
  table.push_back(Event<TDragOverEvent>("OnDragOver", "TDragOverEvent",
                                        &TZoetra::OnDragOver));
  table.push_back(
      Event<TEndDragEvent>("OnEndDrag", "TEndDragEvent", &TZoetra::OnEndDrag));
  table.push_back(
      Event<TMouseEvent>("OnMouseDown", "TMouseEvent", &TZoetra::OnMouseDown));
  table.push_back(Event<TMouseMoveEvent>("OnMouseMove", "TMouseMoveEvent",
                                         &TZoetra::OnMouseMove));
  table.push_back(
      Event<TMouseEvent>("OnMouseUp", "TMouseEvent", &TZoetra::OnMouseUp));
  table.push_back(
      Event<TNotifyEvent>("OnPaint", "TNotifyEvent", &TZoetra::OnPaint));
  table.push_back(Event<TStartDragEvent>("OnStartDrag", "TStartDragEvent",
                                         &TZoetra::OnStartDrag));
  return table;
}

const std::vector<Entry>& Table() {
  // Built on the first call and not changed afterwards, so pointers to its entries stay valid
  // until the program's static objects are destroyed.
  static const std::vector<Entry> table = BuildTable();
  return table;
}

const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : Table()) {
    if (SameText(e.Info.Name, name)) return &e;
  }
  return nullptr;
}

// One parsed line of a saved text: the property and its value as text.
struct Assignment {
  // Points into the static table and is not owned.
  const Entry* Property;
  std::string Text;
};

// Splits at the first equals sign, so a value may contain more of them: Hint = "a=b" gives the
// name Hint and the quoted value "a=b". The value's type is not checked here; Set does that later.
std::optional<Assignment> ParseLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const Entry* entry = FindEntry(TrimText(line.substr(0, equals)));
  if (!entry) return std::nullopt;
  const std::string_view value = TrimText(line.substr(equals + 1));
  if (!entry->Quoted) return Assignment{entry, std::string(value)};
  std::optional<std::string> text = UnquoteText(value);
  // Bad quoting counts as a malformed line, which makes LoadProperties reject the whole text.
  if (!text) return std::nullopt;
  return Assignment{entry, std::move(*text)};
}

}  // namespace

const std::vector<TPublishedProperty>& PublishedProperties() {
  // Copies the descriptions once, so callers get a plain list without the getters and setters.
  static const std::vector<TPublishedProperty> list = [] {
    std::vector<TPublishedProperty> infos;
    for (const Entry& e : Table()) infos.push_back(e.Info);
    return infos;
  }();
  return list;
}

// The result points into the internal table, not into the list from PublishedProperties, so it
// cannot be turned into an index of that list.
const TPublishedProperty* FindProperty(std::string_view name) {
  const Entry* entry = FindEntry(name);
  return entry ? &entry->Info : nullptr;
}

std::optional<std::string> GetPropertyText(const TZoetra& control,
                                           std::string_view name) {
  const Entry* entry = FindEntry(name);
  if (!entry) return std::nullopt;
  return entry->Get(control);
}

// The text is taken as it stands, without unquoting: quote marks passed for Hint become part of
// the hint.
bool SetPropertyText(TZoetra& control, std::string_view name,
                     std::string_view text, const TEventHandlers* handlers) {
  const Entry* entry = FindEntry(name);
  return entry && entry->Set(control, text, handlers);
}

std::string SaveProperties(const TZoetra& control) {
  std::string out;
  for (const Entry& e : Table()) {
    const std::string value = e.Get(control);
    // Values at their default are left out, so loading the result into a control that is not new
    // leaves those properties as they are there.
    if (value == e.Info.Default) continue;
    // LoadProperties cuts the text at line feeds before it unquotes, so each written value has to
    // stay on one line.
    out += e.Info.Name + " = " + (e.Quoted ? QuoteText(value) : value) + "\n";
  }
  return out;
}

bool LoadProperties(TZoetra& control, std::string_view text,
                    const TEventHandlers* handlers) {
  std::vector<Assignment> assignments;
  while (!text.empty()) {
    // Without a further line feed, find gives npos, the largest size_t, and min turns it into the
    // end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimText(text.substr(0, end));
    // The last line may have no line feed to skip, and remove_prefix must not go past the end. For
    // "A\nB" the first pass removes 2 characters; the second has end 1 and size 1 and removes 1,
    // not 2.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    std::optional<Assignment> a = ParseLine(line);
    if (!a) return false;
    assignments.push_back(std::move(*a));
  }
  bool allSet = true;
  // A property named on two lines is set twice, and the later accepted value stands. An empty text
  // sets nothing and gives true.
  for (const Assignment& a : assignments) {
    // Set stands left of && so that it still runs after an earlier value was refused.
    allSet = a.Property->Set(control, a.Text, handlers) && allSet;
  }
  return allSet;
}
