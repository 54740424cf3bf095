// Shows the delivery-recovery card: the failure's title and message beside
// the undelivered text, which stays available for copying. Skipped when a new
// recording is already active (the implementation decides).
//
// Implementations: the overlay coordinator's presenter (later) and
// RecordingOverlayRecoveryPresenter (tests).
// Main-actor only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "insertion/TextInsertionOutcome.h"

namespace zorel {

class OverlayRecoveryPresenter {
 public:
  virtual ~OverlayRecoveryPresenter() = default;
  virtual void present(const std::string& text, TextInsertionFailure failure) = 0;
};

class RecordingOverlayRecoveryPresenter final : public OverlayRecoveryPresenter {
 public:
  void present(const std::string& text, TextInsertionFailure failure) override { shown.emplace_back(text, failure); }
  std::vector<std::pair<std::string, TextInsertionFailure>> shown;
};

}  // namespace zorel
