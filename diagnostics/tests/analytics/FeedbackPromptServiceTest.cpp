#include "diagnostics/FeedbackPromptService.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace zorel;
using platform::DefaultsDate;
using std::chrono::hours;

namespace {

constexpr auto kDay = hours(24);
const FeedbackClock::time_point kDay0 = FeedbackClock::time_point(std::chrono::seconds(1'800'000'000));

class FakePromoSlot : public FeedbackPromoSlot {
public:
    bool promoShownThisSession() const override { return shown; }
    std::optional<FeedbackClock::time_point> lastSupportPromptDate() const override { return lastSupport; }
    bool reserveCommunityPromo(FeedbackClock::time_point now) override {
        ++reservations;
        if (shown) return false;
        shown = true;
        lastCommunity = now;
        return true;
    }
    bool shown = false;
    std::optional<FeedbackClock::time_point> lastSupport;
    std::optional<FeedbackClock::time_point> lastCommunity;
    int reservations = 0;
};

struct Fixture {
    platform::InMemoryUserDefaults defaults;
    std::shared_ptr<FakePromoSlot> promos = std::make_shared<FakePromoSlot>();
    std::int64_t count = 0;

    std::unique_ptr<FeedbackPromptService> make() {
        return std::make_unique<FeedbackPromptService>(defaults, promos, FeedbackAskPolicy{},
                                                       [this] { return count; }, FeedbackCalendar::utc());
    }
};

// Dictates on `days` distinct days starting at `from`, one dictation each.
void dictateOnDays(FeedbackPromptService& s, std::int64_t& count, FeedbackClock::time_point from, int days) {
    for (int i = 0; i < days; ++i) s.recordDictation(++count, from + i * kDay);
}

// A user past every threshold with a queued ask at `at`.
void queueAsk(Fixture& f, FeedbackPromptService& s, FeedbackClock::time_point at) {
    f.count = 60;
    dictateOnDays(s, f.count, at - 5 * kDay, 5);
    s.refreshPendingAsk(at);
    ASSERT_TRUE(s.state().pending);
}

}  // namespace

TEST(FeedbackAskPolicy, DueTestRulesInOrder) {
    FeedbackAskPolicy p;
    FeedbackAskState due;
    due.activeDays = {"a", "b", "c", "d", "e"};
    EXPECT_TRUE(p.shouldAsk(due, 50, kDay0));

    struct Case {
        const char* name;
        std::function<void(FeedbackAskState&)> change;
        std::int64_t dictations;
        bool expected;
    };
    const Case cases[] = {
        {"never ask", [](auto& s) { s.neverAsk = true; }, 50, false},
        {"three asks shown", [](auto& s) { s.asks = 3; }, 50, false},
        {"two asks shown", [](auto& s) { s.asks = 2; }, 50, true},
        {"four active days", [](auto& s) { s.activeDays.erase("e"); }, 50, false},
        {"49 dictations", [](auto&) {}, 49, false},
        {"last ask 59 days ago", [](auto& s) { s.lastAskDate = DefaultsDate::fromTimePoint(kDay0 - 59 * kDay); }, 50, false},
        {"last ask 60 days ago", [](auto& s) { s.lastAskDate = DefaultsDate::fromTimePoint(kDay0 - 60 * kDay); }, 50, true},
        {"sent 89 days ago", [](auto& s) { s.lastSentDate = DefaultsDate::fromTimePoint(kDay0 - 89 * kDay); }, 50, false},
        {"sent 90 days ago", [](auto& s) { s.lastSentDate = DefaultsDate::fromTimePoint(kDay0 - 90 * kDay); }, 50, true},
    };
    for (const auto& c : cases) {
        FeedbackAskState s = due;
        c.change(s);
        EXPECT_EQ(p.shouldAsk(s, c.dictations, kDay0), c.expected) << c.name;
    }
}

TEST(FeedbackAskState, EncodesWithTheFieldNamesAndDecodesStrictly) {
    FeedbackAskState s;
    s.activeDays = {"2027-01-15", "before-update-1"};
    s.asks = 2;
    s.lastAskDate = DefaultsDate{820'000'000.5};
    s.pending = true;
    auto j = nlohmann::json::parse(s.encode());
    EXPECT_EQ(j["asks"], 2);
    EXPECT_EQ(j["pending"], true);
    EXPECT_EQ(j["neverAsk"], false);
    EXPECT_DOUBLE_EQ(j["lastAskDate"].get<double>(), 820'000'000.5);
    EXPECT_FALSE(j.contains("lastSentDate"));
    EXPECT_FALSE(j.contains("shownDate"));
    EXPECT_EQ(FeedbackAskState::decode(s.encode()), s);

    const char* bad[] = {
        R"({"activeDays":[],"asks":0,"neverAsk":false})",               // no pending
        R"({"activeDays":[],"asks":"1","neverAsk":false,"pending":false})",
        R"({"activeDays":[1],"asks":0,"neverAsk":false,"pending":false})",
        R"({"activeDays":[],"asks":0,"neverAsk":false,"pending":false,"shownDate":"x"})",
        "not json",
        "[]",
    };
    for (const char* text : bad) EXPECT_FALSE(FeedbackAskState::decode(text).has_value()) << text;
    EXPECT_TRUE(FeedbackAskState::decode(R"({"activeDays":[],"asks":0,"neverAsk":true,"pending":false})").has_value());
}

TEST(FeedbackAskState, DayKeysAreCountedUntilTheMinimum) {
    FeedbackAskState s;
    auto utc = FeedbackCalendar::utc();
    for (int i = 0; i < 3; ++i) s.recordActiveDay(kDay0 + hours(i), 5, utc);  // one day
    EXPECT_EQ(s.activeDays.size(), 1u);
    for (int i = 1; i < 10; ++i) s.recordActiveDay(kDay0 + i * kDay, 5, utc);
    EXPECT_EQ(s.activeDays.size(), 5u);
    EXPECT_EQ(FeedbackAskState::dayKey(FeedbackClock::time_point(std::chrono::seconds(0)), utc), "1970-01-01");
    FeedbackCalendar partial{[](FeedbackClock::time_point) { return FeedbackCalendar::Components{2027, std::nullopt, 3}; }};
    EXPECT_EQ(FeedbackAskState::dayKey(kDay0, partial), "2027-00-03");
}

TEST(FeedbackPromptService, FiftiethDictationOnTheFifthDayQueuesTheAsk) {
    Fixture f;
    auto s = f.make();
    // 49 dictations over 10 days: not asked.
    for (int i = 0; i < 49; ++i) s->recordDictation(++f.count, kDay0 + (i % 10) * kDay);
    EXPECT_FALSE(s->state().pending);
    EXPECT_EQ(s->state().activeDays.size(), 5u);
    s->recordDictation(++f.count, kDay0 + 11 * kDay);
    EXPECT_TRUE(s->state().pending);
    auto stored = f.defaults.dataAsText(FeedbackPromptService::kStateKey);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(FeedbackAskState::decode(*stored), s->state());
}

TEST(FeedbackPromptService, ExistingUserWithManyDictationsIsCreditedThreeDays) {
    Fixture f;
    f.count = 80;
    auto s = f.make();
    EXPECT_EQ(s->state().activeDays,
              (std::set<std::string>{"before-update-1", "before-update-2", "before-update-3"}));
    EXPECT_FALSE(f.defaults.contains(FeedbackPromptService::kStateKey));  // not saved until changed
    s->recordDictation(81, kDay0);
    EXPECT_FALSE(s->state().pending);
    s->recordDictation(82, kDay0 + kDay);
    EXPECT_TRUE(s->state().pending);

    Fixture fresh;
    fresh.count = 49;
    EXPECT_TRUE(fresh.make()->state().activeDays.empty());
}

TEST(FeedbackPromptService, UndecodableStateIsReplacedAndTheOlderSettingStillSilences) {
    Fixture f;
    f.defaults.setData(FeedbackPromptService::kStateKey, R"({"activeDays":["x"],"asks":1,"neverAsk":false})");
    f.defaults.set(FeedbackPromptService::kLegacyNeverShowKey, true);
    auto s = f.make();
    EXPECT_TRUE(s->state().neverAsk);
    EXPECT_TRUE(s->state().activeDays.empty());
    EXPECT_EQ(s->state().asks, 0);
    f.count = 100;
    dictateOnDays(*s, f.count, kDay0, 6);
    s->refreshPendingAsk(kDay0 + 7 * kDay);
    EXPECT_FALSE(s->state().pending);

    Fixture good;
    FeedbackAskState stored;
    stored.asks = 2;
    stored.activeDays = {"d"};
    good.defaults.setData(FeedbackPromptService::kStateKey, stored.encode());
    good.defaults.set(FeedbackPromptService::kLegacyNeverShowKey, true);
    EXPECT_EQ(good.make()->state(), stored);  // the older setting is read only without a state
}

TEST(FeedbackPromptService, ShownAskLapsesAfterSevenDaysAndTheNextWaitsSixtyDays) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    EXPECT_TRUE(s->hasPendingAsk(kDay0));
    s->markAskShown(kDay0);
    EXPECT_EQ(s->state().asks, 1);
    EXPECT_TRUE(s->hasPendingAsk(kDay0 + 7 * kDay - std::chrono::seconds(1)));
    EXPECT_FALSE(s->hasPendingAsk(kDay0 + 7 * kDay));  // lapsed exactly at 7 days
    EXPECT_TRUE(s->state().pending);                     // hasPendingAsk only reads
    s->refreshPendingAsk(kDay0 + 7 * kDay);
    EXPECT_FALSE(s->state().pending);
    EXPECT_FALSE(s->state().shownDate.has_value());
    EXPECT_FALSE(s->reservedPromoSlot());
    s->refreshPendingAsk(kDay0 + 59 * kDay);
    EXPECT_FALSE(s->state().pending);
    s->refreshPendingAsk(kDay0 + 60 * kDay);
    EXPECT_TRUE(s->state().pending);
}

TEST(FeedbackPromptService, LapsedAskIsRequeuedByADictationWhenDue) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    s->markAskShown(kDay0);
    // A dictation after the lifetime ends the shown ask; not due again yet.
    s->recordDictation(++f.count, kDay0 + 8 * kDay);
    EXPECT_FALSE(s->state().pending);
    // A pending ask not yet shown never lapses.
    s->recordDictation(++f.count, kDay0 + 61 * kDay);
    EXPECT_TRUE(s->state().pending);
    s->recordDictation(++f.count, kDay0 + 200 * kDay);
    EXPECT_TRUE(s->state().pending);
    EXPECT_FALSE(s->hasPendingAsk(kDay0 + 200 * kDay));  // this run's slot went to the first ask
    f.promos->shown = false;                              // a later run
    EXPECT_TRUE(s->hasPendingAsk(kDay0 + 200 * kDay));
}

