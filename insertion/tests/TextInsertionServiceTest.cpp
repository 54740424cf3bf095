// The delivery flow with every outside effect faked, on a fake clock.
#include <gtest/gtest.h>

#include "insertion/TextInsertionService.h"
#include "insertion/tests/ScriptedPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using runtime::Task;
using Failure = TextInsertionFailure;

struct Element : platform::AccessibilityElement {};

class Delivery : public ::testing::Test {
 public:
  Delivery() {
    pb.copyByAnotherProgram("user's copy");
    field.element = std::make_shared<Element>();
    field.window = std::make_shared<Element>();
    field.role = "AXTextArea";
    field.isValueSettable = true;
    field.characterCount = 10;
    field.selectionLength = 0;
    ops.accessibilityTrusted = [this] { return trusted; };
    ops.frontmostPID = [this] { return front; };
    ops.hardwareModifiersHeld = [this] { return hardwareHeld; };
    ops.modifiersHeld = [this] { return heldUntil > now(); };
    ops.captureTarget = [this](std::int32_t pid) -> Task<std::optional<PasteTarget>> {
      ++captures;
      if (pid != front || !hasField) co_return std::nullopt;
      co_return field;
    };
    ops.classifyTarget = [this](std::int32_t, const std::optional<PasteTarget>& t) {
      return PasteTargetClass::classify({t.has_value(), t ? t->role : std::nullopt, t ? t->isValueSettable : std::nullopt,
                                         std::nullopt},
                                        true);
    };
    ops.deliveryGuardsEnabled = [] { return true; };
    ops.readReplacementState = [this](DraftReplacementRequest) -> Task<std::optional<DraftReplacementState>> {
      co_return replacementState;
    };
    ops.selectReplacement = [this](const DraftReplacementRequest&, DraftTextRange) { return selectWorks; };
    auto post = [this](std::int32_t pid, KeystrokeGuard guard, VDownCallback onVDown) -> Task<bool> {
      if (beforeGuard) beforeGuard();
      keys.push_back("ctrl-down");
      if (!guard()) {
        keys.push_back("ctrl-up");
        co_return false;
      }
      keys.push_back("v-down");
      pastedInto = pid;
      pastedText = pb.inner.stringForType(platform::pasteboard_type::kString);
      onVDown();
      keys.push_back("v-up");
      keys.push_back("ctrl-up");
      co_return true;
    };
    ops.postPaste = post;
    ops.postGuardedPaste = post;
    ops.postReturn = [this](std::int32_t pid) {
      keys.push_back("return:" + std::to_string(pid));
      return true;
    };
    ops.presentRecovery = [this](const std::string& text, Failure f) { cards.emplace_back(text, f); };
    ops.fieldContainsText = [this](PasteTarget, std::string) -> Task<std::optional<bool>> { co_return fieldHasText; };
    ops.readCaret = [this](PasteTarget) -> Task<std::optional<DraftTextRange>> { co_return caret; };
    ops.userActedSince = [this](double) { return userActed; };
    ops.sameElement = [](const auto& a, const auto& b) { return a == b; };
    ops.random = [] { return 0.5; };
    ops.ownPID = 1;
  }

  static double now() {
    return std::chrono::duration<double>(runtime::timerService()->now().time_since_epoch()).count();
  }

  TextInsertionService makeService() {
    return TextInsertionService(io, "CLIPBOARD", gate, ops);
  }

  TextInsertionOutcome deliver(TextInsertionRequest request, std::chrono::milliseconds runFor = 3s) {
    auto service = std::make_shared<TextInsertionService>(makeService());
    auto handle = runtime::spawnOnMain([service, request]() { return service->insert(request); });
    for (auto t = 0ms; t < runFor && !handle.isDone(); t += 5ms) rt.advance(5ms);
    rt.advance(2s);  // the delivery check, if any
    EXPECT_TRUE(handle.isDone());
    return handle.isDone() ? handle.get() : TextInsertionOutcome::cancelled();
  }
  TextInsertionRequest request(std::string text = "hello world") {
    TextInsertionRequest r;
    r.text = std::move(text);
    r.stillWanted = [] { return true; };
    return r;
  }

  runtime::TestRuntime rt{true};
  testing::ScriptedPasteboard pb;
  std::shared_ptr<PasteboardIO> io = std::make_shared<PasteboardIO>([this](std::string_view) { return &pb; });
  std::shared_ptr<ClipboardInsertionTransactionGate> gate = std::make_shared<ClipboardInsertionTransactionGate>();
  TextInsertionOperations ops;

