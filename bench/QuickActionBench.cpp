// Quick-action matching runs on every dictation before clean-up; the store
// starts once at launch.
#include <benchmark/benchmark.h>

#include <iostream>

#include "platform/defaults/InMemoryUserDefaults.h"
#include "quickactions/QuickActionStore.h"
#include "quickactions/QuickActionTriggerMatcher.h"

namespace {

using namespace zorel;

std::vector<QuickAction> actions() {
  auto list = QuickActionStore::defaultActions("file:///home/me/Downloads");
  for (int i = 0; i < 40; ++i)
    list.push_back({platform::Uuid::random(), "Custom command", QuickActionType::custom,
                    {"open tracker number " + std::to_string(i)},
                    QuickActionAction::openURL("https://tracker.example/" + std::to_string(i) + "?q={text}"), true,
                    true, true});
  return list;
}

// A 60-word dictation that starts like one but matches no phrase.
const std::string kTranscript =
    "Um so I think we should move the quarterly planning meeting to Thursday afternoon because half of the "
    "team is travelling on Wednesday and the venue has asked us to confirm the room booking by the end of "
    "this week, so could you please check with Maria whether the budget review can also fit into that slot "
    "before lunch on Friday morning";

// Target: under 100 µs per dictation.
void BM_StripAndMatch(benchmark::State& state) {
  const auto list = actions();
  for (auto _ : state) {
    auto text = QuickActionTriggerMatcher::stripLeadIn(kTranscript);
    benchmark::DoNotOptimize(QuickActionTriggerMatcher::match(text, list));
  }
}
BENCHMARK(BM_StripAndMatch)->Unit(benchmark::kMicrosecond);

// Target: under 5 ms with 100 stored actions.
void BM_StoreStartUp(benchmark::State& state) {
  platform::InMemoryUserDefaults defaults;
  const auto json = encodeQuickActions(actions());
  defaults.set(QuickActionStore::kUserDefaultsKey, platform::DefaultsData(json.begin(), json.end()));
  defaults.set(QuickActionStore::kVersionKey, std::int64_t{10});
  for (auto _ : state) {
    QuickActionStore store({defaults, [](const std::string&) {}, [] { return std::string("file:///tmp"); }});
    benchmark::DoNotOptimize(store.quickActions().size());
  }
}
BENCHMARK(BM_StoreStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
