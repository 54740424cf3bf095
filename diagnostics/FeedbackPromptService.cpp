#include "diagnostics/FeedbackPromptService.h"

#include "diagnostics/DebugLogger.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace zorel {

using platform::DefaultsDate;

namespace {

double secondsSince(const DefaultsDate& date, FeedbackClock::time_point now) {
    return DefaultsDate::fromTimePoint(now).secondsSinceReferenceDate - date.secondsSinceReferenceDate;
}

FeedbackCalendar::Components fromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

FeedbackCalendar FeedbackCalendar::current() {
    return {[](FeedbackClock::time_point t) -> Components {
        std::time_t tt = FeedbackClock::to_time_t(t);
        std::tm tm{};
        if (!localtime_r(&tt, &tm)) return {};
        return fromTm(tm);
    }};
}

FeedbackCalendar FeedbackCalendar::utc() {
    return {[](FeedbackClock::time_point t) -> Components {
        std::time_t tt = FeedbackClock::to_time_t(t);
        std::tm tm{};
        if (!gmtime_r(&tt, &tm)) return {};
        return fromTm(tm);
    }};
}

std::string FeedbackAskState::dayKey(FeedbackClock::time_point time, const FeedbackCalendar& calendar) {
    auto c = calendar.components ? calendar.components(time) : FeedbackCalendar::Components{};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year.value_or(0), c.month.value_or(0), c.day.value_or(0));
    return buf;
}

void FeedbackAskState::recordActiveDay(FeedbackClock::time_point now, std::int64_t minimumActiveDays,
                                       const FeedbackCalendar& calendar) {
    if (static_cast<std::int64_t>(activeDays.size()) >= minimumActiveDays) return;
    activeDays.insert(dayKey(now, calendar));
}

std::string FeedbackAskState::encode() const {
    nlohmann::json j = {
        {"activeDays", activeDays}, {"asks", asks}, {"neverAsk", neverAsk}, {"pending", pending}};
    if (lastAskDate) j["lastAskDate"] = lastAskDate->secondsSinceReferenceDate;
    if (lastSentDate) j["lastSentDate"] = lastSentDate->secondsSinceReferenceDate;
    if (shownDate) j["shownDate"] = shownDate->secondsSinceReferenceDate;
    return j.dump();
}

std::optional<FeedbackAskState> FeedbackAskState::decode(std::string_view text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto days = j.find("activeDays");
    auto asks = j.find("asks");
    auto neverAsk = j.find("neverAsk");
    auto pending = j.find("pending");
    if (days == j.end() || !days->is_array()) return std::nullopt;
    if (asks == j.end() || !asks->is_number_integer()) return std::nullopt;
    if (neverAsk == j.end() || !neverAsk->is_boolean()) return std::nullopt;
    if (pending == j.end() || !pending->is_boolean()) return std::nullopt;
    FeedbackAskState s;
    for (const auto& d : *days) {
        if (!d.is_string()) return std::nullopt;
        s.activeDays.insert(d.get<std::string>());
    }
    s.asks = asks->get<std::int64_t>();
    s.neverAsk = neverAsk->get<bool>();
    s.pending = pending->get<bool>();
    auto date = [&](const char* key, std::optional<DefaultsDate>& out) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_number()) return false;
        out = DefaultsDate{it->get<double>()};
        return true;
    };
    if (!date("lastAskDate", s.lastAskDate) || !date("lastSentDate", s.lastSentDate) ||
        !date("shownDate", s.shownDate)) {
        return std::nullopt;
    }
    return s;
}

bool FeedbackAskPolicy::shouldAsk(const FeedbackAskState& state, std::int64_t dictations,
                                  FeedbackClock::time_point now) const {
    if (state.neverAsk) return false;
    if (state.asks >= maxAsks) return false;
    if (static_cast<std::int64_t>(state.activeDays.size()) < minimumActiveDays) return false;
    if (dictations < minimumDictations) return false;
    if (state.lastAskDate && secondsSince(*state.lastAskDate, now) < double(reaskDays) * kSecondsPerDay) return false;
    if (state.lastSentDate && secondsSince(*state.lastSentDate, now) < double(quietAfterSendDays) * kSecondsPerDay) {
        return false;
    }
    return true;
}

bool FeedbackAskPolicy::hasLapsed(const FeedbackAskState& state, FeedbackClock::time_point now) const {
    return state.shownDate && secondsSince(*state.shownDate, now) >= double(askLifetimeDays) * kSecondsPerDay;
}