  bool trusted = true;
  std::optional<std::int32_t> front = 4242;
  bool hardwareHeld = false;
  double heldUntil = 0;
  bool hasField = true;
  PasteTarget field;
  std::optional<DraftReplacementState> replacementState;
  bool selectWorks = true;
  std::optional<bool> fieldHasText = true;
  std::optional<DraftTextRange> caret = DraftTextRange{3, 0};
  bool userActed = false;
  std::function<void()> beforeGuard;
  int captures = 0;
  std::vector<std::string> keys;
  std::optional<std::int32_t> pastedInto;
  std::optional<std::string> pastedText;
  std::vector<std::pair<std::string, Failure>> cards;
};

TEST_F(Delivery, PastesIntoTheFrontFieldAndPutsTheClipboardBack) {
  std::optional<std::int32_t> reported;
  auto r = request();
  r.onPasted = [&](std::int32_t pid, const std::optional<PasteTarget>&) { reported = pid; };
  EXPECT_EQ(deliver(r), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_EQ(pastedInto, 4242);
  EXPECT_EQ(reported, 4242);
  EXPECT_EQ(pastedText, "hello world");
  EXPECT_EQ(keys, (std::vector<std::string>{"ctrl-down", "v-down", "v-up", "ctrl-up"}));
  EXPECT_EQ(pb.inner.stringForType(platform::pasteboard_type::kString), "user's copy");
  EXPECT_TRUE(cards.empty());
}

TEST_F(Delivery, RefusalsBeforeTheClipboardIsTouched) {
  struct Case {
    const char* name;
    std::function<void(Delivery&, TextInsertionRequest&)> arrange;
    TextInsertionOutcome outcome;
    bool card;
  };
  const Case cases[] = {
      {"empty text, even untrusted", [](Delivery& t, auto& r) { t.trusted = false; r.text.clear(); },
       TextInsertionOutcome::emptyText(), false},
      {"not trusted", [](Delivery& t, auto&) { t.trusted = false; },
       TextInsertionOutcome::failed(Failure::accessibilityRequired), true},
      {"no front application", [](Delivery& t, auto&) { t.front.reset(); },
       TextInsertionOutcome::failed(Failure::targetUnavailable), true},
      {"a button has focus", [](Delivery& t, auto&) { t.field.role = "AXButton"; t.field.isValueSettable = false; },
       TextInsertionOutcome::failed(Failure::noTextFieldFocused), true},
      {"the caret moved by one", [](Delivery&, auto& r) { r.expectedCaret = DraftTextRange{4, 0}; },
       TextInsertionOutcome::failed(Failure::caretMoved), false},
      {"a modifier held past a second", [](Delivery& t, auto&) { t.heldUntil = now() + 5; },
       TextInsertionOutcome::failed(Failure::modifiersHeld), true},
      {"a draft target 2.5 s old",
       [](Delivery& t, auto& r) { r.policy = ClipboardInsertionDeliveryPolicy::requireTarget(4242, now() - 2.5, 2.0); (void)t; },
       TextInsertionOutcome::failed(Failure::targetUnavailable), true},
      {"no longer wanted", [](Delivery&, auto& r) { r.stillWanted = [] { return false; }; },
       TextInsertionOutcome::failed(Failure::targetUnavailable), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cards.clear();
    keys.clear();
    trusted = true;
    front = 4242;
    heldUntil = 0;
    field.role = "AXTextArea";
    field.isValueSettable = true;
    const auto before = pb.inner.changeCount();
    auto r = request();
    c.arrange(*this, r);
    EXPECT_EQ(deliver(r), c.outcome);
    EXPECT_EQ(cards.size(), c.card ? 1u : 0u);
    if (c.card && !cards.empty()) {
      EXPECT_EQ(cards[0].first, r.text);
    }
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(pb.inner.changeCount(), before);
  }
}

TEST_F(Delivery, AModifierReleasedWithinTheWaitLetsThePasteGo) {
  heldUntil = now() + 0.5;
  EXPECT_EQ(deliver(request()), TextInsertionOutcome::pasteCommandPosted());
}

TEST_F(Delivery, FollowsTheApplicationInFrontWhenTheKeystrokeIsPrepared) {
  auto r = request();
  std::optional<std::int32_t> reported;
  r.onPasted = [&](std::int32_t pid, const std::optional<PasteTarget>&) { reported = pid; };
  // The user switches applications between the capture and the paste.
  ops.captureTarget = [this](std::int32_t pid) -> Task<std::optional<PasteTarget>> {
    if (++captures == 1) front = 5151;
    (void)pid;
    co_return field;
  };
  EXPECT_EQ(deliver(r), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_EQ(pastedInto, 5151);
  EXPECT_EQ(reported, 5151);
}

TEST_F(Delivery, ACopyBetweenTheWriteAndTheKeystrokeStopsV) {
  beforeGuard = [this] { pb.copyByAnotherProgram("copied just now"); };
  const auto outcome = deliver(request());
  EXPECT_EQ(outcome, TextInsertionOutcome::failed(Failure::clipboardChanged));
  EXPECT_EQ(keys, (std::vector<std::string>{"ctrl-down", "ctrl-up"}));
  EXPECT_EQ(cards.size(), 1u);
  EXPECT_EQ(pb.inner.stringForType(platform::pasteboard_type::kString), "copied just now");
}

TEST_F(Delivery, NineDeliveriesAtOnceLeaveTheLastOneQueueBusyWithItsCard) {
  // A delivery holding the gate, and eight waiting behind it.
  auto holder = gate;
  std::vector<runtime::TaskHandle<std::optional<ClipboardInsertionTransactionGate::Token>>> waiters;
  auto first = runtime::spawnOnMain([holder]() { return holder->acquire(); });
  rt.runUntilIdle();
  for (int i = 0; i < 8; ++i) waiters.push_back(runtime::spawnOnMain([holder]() { return holder->acquire(); }));
  rt.runUntilIdle();
  EXPECT_EQ(gate->waiting(), 8u);
  EXPECT_EQ(deliver(request()), TextInsertionOutcome::failed(Failure::queueBusy));
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(gate->waiting(), 8u);
  // Drain the queue.
  gate->release(*first.get());
  rt.runUntilIdle();
  for (auto& w : waiters) {
    ASSERT_TRUE(w.isDone());
    gate->release(*w.get());
    rt.runUntilIdle();
  }
  EXPECT_FALSE(gate->isHeld());
}

TEST_F(Delivery, AFieldThatDidNotTakeThePasteBringsTheCard) {
  fieldHasText = false;
  bool finished = false;
  auto r = request();
  r.confirmDelivery = true;
  r.onFinished = [&] { finished = true; };
  EXPECT_EQ(deliver(r), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_TRUE(finished);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0], std::make_pair(std::string("hello world"), Failure::deliveryUnconfirmed));
}

TEST_F(Delivery, AnyDoubtCountsAsDelivered) {
  struct Case {
    const char* name;
    std::function<void(Delivery&)> arrange;
  };
  const Case cases[] = {
      {"the user typed", [](Delivery& t) { t.userActed = true; }},
      {"the field cannot be probed", [](Delivery& t) { t.fieldHasText.reset(); }},
      {"a selection was replaced", [](Delivery& t) { t.field.selectionLength = 3; }},
      {"a likely-editable target", [](Delivery& t) { t.field.isValueSettable.reset(); t.field.role = "AXGroup"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cards.clear();
    fieldHasText = false;
    userActed = false;
    field.selectionLength = 0;
    field.isValueSettable = true;
    field.role = "AXTextArea";
    c.arrange(*this);
    auto r = request();
    r.confirmDelivery = true;
    EXPECT_EQ(deliver(r), TextInsertionOutcome::pasteCommandPosted());
    EXPECT_TRUE(cards.empty());
  }
}

TEST_F(Delivery, ADraftReplacementNeedsTheFieldToStillShowTheDraft) {
  DraftReplacementRequest replacement{4242, field, {5, 5}, 10, "world", std::nullopt};
  auto draft = [&] {
    auto r = request("there");
    r.replacement = replacement;
    r.policy = ClipboardInsertionDeliveryPolicy::requireTarget(4242, now(), 2.0);
    return r;
  };

  replacementState = DraftReplacementState{field, {10, 0}, 11, "world"};  // the user typed one character
  EXPECT_EQ(deliver(draft()), TextInsertionOutcome::failed(Failure::targetUnavailable));
  EXPECT_TRUE(keys.empty());

  replacementState = DraftReplacementState{field, {10, 0}, 10, "world"};
  selectWorks = false;  // the selection could not be set: V never goes down
  EXPECT_EQ(deliver(draft()), TextInsertionOutcome::failed(Failure::targetUnavailable));
  EXPECT_EQ(keys, (std::vector<std::string>{"ctrl-down", "ctrl-up"}));

  keys.clear();
  selectWorks = true;
  EXPECT_EQ(deliver(draft()), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_EQ(pastedText, "there");
}

TEST_F(Delivery, ReturnGoesOnlyToAnotherApplicationsTextTarget) {
  auto press = [&](std::optional<PasteTarget> expected, std::optional<std::int32_t> pid) {
    auto service = std::make_shared<TextInsertionService>(makeService());
    auto handle = runtime::spawnOnMain([service, expected, pid]() { return service->pressReturn(expected, pid); });
    rt.advance(2s);
    return handle.get();
  };
  EXPECT_EQ(press(field, 4242), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_EQ(keys, (std::vector<std::string>{"return:4242"}));
  front = 1;  // this application itself
  EXPECT_EQ(press(std::nullopt, std::nullopt), TextInsertionOutcome::failed(Failure::targetUnavailable));
  front = 4242;
  PasteTarget elsewhere = field;
  elsewhere.element = std::make_shared<Element>();
  EXPECT_EQ(press(elsewhere, 4242), TextInsertionOutcome::failed(Failure::targetUnavailable));
  field.role = "AXStaticText";
  field.isValueSettable = false;
  EXPECT_EQ(press(std::nullopt, 4242), TextInsertionOutcome::failed(Failure::noTextFieldFocused));
  heldUntil = now() + 5;
  EXPECT_EQ(press(std::nullopt, 4242), TextInsertionOutcome::failed(Failure::modifiersHeld));
  EXPECT_EQ(keys.size(), 1u);
}

TEST(TextInsertionService, DeliveryProbeText) {
  EXPECT_EQ(TextInsertionService::deliveryProbeText("\n\n  first line\t\nsecond"), "first line");
  EXPECT_EQ(TextInsertionService::deliveryProbeText(" \n \t \n"), "");
  EXPECT_EQ(TextInsertionService::deliveryProbeText(std::string(40, 'a')), std::string(32, 'a'));
  EXPECT_EQ(TextInsertionService::deliveryProbeText("👍🏽 ok"), "👍🏽 ok");
}

TEST(TextInsertionFailure, TitlesAndMessages) {
  EXPECT_EQ(textInsertionFailureTitle(Failure::deliveryUnconfirmed, "Mail"), "Didn't land in Mail?");
  EXPECT_EQ(textInsertionFailureTitle(Failure::deliveryUnconfirmed, ""), "Didn't land?");
  EXPECT_EQ(textInsertionFailureTitle(Failure::clipboardBusy, "Mail"), "Didn't paste into Mail");
  EXPECT_EQ(textInsertionFailureTitle(Failure::clipboardBusy, std::nullopt), "Didn't paste");
  EXPECT_EQ(textInsertionFailureTitle(Failure::noTextFieldFocused, "Mail"), "No text field to paste into");
  EXPECT_EQ(textInsertionFailureMessage(Failure::caretMoved), textInsertionFailureMessage(Failure::queueBusy));
  EXPECT_EQ(textInsertionFailureMessage(Failure::caretMoved), textInsertionFailureMessage(Failure::targetUnavailable));
  EXPECT_NE(textInsertionFailureMessage(Failure::clipboardUnavailable).find("Ctrl+C"), std::string_view::npos);
  for (auto f : kAllTextInsertionFailures) EXPECT_FALSE(textInsertionFailureMessage(f).empty()) << caseName(f);
}

TEST(PasteTargetClass, Rules) {
  using V = PasteTargetClassValue;
  struct Case {
    PasteTargetFacts facts;
    bool guards;
    V expected;
  };
  const Case cases[] = {
      {{true, "AXButton", false, "org.gnome.Terminal"}, true, V::likelyEditable},
      {{false, std::nullopt, std::nullopt, "org.gnome.Nautilus"}, true, V::notEditable},
      {{std::nullopt, std::nullopt, std::nullopt, "org.gnome.Nautilus"}, true, V::likelyEditable},
      {{true, "AXButton", true, std::nullopt}, true, V::editable},
      {{true, std::nullopt, std::nullopt, std::nullopt}, true, V::likelyEditable},
      {{true, "AXSearchField", false, std::nullopt}, true, V::editable},
      {{true, "AXStaticText", false, std::nullopt}, true, V::notEditable},
      {{true, "AXStaticText", false, std::nullopt}, false, V::likelyEditable},
      {{true, "AXGroup", false, std::nullopt}, true, V::likelyEditable},
  };
  for (const auto& c : cases) EXPECT_EQ(PasteTargetClass::classify(c.facts, c.guards), c.expected);
}

}  // namespace
}  // namespace zorel
