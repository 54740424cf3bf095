#pragma once
// When the main window may ask the user for feedback: the ask becomes due
// after enough dictations on enough distinct days, stays pending until the
// window has shown it, lapses after a fixed lifetime, is shown at most three
// times with long gaps, and goes quiet for three months after a successful
// send. It shares one promotion slot per run with the application's other
// promotions. The state persists as JSON under "FeedbackAskState.v1".
//
//   auto& feedback = FeedbackPromptService::shared();
//   feedback.refreshPendingAsk(now);              // main window opens
//   if (feedback.hasPendingAsk()) { show(); feedback.markAskShown(now); }
//
// Main-thread only: create, call and destroy on the main actor.
#include "platform/defaults/UserDefaults.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorel {

using FeedbackClock = std::chrono::system_clock;

// The calendar that turns a time into a day: the user's local calendar in
// the application, a fixed one in tests. A missing component counts as 0.
struct FeedbackCalendar {
    struct Components {
        std::optional<int> year, month, day;
    };
    std::function<Components(FeedbackClock::time_point)> components;

    static FeedbackCalendar current();  // local time zone
    static FeedbackCalendar utc();
};

struct FeedbackAskState {
    std::set<std::string> activeDays;
    std::int64_t asks = 0;
    std::optional<platform::DefaultsDate> lastAskDate;
    std::optional<platform::DefaultsDate> lastSentDate;
    bool neverAsk = false;
    bool pending = false;
    std::optional<platform::DefaultsDate> shownDate;

    bool operator==(const FeedbackAskState&) const = default;

    // "%04d-%02d-%02d" of the time's year, month and day in the calendar.
    static std::string dayKey(FeedbackClock::time_point time, const FeedbackCalendar& calendar);
    // Adds the day of `now` unless `minimumActiveDays` days are recorded.
    void recordActiveDay(FeedbackClock::time_point now, std::int64_t minimumActiveDays,
                         const FeedbackCalendar& calendar);

    // JSON object with the field names as keys; dates as seconds since
    // 2001-01-01 UTC, absent dates left out.
    std::string encode() const;
    // None unless "activeDays", "asks", "neverAsk" and "pending" are present
    // with their types.
    static std::optional<FeedbackAskState> decode(std::string_view json);
};

struct FeedbackAskPolicy {
    std::int64_t minimumActiveDays = 5;
    std::int64_t minimumDictations = 50;
    std::int64_t carriedActiveDays = 3;
    std::int64_t reaskDays = 60;
    std::int64_t quietAfterSendDays = 90;
    std::int64_t maxAsks = 3;
    std::int64_t askLifetimeDays = 7;

    static constexpr double kSecondsPerDay = 86400;

    bool shouldAsk(const FeedbackAskState& state, std::int64_t dictations, FeedbackClock::time_point now) const;
    // A shown ask lapses askLifetimeDays after it was first shown; one not yet
    // shown never lapses.
    bool hasLapsed(const FeedbackAskState& state, FeedbackClock::time_point now) const;
};

// The run's promotion slot as the feedback ask sees it (the education
// subsystem's promotion-spacing store in the application).
class FeedbackPromoSlot {
public:
    virtual ~FeedbackPromoSlot() = default;
    virtual bool promoShownThisSession() const = 0;
    virtual std::optional<FeedbackClock::time_point> lastSupportPromptDate() const = 0;
    // Claims the run's slot; false when another promotion holds it.
    virtual bool reserveCommunityPromo(FeedbackClock::time_point now) = 0;
};

class FeedbackPromptService {
public:
    static constexpr const char* kStateKey = "FeedbackAskState.v1";
    static constexpr const char* kLegacyNeverShowKey = "FeedbackPromptNeverShow";
    static constexpr double kSupportPromptSpacingSeconds = 1'209'600;  // 14 days

    using DictationCount = std::function<std::int64_t()>;

    // The application's instance: standard user defaults, the shared
    // promotion-spacing store, the default policy and dictation counter.
    static FeedbackPromptService& shared();

    // Loads the state (a fresh one when none decodes); saves nothing.
    // A null `count` reads "PostHog.transcriptionCount" from `defaults`.
    FeedbackPromptService(platform::UserDefaults& defaults, std::shared_ptr<FeedbackPromoSlot> promos,
                          FeedbackAskPolicy policy = {}, DictationCount count = nullptr,
                          FeedbackCalendar calendar = FeedbackCalendar::current());

    const FeedbackAskState& state() const { return state_; }
    // Replaces the state and saves it at once (what views bound to it do).
    void setState(FeedbackAskState state);
    const FeedbackAskPolicy& policy() const { return policy_; }
    bool reservedPromoSlot() const { return reservedPromoSlot_; }

    // Called after each completed dictation with the new total (none: read it).
    void recordDictation(std::optional<std::int64_t> count, FeedbackClock::time_point now);
    // Main window opens: lapse a stale shown ask, or queue a due one.
    void refreshPendingAsk(FeedbackClock::time_point now);
    // Whether the main window may show the ask now. Reads only.
    bool hasPendingAsk() const;
    bool hasPendingAsk(FeedbackClock::time_point now) const;
    // The ask became visible: claims the promotion slot and counts it once.
    void markAskShown(FeedbackClock::time_point now);
    // Clears a pending ask and releases the slot (also the user's dismissal).
    void expirePendingAsk();
    void dismissAsk();
    // The feedback form sent successfully.
    void recordSuccessfulSend(FeedbackClock::time_point now);
    // Writes the state; an encoding failure writes nothing.
    void saveState();

    // Observers of state changes (views), called after each assignment.
    using ObserverId = std::uint64_t;
    ObserverId observeState(std::function<void(const FeedbackAskState&)> observer);
    void removeStateObserver(ObserverId id);

private:
    std::int64_t currentDictationCount() const;
    void assign(FeedbackAskState next);

    platform::UserDefaults& defaults_;
    std::shared_ptr<FeedbackPromoSlot> promos_;
    FeedbackAskPolicy policy_;
    DictationCount dictationCount_;
    FeedbackCalendar calendar_;
    FeedbackAskState state_;
    bool reservedPromoSlot_ = false;
    std::vector<std::pair<ObserverId, std::function<void(const FeedbackAskState&)>>> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace zorel
