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

// --- text forms of values ---

bool SameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsIdentifier(std::string_view text) {
  const auto head = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  const auto tail = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  return !text.empty() && head(static_cast<unsigned char>(text[0])) &&
         std::ranges::all_of(text.substr(1), [&](char c) {
           return tail(static_cast<unsigned char>(c));
         });
}

std::string BoolText(bool value) { return value ? "True" : "False"; }

std::optional<bool> ParseBool(std::string_view text) {
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  return std::nullopt;
}

std::optional<std::int64_t> ParseInteger(std::string_view text,
                                         std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

struct NamedColour {
  const char* Name;
  TColor Value;
};
constexpr NamedColour ColourNames[] = {
    {"clBlack", clBlack}, {"clWhite", clWhite}, {"clBtnFace", clBtnFace}};

std::string ColourText(TColor colour) {
  for (const NamedColour& c : ColourNames) {
    if (c.Value == colour) return c.Name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<std::uint32_t>(colour));
  return text;
}

std::optional<TColor> ParseColour(std::string_view text) {
  for (const NamedColour& c : ColourNames) {
    if (SameText(text, c.Name)) return c.Value;
  }
  if (text.size() < 2 || text.size() > 9 || text[0] != '$') return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + 1, end, value, 16);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return static_cast<TColor>(value);
}

constexpr TCursor crDefault = 0;

std::string CursorText(TCursor cursor) {
  if (cursor == crDefault) return "crDefault";
  if (cursor == crDrag) return "crDrag";
  return std::to_string(cursor);
}

std::optional<TCursor> ParseCursor(std::string_view text) {
  if (SameText(text, "crDefault")) return crDefault;
  if (SameText(text, "crDrag")) return crDrag;
  const auto value = ParseInteger(text, std::numeric_limits<TCursor>::min(),
                                  std::numeric_limits<TCursor>::max());
  if (!value) return std::nullopt;
  return static_cast<TCursor>(*value);
}

std::string DragModeText(TDragMode mode) {
  return mode == TDragMode::dmAutomatic ? "dmAutomatic" : "dmManual";
}

std::optional<TDragMode> ParseDragMode(std::string_view text) {
  if (SameText(text, "dmManual")) return TDragMode::dmManual;
  if (SameText(text, "dmAutomatic")) return TDragMode::dmAutomatic;
  return std::nullopt;
}

// Saved strings: quoted runs with '' for a quote, #NN for control
// characters between them; '' for the empty string.
std::string QuoteText(std::string_view text) {
  std::string out;
  bool open = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      if (open) out += '\'';
      open = false;
      out += '#' + std::to_string(byte);
      continue;
    }
    if (!open) out += '\'';
    open = true;
    out += c;
    if (c == '\'') out += '\'';
  }
  if (open) out += '\'';
  return out.empty() ? "''" : out;
}

std::optional<std::string> UnquoteText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  if (text.empty()) return std::nullopt;
  while (i < text.size()) {
    if (text[i] == '#') {
      std::size_t end = i + 1;
      while (end < text.size() &&
             std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
      const auto code = ParseInteger(text.substr(i + 1, end - i - 1), 0, 255);
      if (!code) return std::nullopt;
      out += static_cast<char>(*code);
      i = end;
    } else if (text[i] == '\'') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;  // unterminated
        if (text[i] != '\'') {
          out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          break;
        }
      }
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// --- events ---

// Held by an event that was set by name, so the name can be read back.
template <class Fn>
struct NamedHandler {
  std::string Name;
  Fn Call;
  template <class... Args>
  void operator()(Args&&... args) const {
    Call(std::forward<Args>(args)...);
  }
};

template <class Fn>
std::string HandlerName(const Fn& event) {
  const auto* named = event.template target<NamedHandler<Fn>>();
  return named ? named->Name : std::string();
}

template <class Fn>
bool BindHandler(Fn& event, std::string_view text,
                 const TEventHandlers* handlers) {
  if (text.empty()) {
    event = nullptr;
    return true;
  }
  if (!handlers || !IsIdentifier(text)) return false;
  const TEventHandlers::Handler* handler = handlers->Find(std::string(text));
  const Fn* call = handler ? std::get_if<Fn>(handler) : nullptr;
  if (!call || !*call) return false;
  event = NamedHandler<Fn>{std::string(text), *call};
  return true;
}

// --- the table ---

using Getter = std::function<std::string(const TZoetra&)>;
using Setter =
    std::function<bool(TZoetra&, std::string_view, const TEventHandlers*)>;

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
  if (name.empty()) return true;
  if (!IsIdentifier(name)) return false;
  if (!control.Owner()) return true;
  return std::ranges::none_of(
      control.Owner()->Components(), [&](const TComponent* other) {
        return other != &control && SameText(other->Name(), name);
      });
}

std::vector<Entry> BuildTable() {
  std::vector<Entry> table;
  table.push_back(
      {{"Name", "TComponentName", "", false},
       false,
       [](const TZoetra& c) { return c.Name(); },
       [](TZoetra& c, std::string_view text, const TEventHandlers*) {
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
  const Entry* Property;
  std::string Text;
};

std::optional<Assignment> ParseLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const Entry* entry = FindEntry(Trim(line.substr(0, equals)));
  if (!entry) return std::nullopt;
  const std::string_view value = Trim(line.substr(equals + 1));
  if (!entry->Quoted) return Assignment{entry, std::string(value)};
  std::optional<std::string> text = UnquoteText(value);
  if (!text) return std::nullopt;
  return Assignment{entry, std::move(*text)};
}

}  // namespace

void TEventHandlers::Add(const std::string& name, Handler handler) {
  handlers_.insert_or_assign(name, std::move(handler));
}

const TEventHandlers::Handler* TEventHandlers::Find(
    const std::string& name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

const std::vector<TPublishedProperty>& PublishedProperties() {
  static const std::vector<TPublishedProperty> list = [] {
    std::vector<TPublishedProperty> infos;
    for (const Entry& e : Table()) infos.push_back(e.Info);
    return infos;
  }();
  return list;
}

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

bool SetPropertyText(TZoetra& control, std::string_view name,
                     std::string_view text, const TEventHandlers* handlers) {
  const Entry* entry = FindEntry(name);
  return entry && entry->Set(control, text, handlers);
}

std::string SaveProperties(const TZoetra& control) {
  std::string out;
  for (const Entry& e : Table()) {
    const std::string value = e.Get(control);
    if (value == e.Info.Default) continue;
    out += e.Info.Name + " = " + (e.Quoted ? QuoteText(value) : value) + "\n";
  }
  return out;
}

bool LoadProperties(TZoetra& control, std::string_view text,
                    const TEventHandlers* handlers) {
  std::vector<Assignment> assignments;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    std::optional<Assignment> a = ParseLine(line);
    if (!a) return false;
    assignments.push_back(std::move(*a));
  }
  bool allSet = true;
  for (const Assignment& a : assignments) {
    allSet = a.Property->Set(control, a.Text, handlers) && allSet;
  }
  return allSet;
}
