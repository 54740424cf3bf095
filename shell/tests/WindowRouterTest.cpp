#include "shell/WindowRouter.h"

#include <gtest/gtest.h>

#include "shell/MainWindowActivation.h"
#include "runtime/ManualExecutor.h"

namespace zorel {
namespace {

class WindowRouterTest : public ::testing::Test {
 protected:
  std::shared_ptr<runtime::ManualExecutor> main = std::make_shared<runtime::ManualExecutor>();
  platform::NotificationCenter center{[this](std::function<void()> job) { main->post(std::move(job)); },
                                      [] { return true; }};
  int activations = 0;
  int opens = 0;
  std::shared_ptr<AppWindowRouter> router = AppWindowRouter::create(
      center,
      [this](const AppWindowRouter::Opener& opener) {
        ++activations;
        opener();
      },
      main);
  AppWindowRouter::Opener opener = [this] { ++opens; };
};

TEST_F(WindowRouterTest, OpenBeforeOpenerIsCarriedOutOnceWhenItArrives) {
  router->openMainWindow(true);
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(router->isOpenPending());
  router->setWindowOpener(opener);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(router->supportOpeningOpportunity.get(), 1);
  EXPECT_FALSE(router->isOpenPending());
  router->setWindowOpener(opener);  // a later view replaces the opener: nothing pending
  EXPECT_EQ(opens, 1);
}

TEST_F(WindowRouterTest, LastPendingRequestDecidesTheSupportCount) {
  router->openMainWindow(true);
  router->openMainWindow(false);
  router->setWindowOpener(opener);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(router->supportOpeningOpportunity.get(), 0);
}

TEST_F(WindowRouterTest, PracticeAndPageRequestsSetTheirPropertyAndNeverCountSupport) {
  router->requestPractice(LessonID::handsFree);
  EXPECT_EQ(router->practiceRequested.get(), LessonID::handsFree) << "set at once, before any opener";
  EXPECT_FALSE(router->pendingAllowsSupport());
  router->setWindowOpener(opener);
  EXPECT_EQ(opens, 1);

  router->requestSettings();
  router->requestTranscripts();
  router->requestHome();
  router->requestMicrophoneRecovery();
  EXPECT_TRUE(router->settingsRequested.get());
  EXPECT_TRUE(router->transcriptsRequested.get());
  EXPECT_TRUE(router->homeRequested.get());
  EXPECT_TRUE(router->microphoneRecoveryRequested.get());
  EXPECT_EQ(opens, 5);
  EXPECT_EQ(router->supportOpeningOpportunity.get(), 0);
  router->openMainWindow(true);
  EXPECT_EQ(router->supportOpeningOpportunity.get(), 1);
}

TEST_F(WindowRouterTest, OpenMainWindowNotificationOpensWithSupportOnTheMainActor) {
  router->setWindowOpener(opener);
  center.post(std::string(app_notification::kOpenMainWindow));
  EXPECT_EQ(opens, 0) << "hops to the main actor first";
  main->runUntilIdle();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(router->supportOpeningOpportunity.get(), 1);
  std::weak_ptr<AppWindowRouter> weak = router;
  center.post(std::string(app_notification::kOpenMainWindow));
  router.reset();
  main->runUntilIdle();  // the released router is not touched
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(opens, 1);
}

// Window fakes for the activation helpers.
struct FakeWindow final : WindowHandle {
  bool panel = false, visible = true, minimized = false, titled = true;
  int restored = 0, fronted = 0;
  bool isPanel() const override { return panel; }
  bool isVisible() const override { return visible; }
  bool isMinimized() const override { return minimized; }
  bool hasTitleBar() const override { return titled; }
  void restoreFromMinimized() override {
    ++restored;
    minimized = false;
    visible = true;
  }
  void makeKeyAndOrderFront() override { ++fronted; }
};

struct FakeApplication final : ApplicationHandle {
  std::vector<std::shared_ptr<WindowHandle>> list;
  bool hidden = false;
  int activations = 0, unhides = 0;
  std::vector<std::shared_ptr<WindowHandle>> windows() const override { return list; }
  bool isHidden() const override { return hidden; }
  void unhide() override {
    ++unhides;
    hidden = false;
  }
  void activate() override { ++activations; }
};

std::shared_ptr<FakeWindow> window(bool panel, bool visible, bool minimized, bool titled) {
  auto w = std::make_shared<FakeWindow>();
  w->panel = panel;
  w->visible = visible;
  w->minimized = minimized;
  w->titled = titled;
  return w;
}

TEST(MainWindowActivation, FindsTheFirstTitledNonPanelVisibleOrMinimisedWindow) {
  FakeApplication app;
  auto panel = window(true, true, false, true);
  auto untitled = window(false, true, false, false);
  auto hidden = window(false, false, false, true);
  auto minimised = window(false, false, true, true);
  auto visible = window(false, true, false, true);
  app.list = {panel, untitled, hidden};
  EXPECT_EQ(findMainWindow(app), nullptr);
  app.list = {panel, untitled, hidden, minimised, visible};
  EXPECT_EQ(findMainWindow(app), minimised);
}

TEST(MainWindowActivation, MinimisedWindowIsRestoredNotReopened) {
  auto main = std::make_shared<runtime::ManualExecutor>();
  auto app = std::make_shared<FakeApplication>();
  auto w = window(false, false, true, true);
  app->list = {w};
  app->hidden = true;
  int opened = 0;
  activateMainWindow([&] { ++opened; }, app, main);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(w->restored, 1);
  EXPECT_EQ(app->unhides, 1);
  EXPECT_EQ(w->fronted, 1);
  EXPECT_EQ(app->activations, 1);
  EXPECT_EQ(main->pending(), 0u);
}

TEST(MainWindowActivation, WithOnlyPanelsTheOpenerRunsAndTheNewWindowIsFrontedNextTurn) {
  auto main = std::make_shared<runtime::ManualExecutor>();
  auto app = std::make_shared<FakeApplication>();
  app->list = {window(true, true, false, true), window(false, true, false, false)};
  auto created = window(false, true, false, true);
  int opened = 0;
  activateMainWindow(
      [&] {
        ++opened;
        app->list.push_back(created);
      },
      app, main);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(created->fronted, 0);
  main->runUntilIdle();
  EXPECT_EQ(created->fronted, 1);
  EXPECT_EQ(app->activations, 2);

  // No window appears: only the application is activated.
  auto empty = std::make_shared<FakeApplication>();
  activateMainWindow({}, empty, main);
  main->runUntilIdle();
  EXPECT_EQ(empty->activations, 2);
}

}  // namespace
}  // namespace zorel
