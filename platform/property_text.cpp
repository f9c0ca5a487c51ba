// The stand-in's values as text, and events bound by name (see
// property_text.h).
#include "platform/property_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace platform {
namespace {

// Converts booleans, integers, colours, cursors, drag modes and strings to text and back, mostly
// as pairs of a writer and a parser that returns nullopt for text it does not accept. The parsers
// match the whole text and do not strip blanks, so padded input has to go through TrimText first.
// Fixed names are compared through SameText, and ParseInteger does the range checks for cursor
// numbers and #NN codes. The handler table at the end is a map that BindHandler searches when an
// event is bound by name.
struct NamedColour {
  const char* Name;
  TColor Value;
};
// ColourText and ParseColour both search this table, so an entry added here is written and read
// alike.
constexpr NamedColour ColourNames[] = {
    {"clBlack", clBlack}, {"clWhite", clWhite}, {"clBtnFace", clBtnFace}};

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  // The parameters are unsigned char because std::toupper is undefined for the negative values a
  // plain char can hold.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

// The result is a view into the caller's characters, so it must not outlive them. A line feed is
// not treated as blank.
std::string_view TrimText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsIdentifier(std::string_view text) {
  const auto head = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  const auto tail = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  // The empty test has to come first: text[0] needs a character, and substr(1) throws on an empty
  // view.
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
  // ptr stops at the first character that is not part of the number, so "12a" fails on ptr != end;
  // a value too big for 64 bits fails through ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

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
  // Nine characters are '$' and eight hex digits, the most that fit in 32 bits. Shorter forms are
  // read too: "$FF" gives 255.
  if (text.size() < 2 || text.size() > 9 || text[0] != '$') return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + 1, end, value, 16);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return static_cast<TColor>(value);
}

std::string CursorText(TCursor cursor) {
  if (cursor == crDefault) return "crDefault";
  if (cursor == crDrag) return "crDrag";
  return std::to_string(cursor);
}

std::optional<TCursor> ParseCursor(std::string_view text) {
  if (SameText(text, "crDefault")) return crDefault;
  if (SameText(text, "crDrag")) return crDrag;
  // The limits of TCursor are the range, so the narrowing cast below cannot change the value.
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
      // A control character ends the open run and the next ordinary one starts a new run: a, CR, b
      // becomes 'a'#13'b'.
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
  // Only empty input leaves out empty, and it needs the pair of quotes because UnquoteText rejects
  // a text of no characters.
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
      // A '#' without digits passes an empty text and is refused, as is #300. Any code up to 255
      // is accepted, so #65 gives 'A'.
      const auto code = ParseInteger(text.substr(i + 1, end - i - 1), 0, 255);
      if (!code) return std::nullopt;
      out += static_cast<char>(*code);
      i = end;
    } else if (text[i] == '\'') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;  // unterminated
        if (text[i] != '\'') {
          // A quote followed by another is one literal quote, and both are consumed; a quote on
          // its own ends the run, leaving i on it for the step after the loop.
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

void TEventHandlers::Add(const std::string& name, Handler handler) {
  handlers_.insert_or_assign(name, std::move(handler));
}

// The pointer refers into the map, where it survives adding other names; adding the same name
// again changes the handler behind it. Names must match exactly, case included.
const TEventHandlers::Handler* TEventHandlers::Find(const std::string& name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace platform
