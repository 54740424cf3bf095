// Target capture, text-box context and the key sequences over the in-memory
// accessibility tree and key sender.
#include <gtest/gtest.h>

#include <thread>

#include "insertion/DefaultTextInsertionOperations.h"
#include "insertion/PasteTargetReader.h"
#include "insertion/TextBoxContextCaptureService.h"
#include "platform/accessibility/FakeAccessibilityTree.h"
#include "platform/accessibility/Utf16Text.h"
#include "platform/keys/FakeKeySender.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using platform::FakeAccessibilityTree;

struct Field {
  FakeAccessibilityTree tree;
  platform::AccessibilityElementRef app = tree.addElement({{"AXRole", "AXApplication"}});
  platform::AccessibilityElementRef window = tree.addElement({{"AXRole", "AXWindow"}}, app);
  platform::AccessibilityElementRef field = tree.addElement({{"AXRole", "AXTextArea"}}, window);

  explicit Field(std::string value = "hello") {
    tree.setApplication(77, app);
    tree.setElementAttribute(app, "AXFocusedUIElement", field);
    tree.setElementAttribute(field, "AXWindow", window);
    tree.setAttribute(field, "AXValue", value);
    tree.setAttribute(field, "AXNumberOfCharacters", std::to_string(platform::utf16Length(value)));
    tree.setAttribute(field, "AXSelectedTextRange", "0,0");
    tree.setSettable(field, "AXValue", true);
  }
};

TEST(PasteTargetReader, CapturesTheFocusedFieldWithOrWithoutDetails) {
  Field f("hello");
  f.tree.setAttribute(f.field, "AXSelectedTextRange", "1,3");
  PasteTargetReader reader(f.tree);
  auto detailed = reader.captureTarget(77, true);
  ASSERT_TRUE(detailed.has_value());
  EXPECT_EQ(detailed->element, f.field);
  EXPECT_EQ(detailed->window, f.window);
  EXPECT_FALSE(detailed->isSecure);
  EXPECT_EQ(detailed->role, "AXTextArea");
  EXPECT_EQ(detailed->isValueSettable, true);
  EXPECT_EQ(detailed->characterCount, 5);
  EXPECT_EQ(detailed->selectionLength, 3);
  auto plain = reader.captureTarget(77, false);
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->role || plain->isValueSettable || plain->characterCount || plain->selectionLength);
  EXPECT_EQ(reader.captureTarget(78, true), std::nullopt);

  f.tree.setAttribute(f.field, "AXSubrole", "AXSecureTextField");
  EXPECT_TRUE(reader.captureTarget(77, false)->isSecure);
  f.tree.setSettable(f.field, "AXValue", std::nullopt);
  EXPECT_EQ(reader.captureTarget(77, true)->isValueSettable, std::nullopt);
}

TEST(PasteTargetReader, AFileManagerWithNothingFocusedIsNoPasteTarget) {
  Field f;
  PasteTargetReader reader(f.tree);
  EXPECT_EQ(reader.classifyTarget(77, std::nullopt, "org.gnome.Nautilus", true), PasteTargetClassValue::likelyEditable);
  f.tree.setElementAttribute(f.app, "AXFocusedUIElement", nullptr);
  EXPECT_EQ(reader.classifyTarget(77, std::nullopt, "org.gnome.Nautilus", true), PasteTargetClassValue::notEditable);
  EXPECT_EQ(reader.classifyTarget(77, std::nullopt, "org.gnome.TextEditor", true), PasteTargetClassValue::likelyEditable);
}

class TextBox : public ::testing::Test {
 protected:
  std::optional<TextBoxContext> capture(Field& f) {
    TextBoxContextCaptureService service(f.tree, [] { return true; });
    return service.captureFocusedText(77);
  }
};

TEST_F(TextBox, ReadsUpTo240UnitsAroundTheCaretInUtf16) {
  // An emoji (two UTF-16 units) early in the field shifts every offset.
  std::string value = "😀";
  for (int i = 0; i < 4998; ++i) value += static_cast<char>('a' + i % 26);
  Field f(value);
  f.tree.setAttribute(f.field, "AXSelectedTextRange", "1000,0");
  const auto context = capture(f);
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->selectionStart, 1000);
  EXPECT_EQ(context->selectionLength, 0);
  EXPECT_EQ(*context->beforeText, value.substr(4 + 760 - 2, 240));
  EXPECT_EQ(*context->afterText, value.substr(4 + 1000 - 2, 240));
  EXPECT_EQ(context->selectedText, "");
}

TEST_F(TextBox, EdgesOfTheFieldAndLongSelections) {
  Field f(std::string(700, 'x') + "tail");
  f.tree.setAttribute(f.field, "AXSelectedTextRange", "0,0");
  auto atStart = capture(f);
  ASSERT_TRUE(atStart.has_value());
  EXPECT_EQ(atStart->beforeText, "");
  EXPECT_EQ(atStart->afterText->size(), 240u);

  f.tree.setAttribute(f.field, "AXSelectedTextRange", "100,600");
  auto selection = capture(f);
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(selection->beforeText->size(), 100u);
  EXPECT_EQ(selection->selectedText->size(), 400u);
  EXPECT_EQ(selection->afterText, "tail");
}