TEST(FeedbackPromptService, AtMostThreeAsks) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    for (int ask = 0; ask < 3; ++ask) {
        auto at = kDay0 + ask * 61 * kDay;
        f.promos->shown = false;  // a new run
        s->refreshPendingAsk(at);
        ASSERT_TRUE(s->state().pending) << ask;
        s->markAskShown(at);
        s->dismissAsk();
    }
    EXPECT_EQ(s->state().asks, 3);
    s->refreshPendingAsk(kDay0 + 400 * kDay);
    EXPECT_FALSE(s->state().pending);
}

TEST(FeedbackPromptService, SendSilencesForNinetyDays) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    s->markAskShown(kDay0);
    s->recordSuccessfulSend(kDay0);
    EXPECT_FALSE(s->state().pending);
    EXPECT_EQ(s->state().lastSentDate, DefaultsDate::fromTimePoint(kDay0));
    EXPECT_FALSE(s->reservedPromoSlot());
    // Pretend the last ask was long ago: only the send blocks.
    auto st = s->state();
    st.lastAskDate = DefaultsDate::fromTimePoint(kDay0 - 365 * kDay);
    s->setState(st);
    s->refreshPendingAsk(kDay0 + 89 * kDay);
    EXPECT_FALSE(s->state().pending);
    s->refreshPendingAsk(kDay0 + 90 * kDay);
    EXPECT_TRUE(s->state().pending);
}