FeedbackPromptService::FeedbackPromptService(platform::UserDefaults& defaults,
                                             std::shared_ptr<FeedbackPromoSlot> promos, FeedbackAskPolicy policy,
                                             DictationCount count, FeedbackCalendar calendar)
    : defaults_(defaults),
      promos_(std::move(promos)),
      policy_(policy),
      dictationCount_(std::move(count)),
      calendar_(std::move(calendar)) {
    if (!dictationCount_) {
        dictationCount_ = [this] { return defaults_.integerOr("PostHog.transcriptionCount", 0); };
    }
    if (auto stored = defaults_.dataAsText(kStateKey)) {
        if (auto decoded = FeedbackAskState::decode(*stored)) {
            state_ = std::move(*decoded);
            return;
        }
    }
    state_.neverAsk = defaults_.boolOr(kLegacyNeverShowKey, false);
    if (currentDictationCount() >= policy_.minimumDictations) {
        for (std::int64_t i = 1; i <= policy_.carriedActiveDays; ++i) {
            state_.activeDays.insert("before-update-" + std::to_string(i));
        }
    }
}

std::int64_t FeedbackPromptService::currentDictationCount() const { return dictationCount_(); }

void FeedbackPromptService::setState(FeedbackAskState state) { assign(std::move(state)); }

void FeedbackPromptService::assign(FeedbackAskState next) {
    state_ = std::move(next);
    saveState();
    auto observers = observers_;
    for (auto& [id, observer] : observers) observer(state_);
}

void FeedbackPromptService::saveState() {
    std::string encoded;
    try {
        encoded = state_.encode();
    } catch (...) {
        return;  // an encoding failure writes nothing
    }
    defaults_.setData(kStateKey, encoded);
}

void FeedbackPromptService::recordDictation(std::optional<std::int64_t> count, FeedbackClock::time_point now) {
    FeedbackAskState copy = state_;
    copy.recordActiveDay(now, policy_.minimumActiveDays, calendar_);
    bool consider = true;
    if (copy.pending) {
        if (policy_.hasLapsed(copy, now)) {
            copy.pending = false;
            copy.shownDate.reset();
            reservedPromoSlot_ = false;
        } else {
            consider = false;
        }
    }
    if (consider) {
        const std::int64_t dictations = count ? *count : currentDictationCount();
        if (policy_.shouldAsk(copy, dictations, now)) {
            copy.pending = true;
            DebugLogger::shared().log("Feedback ask queued (ask " + std::to_string(copy.asks + 1) + ")",
                                      DebugLogger::LogLevel::info, "FeedbackPromptService");
        }
    }
    if (!(copy == state_)) assign(std::move(copy));
}

void FeedbackPromptService::refreshPendingAsk(FeedbackClock::time_point now) {
    if (state_.pending && policy_.hasLapsed(state_, now)) {
        expirePendingAsk();
        return;
    }
    if (state_.pending) return;
    if (policy_.shouldAsk(state_, currentDictationCount(), now)) {
        FeedbackAskState next = state_;
        next.pending = true;
        assign(std::move(next));
    }
}

bool FeedbackPromptService::hasPendingAsk() const { return hasPendingAsk(FeedbackClock::now()); }

bool FeedbackPromptService::hasPendingAsk(FeedbackClock::time_point now) const {
    if (!state_.pending) return false;
    if (policy_.hasLapsed(state_, now)) return false;
    if (reservedPromoSlot_) return true;
    if (!promos_) return true;
    if (promos_->promoShownThisSession()) return false;
    auto lastSupport = promos_->lastSupportPromptDate();
    if (!lastSupport) return true;
    return std::chrono::duration<double>(now - *lastSupport).count() >= kSupportPromptSpacingSeconds;
}

void FeedbackPromptService::markAskShown(FeedbackClock::time_point now) {
    if (!hasPendingAsk(now)) return;
    if (!reservedPromoSlot_ && promos_) reservedPromoSlot_ = promos_->reserveCommunityPromo(now);
    if (!reservedPromoSlot_ && !promos_) reservedPromoSlot_ = true;
    if (state_.shownDate) return;
    FeedbackAskState next = state_;
    next.shownDate = DefaultsDate::fromTimePoint(now);
    next.lastAskDate = next.shownDate;
    next.asks += 1;
    assign(std::move(next));
}

void FeedbackPromptService::expirePendingAsk() {
    FeedbackAskState next = state_;
    next.pending = false;
    next.shownDate.reset();
    reservedPromoSlot_ = false;
    assign(std::move(next));
}

void FeedbackPromptService::dismissAsk() {
    if (!state_.pending) return;
    expirePendingAsk();
}

void FeedbackPromptService::recordSuccessfulSend(FeedbackClock::time_point now) {
    FeedbackAskState next = state_;
    next.lastSentDate = DefaultsDate::fromTimePoint(now);
    next.pending = false;
    next.shownDate.reset();
    reservedPromoSlot_ = false;
    assign(std::move(next));
}

FeedbackPromptService::ObserverId FeedbackPromptService::observeState(
    std::function<void(const FeedbackAskState&)> observer) {
    ObserverId id = nextObserver_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void FeedbackPromptService::removeStateObserver(ObserverId id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace zorel
