// The font object and its change notification.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gm::platform {
namespace {

// Drives a font object through its setters and records what its listeners see. Each setter stores
// the new value and then calls the subscribed callbacks with the attribute's name, so a callback
// can read the font in its changed state. Subscribe returns the id that Unsubscribe takes.
// Callbacks here also alter the listener list, or drop the font itself, while a notification is
// running.
TEST(Font, DefaultsAndNotificationsNameTheAttribute) {
  auto f = Font::CreateDefault();
  EXPECT_EQ(f->Attrs().Name, u"DejaVu Sans");
  EXPECT_EQ(f->Attrs().Size, 9 * kSizeScale);
  EXPECT_EQ(f->Attrs().Weight, 400);
  EXPECT_FALSE(f->Attrs().Bold || f->Attrs().Italic || f->Attrs().Underline || f->Attrs().Strikethrough);
  std::vector<std::u16string> seen;
  std::vector<FontAttrs> states;
  f->Subscribe([&](std::u16string_view a) {
    seen.emplace_back(a);
    states.push_back(f->Attrs());  // the new value is already stored
  });
  f->SetName(u"Courier");
  f->SetSize(125000);
  f->SetBold(true);
  f->SetItalic(true);
  f->SetUnderline(true);
  f->SetStrikethrough(true);
  f->SetWeight(300);
  f->SetCharset(204);
  f->SetCharset(204);  // unchanged: still notified
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Name", u"Size", u"Bold", u"Italic", u"Underline",
                                               u"Strikethrough", u"Weight", u"Charset", u"Charset"}));
  EXPECT_EQ(states[0].Name, u"Courier");
  EXPECT_EQ(states[1].Size, 125000);
  EXPECT_EQ(states[2].Weight, 700) << "Bold sets the weight";
  EXPECT_FALSE(states[6].Bold) << "a weight under 550 is not bold";
  // The limit itself counts as bold. Clearing Bold then sets a fixed 400; it does not bring back
  // an earlier weight such as 300.
  f->SetWeight(550);
  EXPECT_TRUE(f->Attrs().Bold);
  f->SetBold(false);
  EXPECT_EQ(f->Attrs().Weight, 400);
}

TEST(Font, ListenersMayUnsubscribeDuringANotification) {
  Font f;
  std::vector<int> calls;
  // Captured by reference because the id exists only once the next Subscribe has returned.
  int second = 0;
  const int first = f.Subscribe([&](std::u16string_view) {
    calls.push_back(1);
    f.Unsubscribe(second);  // removes the one not yet called
  });
  second = f.Subscribe([&](std::u16string_view) { calls.push_back(2); });
  int self = 0;
  self = f.Subscribe([&](std::u16string_view) {
    calls.push_back(3);
    f.Unsubscribe(self);
    f.Subscribe([&](std::u16string_view) { calls.push_back(4); });  // from the next change on
  });
  f.SetItalic(true);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  calls.clear();
  f.SetItalic(false);
  // The first listener removes `second` again, which changes nothing by now.
  EXPECT_EQ(calls, (std::vector<int>{1, 4}));
  f.Unsubscribe(first);
  f.Unsubscribe(12345);  // unknown: nothing happens
  calls.clear();
  f.SetItalic(true);
  EXPECT_EQ(calls, (std::vector<int>{4}));
}

TEST(Font, AListenerMayReleaseTheLastReference) {
  auto f = std::make_shared<Font>();
  int calls = 0;
  f->Subscribe([&](std::u16string_view) { ++calls; f.reset(); });
  f->Subscribe([&](std::u16string_view) { ++calls; });
  Font* raw = f.get();
  // The first callback drops the only shared_ptr, and the notification must end there: the second
  // listener is not called, so the count stays at 1.
  raw->SetSize(100000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f, nullptr);
}

TEST(Font, ACopyHasTheAttributesButNoListeners) {
  Font f;
  int calls = 0;
  f.Subscribe([&](std::u16string_view) { ++calls; });
  f.SetName(u"X");
  Font g(f);
  g.SetSize(1);
  EXPECT_EQ(g.Attrs().Name, u"X");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace gm::platform