TEST(FeedbackPromptService, PromotionSlotGatesTheAsk) {
    struct Case {
        const char* name;
        bool otherPromoShown;
        std::optional<FeedbackClock::duration> supportAgo;
        bool expected;
    };
    const Case cases[] = {
        {"free slot", false, std::nullopt, true},
        {"another promotion this run", true, std::nullopt, false},
        {"support prompt 13 days ago", false, 13 * kDay, false},
        {"support prompt 14 days ago", false, 14 * kDay, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto s = f.make();
        queueAsk(f, *s, kDay0);
        f.promos->shown = c.otherPromoShown;
        if (c.supportAgo) f.promos->lastSupport = kDay0 - *c.supportAgo;
        EXPECT_EQ(s->hasPendingAsk(kDay0), c.expected) << c.name;
        s->markAskShown(kDay0);
        EXPECT_EQ(s->state().asks, c.expected ? 1 : 0) << c.name;
        EXPECT_EQ(s->reservedPromoSlot(), c.expected) << c.name;
    }
    // Holding the slot keeps the ask showable even after the store marks the run.
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    s->markAskShown(kDay0);
    EXPECT_TRUE(f.promos->shown);
    f.promos->lastSupport = kDay0;
    EXPECT_TRUE(s->hasPendingAsk(kDay0 + hours(1)));
}

TEST(FeedbackPromptService, ShownAskIsCountedOnceAlsoAcrossRelaunch) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    s->markAskShown(kDay0);
    s->markAskShown(kDay0 + hours(1));
    EXPECT_EQ(s->state().asks, 1);
    EXPECT_EQ(f.promos->reservations, 1);
    EXPECT_EQ(s->state().shownDate, DefaultsDate::fromTimePoint(kDay0));

    // Relaunch within the lifetime: a new run, the same stored ask.
    f.promos = std::make_shared<FakePromoSlot>();
    auto relaunched = f.make();
    relaunched->refreshPendingAsk(kDay0 + 2 * kDay);
    EXPECT_TRUE(relaunched->hasPendingAsk(kDay0 + 2 * kDay));
    relaunched->markAskShown(kDay0 + 2 * kDay);
    EXPECT_EQ(relaunched->state().asks, 1);
    EXPECT_EQ(relaunched->state().shownDate, DefaultsDate::fromTimePoint(kDay0));
    EXPECT_TRUE(relaunched->reservedPromoSlot());
}

