// A DictationIntentHost whose answers the test sets, recording what the
// intent asked of it; and the outcome of a finished dictation run.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <variant>
#include <memory>
#include <vector>

#include "quickactions/DictateWithZorelIntent.h"

namespace zorel::testing {

// A finished run's text, or its error's kind.
inline std::variant<std::string, IntentDictationError::Kind> runOutcome(runtime::TaskHandle<std::string>& h) {
  EXPECT_TRUE(h.isDone());
  try {
    return h.get();
  } catch (const IntentDictationError& e) {
    return e.kind();
  }
}

class FakeDictationIntentHost final : public DictationIntentHost {
 public:
  bool onboarded = true, aiOn = false, providerConfigured = true, aiShortcut = false;
  bool uiReady = true, processor = true, hotkeys = true, monitors = true, busy = false;
  bool microphone = true;
  ModelReadiness readiness = ModelReadiness::ready;
  StartOutcome outcome = StartOutcome::started;
  RecordingState state = RecordingState::idle;

  struct Start {
    bool aiMode, draft, forcedAI;
  };
  std::vector<Start> starts;
  int cancels = 0;
  bool forceAI = false, forceDraft = true;

  void setState(RecordingState s) {
    state = s;
    const auto observers = observers_;  // an observer may end its subscription
    for (const auto& [id, o] : observers) (*o)(s);
  }
  std::size_t observerCount() const { return observers_.size(); }

  bool hasCompletedOnboarding() const override { return onboarded; }
  bool aiProcessingEnabled() const override { return aiOn; }
  bool aiProviderConfigured() const override { return providerConfigured; }
  bool hasAIOrEnhanceShortcut() const override { return aiShortcut; }
  bool isUIReady() const override { return uiReady; }
  bool hasTranscriptionProcessor() const override { return processor; }
  bool hasHotkeyManager() const override { return hotkeys; }
  bool hotkeyMonitorsInstalled() const override { return monitors; }
  bool hotkeysBusy() const override { return busy; }
  runtime::Task<StartOutcome> startRecording(bool aiMode, bool draft) override {
    starts.push_back({aiMode, draft, forceAI});
    if (outcome == StartOutcome::started) setState(RecordingState::recording);
    co_return outcome;
  }
  void cancelActiveRecording() override {
    ++cancels;
    setState(RecordingState::idle);
  }
  void setForceAIProcessing(bool on) override { forceAI = on; }
  void setForceDraftProcessing(bool on) override { forceDraft = on; }
  RecordingState recordingState() const override { return state; }
  std::function<void()> observeRecordingState(std::function<void(RecordingState)> observer) override {
    const int id = nextId_++;
    auto shared = std::make_shared<std::function<void(RecordingState)>>(std::move(observer));
    (*shared)(state);
    observers_[id] = shared;
    return [this, id] { observers_.erase(id); };
  }
  void refreshPermissionStates() override {}
  bool microphoneAuthorized() const override { return microphone; }
  ModelReadiness currentModelReadiness() const override { return readiness; }

 private:
  std::map<int, std::shared_ptr<std::function<void(RecordingState)>>> observers_;
  int nextId_ = 1;
};

}  // namespace zorel::testing
