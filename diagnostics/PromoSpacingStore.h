// Spaces the application's promotions (community promo, support prompt,
// feedback ask) within and across runs: at most one promotion per run, and
// the dates of the last ones kept in the user defaults.
//
// Main-thread-only.
#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace zorel::platform {
class UserDefaults;
}

namespace zorel {

struct PromoSpacingState {
  std::optional<std::chrono::system_clock::time_point> lastCommunityPromoDate;
  std::optional<std::chrono::system_clock::time_point> lastSupportPromptDate;
  // False at launch; true once any promotion took this run's slot.
  bool promoShownThisSession = false;
};

class PromoSpacingStore {
 public:
  static constexpr std::string_view kLastCommunityPromoDateKey = "PromoSpacing.lastCommunityPromoDate";
  static constexpr std::string_view kLastSupportPromptDateKey = "PromoSpacing.lastSupportPromptDate";

  // The one store over the standard user defaults, created on first use.
  static PromoSpacingStore& shared();

  // Loads both dates (a missing value or one that is not a date gives none).
  explicit PromoSpacingStore(platform::UserDefaults& defaults);

  const PromoSpacingState& state() const { return state_; }

  // Takes this run's promotion slot for the community promo: false (and no
  // change) when a promotion already took it; otherwise records `now` as the
  // last community promo, in memory and in the defaults, and returns true.
  bool reserveCommunityPromo(std::chrono::system_clock::time_point now);

 private:
  platform::UserDefaults& defaults_;
  PromoSpacingState state_;
};

}  // namespace zorel
