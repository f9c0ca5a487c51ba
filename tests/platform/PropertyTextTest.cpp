// The stand-in's values as text, straight through their codecs: each text a
// value reads as, what is refused, and quoting that keeps any text.
#include <gtest/gtest.h>

#include <string>

#include "platform/property_text.h"

using namespace platform;

namespace {

// Checks the codecs between property values and their texts, and the binding of events by handler
// name. Reading ignores the case of names, while writing gives one fixed spelling; a colour or
// cursor without a name is written as a number. Readers give a result that tests false for a
// refused text, and a refused binding returns false and leaves the event as it was.
TEST(PropertyText, ValuesReadAndWriteTheirTexts) {
  EXPECT_EQ(ColourText(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColourText(0x00123456), "$00123456");
  EXPECT_EQ(ParseColour("CLWHITE"), clWhite);
  EXPECT_EQ(ParseColour("$00ABCDEF"), 0x00ABCDEF);
  EXPECT_EQ(CursorText(crDrag), "crDrag");
  EXPECT_EQ(CursorText(-3), "-3");
  EXPECT_EQ(ParseCursor("crdefault"), crDefault);
  EXPECT_EQ(ParseCursor("-21"), -21);
  EXPECT_EQ(DragModeText(TDragMode::dmAutomatic), "dmAutomatic");
  EXPECT_EQ(ParseDragMode("DMMANUAL"), TDragMode::dmManual);
  EXPECT_EQ(ParseBool("tRuE"), true);
  EXPECT_EQ(ParseInteger("-7", -10, 10), -7);
}

TEST(PropertyText, TextsOfNoValueAreRefused) {
  EXPECT_FALSE(ParseColour("$"));
  EXPECT_FALSE(ParseColour("$1234567890"));
  EXPECT_FALSE(ParseColour("red"));
  EXPECT_FALSE(ParseCursor("40000"));  // outside 16 bits
  EXPECT_FALSE(ParseDragMode("dmSometimes"));
  EXPECT_FALSE(ParseBool("yes"));
  EXPECT_FALSE(ParseInteger("11", -10, 10));
  // The whole text must be the number: a trailing space is refused, though 1 is within the range.
  EXPECT_FALSE(ParseInteger("1 ", 0, 10));
  EXPECT_FALSE(ParseInteger("", 0, 10));
}

TEST(PropertyText, QuotingKeepsAnyText) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"", "''"},
      {"it's", "'it''s'"},
      {"a\r\nb", "'a'#13#10'b'"},
      {"\t", "#9"},
      {std::string("x\0y", 3), "'x'#0'y'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(QuoteText(c.text), c.quoted);
    EXPECT_EQ(UnquoteText(c.quoted), c.text);
  }
  // Refused are the empty text, though '' is the quoted form of one, an open quote, a # with no
  // number, a code too large for a byte, bare text and anything left over after a quoted part.
  for (const char* bad : {"", "'open", "#", "#256", "plain", "'a'b"}) {
    EXPECT_FALSE(UnquoteText(bad)) << bad;
  }
}

TEST(PropertyText, EventsBindByTheNameOfAHandlerOfTheirShape) {
  int clicks = 0;
  TEventHandlers handlers;
  handlers.Add("Clicked", TNotifyEvent([&](TObject*) { ++clicks; }));
  handlers.Add("Moved", TMouseMoveEvent([](TObject*, TShiftState, int, int) {}));

  TNotifyEvent event;
  ASSERT_TRUE(BindHandler(event, "Clicked", &handlers));
  event(nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(HandlerName(event), "Clicked");

  EXPECT_FALSE(BindHandler(event, "Moved", &handlers));  // another shape
  EXPECT_FALSE(BindHandler(event, "Missing", &handlers));
  EXPECT_FALSE(BindHandler(event, "Clicked", nullptr));
  EXPECT_EQ(HandlerName(event), "Clicked");  // unchanged by the refusals

  event = [](TObject*) {};
  EXPECT_EQ(HandlerName(event), "");  // assigned in code: no name
  // Binding the empty name succeeds and clears the event.
  ASSERT_TRUE(BindHandler(event, "", &handlers));
  EXPECT_FALSE(event);
}

}  // namespace