TEST_F(TextBox, FallsBackToTheWholeValueOnlyWhenItIsSmall) {
  Field f(std::string(300, 'y'));
  f.tree.setAttribute(f.field, "AXSelectedTextRange", "150,0");
  f.tree.setAttribute(f.field, "AXStringForRange", "unsupported");
  auto fallback = capture(f);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->beforeText->size(), 150u);

  Field big(std::string(20001, 'y'));
  big.tree.setAttribute(big.field, "AXSelectedTextRange", "150,0");
  big.tree.setAttribute(big.field, "AXStringForRange", "unsupported");
  EXPECT_EQ(capture(big), std::nullopt);
}

TEST_F(TextBox, PasswordFieldsAndUnknownCaretsGiveNoContext) {
  Field f("secret");
  f.tree.setAttribute(f.field, "AXSubrole", "PasswordField");
  EXPECT_EQ(capture(f), std::nullopt);
  Field g("text");
  g.tree.setAttribute(g.field, "AXRole", "AXSecureTextField");
  EXPECT_EQ(capture(g), std::nullopt);
  Field h("text");
  h.tree.setAttribute(h.field, "AXSelectedTextRange", "bad");
  EXPECT_EQ(capture(h), std::nullopt);
}

TEST_F(TextBox, AHungCaptureAnswersNoneAndHoldsItsLaneUntilItEnds) {
  runtime::TestRuntime rt;  // real background pool: the hung read blocks one of its threads
  Field f("hello there");
  f.tree.setAttribute(f.field, "AXSelectedTextRange", "5,0");
  TextBoxContextCaptureService service(f.tree, [] { return true; });
  f.tree.holdReads(true);
  auto first = runtime::spawnOnMain([&]() { return service.capture(77, 0.25); });
  rt.runUntilIdle();
  rt.advance(250ms);
  ASSERT_TRUE(first.isDone());
  EXPECT_EQ(first.get(), std::nullopt);
  auto second = runtime::spawnOnMain([&]() { return service.capture(77, 0.25); });
  rt.runUntilIdle();
  ASSERT_TRUE(second.isDone());
  EXPECT_EQ(second.get(), std::nullopt);

  f.tree.holdReads(false);
  std::optional<TextBoxContext> later;
  for (int i = 0; i < 400 && !later; ++i) {
    auto attempt = runtime::spawnOnMain([&]() { return service.capture(77, 5.0); });
    for (int j = 0; j < 200 && !attempt.isDone(); ++j) {
      rt.runUntilIdle();
      std::this_thread::sleep_for(1ms);
    }
    if (attempt.isDone()) later = attempt.get();
  }
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->beforeText, "hello");
}

TEST(TargetProvider, FocusedThenMainThenFirstWindow) {
  Field f;
  TargetProvider provider(f.tree);
  EXPECT_EQ(provider.focusedWindow(f.app), nullptr);
  f.tree.setElementArrayAttribute(f.app, "AXWindows", {f.window});
  EXPECT_EQ(provider.focusedWindow(f.app), f.window);
  auto main = f.tree.addElement({{"AXRole", "AXWindow"}, {"AXWindowNumber", "42"}}, f.app);
  f.tree.setElementAttribute(f.app, "AXMainWindow", main);
  EXPECT_EQ(provider.focusedWindow(f.app), main);
  EXPECT_EQ(provider.copyAttribute(main, "AXWindowNumber"), 42);
  EXPECT_EQ(provider.copyAttribute(main, "AXRole"), std::nullopt);
}

class KeySequence : public ::testing::Test {
 protected:
  bool paste(std::int32_t pid, bool terminal, bool guardAnswer) {
    auto h = runtime::spawnOnMain([&]() {
      return postPasteSequence(keys, pid, terminal, [guardAnswer] { return guardAnswer; }, [this] { ++vDowns; });
    });
    rt.advance(100ms);
    return h.get();
  }
  runtime::TestRuntime rt;
  platform::FakeKeySender keys;
  int vDowns = 0;
};

TEST_F(KeySequence, ControlGoesUpOnEveryPath) {
  EXPECT_FALSE(paste(0, false, true));
  EXPECT_TRUE(keys.events().empty());
  EXPECT_FALSE(paste(42, false, false));
  EXPECT_EQ(keys.events(), (std::vector<std::string>{"control-down", "control-up"}));
  EXPECT_EQ(vDowns, 0);
}

TEST_F(KeySequence, ATerminalGetsControlShiftV) {
  EXPECT_TRUE(paste(42, true, true));
  EXPECT_EQ(keys.events(), (std::vector<std::string>{"control-down", "shift-down", "v-down", "v-up", "shift-up",
                                                      "control-up"}));
  EXPECT_EQ(vDowns, 1);
  EXPECT_TRUE(postReturnSequence(keys, 42));
  EXPECT_FALSE(postReturnSequence(keys, 0));
  EXPECT_EQ(keys.events().back(), "return-up");
}

}  // namespace
}  // namespace zorel