TEST(FeedbackPromptService, RunThatBeganWithOnboardingShowsNoAsk) {
    Fixture f;
    auto s = f.make();
    queueAsk(f, *s, kDay0);
    f.promos->shown = true;  // the launch sequence took the slot
    EXPECT_FALSE(s->hasPendingAsk(kDay0));
    s->markAskShown(kDay0);
    EXPECT_EQ(s->state().asks, 0);
    EXPECT_FALSE(s->state().shownDate.has_value());
}

TEST(FeedbackPromptService, DictationThatChangesNothingWritesNothing) {
    Fixture f;
    auto s = f.make();
    int writes = 0;
    f.defaults.addObserver([&](const std::string& key) {
        if (key == FeedbackPromptService::kStateKey) ++writes;
    });
    s->recordDictation(++f.count, kDay0);
    EXPECT_EQ(writes, 1);  // a new active day
    s->recordDictation(++f.count, kDay0 + hours(2));
    EXPECT_EQ(writes, 1);  // same day, nothing due
    int notified = 0;
    s->observeState([&](const FeedbackAskState&) { ++notified; });
    s->recordDictation(++f.count, kDay0 + kDay);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(notified, 1);
}

TEST(FeedbackPromptService, DismissalClearsOnlyAPendingAsk) {
    Fixture f;
    auto s = f.make();
    int writes = 0;
    f.defaults.addObserver([&](const std::string&) { ++writes; });
    s->dismissAsk();
    EXPECT_EQ(writes, 0);
    queueAsk(f, *s, kDay0);
    s->markAskShown(kDay0);
    s->dismissAsk();
    EXPECT_FALSE(s->state().pending);
    EXPECT_FALSE(s->state().shownDate.has_value());
    EXPECT_FALSE(s->reservedPromoSlot());
    EXPECT_EQ(s->state().asks, 1);
}
