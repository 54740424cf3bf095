// What text insertion needs to offer undelivered text for recovery: the
// failure's title and message beside the text, which stays available for
// copying. The composition root adapts the overlay's OverlayRecoveryPresenter
// to it; RecordingRecoveryPresenting serves tests.
// Main-actor only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "insertion/TextInsertionOutcome.h"

namespace zorel {

class RecoveryPresenting {
 public:
  virtual ~RecoveryPresenting() = default;
  virtual void present(const std::string& text, TextInsertionFailure failure) = 0;
};

class RecordingRecoveryPresenting final : public RecoveryPresenting {
 public:
  void present(const std::string& text, TextInsertionFailure failure) override { shown.emplace_back(text, failure); }
  std::vector<std::pair<std::string, TextInsertionFailure>> shown;
};

}  // namespace zorel
