#include "overlay/OverlayRecoveryPresenter.h"
#include "overlay/RecordingClockText.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using Origin = DeliveryRecovery::Origin;
using F = TextInsertionFailure;

TEST(RecordingClockText, ClockTexts) {
  struct Case {
    bool padded;
    double elapsed;
    const char* text;
  };
  const Case cases[] = {{false, 0, "0:00"},   {true, 0, "00:00"},   {false, 65.9, "1:05"}, {false, 599, "9:59"},
                        {true, 599, "09:59"}, {false, 3725, "62:05"}, {false, -2, "0:00"}, {false, 59.99, "0:59"},
                        {false, 60, "1:00"},  {true, 60, "01:00"}};
  for (const auto& c : cases) EXPECT_EQ(RecordingClockText::clockText(c.padded, c.elapsed), c.text) << c.elapsed;
}

class OverlayRecoveryPresenterTest : public ::testing::Test {
 protected:
  OverlayRecoveryPresenter presenter() {
    OverlayRecoveryPresenter::Environment env;
    if (hasCoordinator) {
      env.offer = [this](const DeliveryRecovery& r, std::optional<std::uint64_t> session) {
        offered.push_back(r);
        sessions.push_back(session);
        return outcome;
      };
    }
    env.frontmostOtherApplication = [this] { return front; };
    env.saveTranscriptionHistory = [this] { return history; };
    env.showTextRecoveryWindow = [this](const std::string& text, const std::string& message) {
      windows.push_back(text + "|" + message);
    };
    env.failureMessage = [](F) { return std::string("long"); };
    return OverlayRecoveryPresenter(env);
  }
  void presentWith(std::optional<OverlayRecoveryPresenter::DeliveryContext> context, F reason) {
    auto p = presenter();
    rt.run([&]() -> runtime::Task<void> {
      auto bound = OverlayRecoveryPresenter::deliveryContext.bind(context);
      p.present("text", reason);
      co_return;
    });
  }
  OverlayRecoveryPresenter::DeliveryContext dictation() {
    OverlayRecoveryPresenter::DeliveryContext c;
    c.origin = Origin::dictation;
    c.appName = "Editor";
    c.pid = 7;
    c.surfaceSession = 3;
    c.onPresented = [this] { ++presented; };
    return c;
  }

  runtime::TestRuntime rt;
  bool hasCoordinator = true;
  OverlayOfferOutcome outcome = OverlayOfferOutcome::shown;
  std::optional<std::pair<std::int32_t, std::optional<std::string>>> front;
  bool history = true;
  std::vector<DeliveryRecovery> offered;
  std::vector<std::optional<std::uint64_t>> sessions;
  std::vector<std::string> windows;
  int presented = 0;
};

TEST_F(OverlayRecoveryPresenterTest, ShownCardCallsOnPresentedOnce) {
  presentWith(dictation(), F::clipboardBusy);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].targetAppName, "Editor");
  EXPECT_EQ(offered[0].targetPID, 7);
  EXPECT_EQ(offered[0].origin, Origin::dictation);
  EXPECT_EQ(sessions[0], 3u);
  EXPECT_EQ(presented, 1);
  EXPECT_TRUE(windows.empty());
}

TEST_F(OverlayRecoveryPresenterTest, OutcomeTable) {
  struct Case {
    OverlayOfferOutcome outcome;
    Origin origin;
    bool history;
    F reason;
    bool window;
  };
  const Case cases[] = {
      {OverlayOfferOutcome::heldBack, Origin::dictation, true, F::clipboardBusy, false},   // in History
      {OverlayOfferOutcome::heldBack, Origin::dictation, false, F::clipboardBusy, true},
      {OverlayOfferOutcome::heldBack, Origin::quickAction, true, F::clipboardBusy, true},
      {OverlayOfferOutcome::notShown, Origin::dictation, true, F::clipboardBusy, true},
      {OverlayOfferOutcome::notShown, Origin::dictation, true, F::deliveryUnconfirmed, false},
      // An unconfirmed delivery with history off is kept nowhere else: the window opens.
      {OverlayOfferOutcome::notShown, Origin::other, false, F::deliveryUnconfirmed, true},
  };
  for (const auto& c : cases) {
    windows.clear();
    presented = 0;
    outcome = c.outcome;
    history = c.history;
    auto context = dictation();
    context.origin = c.origin;
    presentWith(context, c.reason);
    EXPECT_EQ(windows.size(), c.window ? 1u : 0u) << static_cast<int>(c.outcome) << " " << caseName(c.reason);
    EXPECT_EQ(presented, c.window ? 1 : 0);
  }
  EXPECT_EQ(windows.back(), "text|long");
}

TEST_F(OverlayRecoveryPresenterTest, NoContextAndNoCoordinator) {
  hasCoordinator = false;
  front = std::make_pair(99, std::optional<std::string>("Terminal"));
  auto p = presenter();
  const auto r = p.makeRecovery("t", F::targetUnavailable, std::nullopt);
  EXPECT_EQ(r.targetAppName, "Terminal");
  EXPECT_EQ(r.targetPID, 99);
  EXPECT_EQ(r.origin, Origin::other);
  EXPECT_FALSE(r.withheldReturn);
  presentWith(std::nullopt, F::targetUnavailable);
  EXPECT_EQ(windows.size(), 1u);
  front.reset();
  const auto none = p.makeRecovery("t", F::targetUnavailable, std::nullopt);
  EXPECT_EQ(none.targetAppName, std::nullopt);
  EXPECT_EQ(none.targetPID, std::nullopt);
}

}  // namespace
}  // namespace zorel
