// Fakes of the dictionary's neighbours, a fake clock and a store file in a
// temporary data folder, shared by the dictionary's tests.
#pragma once

#include "dictionary/DictionaryLearningBlocklist.h"
#include "dictionary/DictionaryNeighbours.h"
#include "dictionary/LearnabilityRules.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/persistence/HistoryModelContainer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zorel::testing {

using platform::Date;
using platform::Uuid;

inline Date dateAt(std::int64_t unixSeconds) { return Date(std::chrono::seconds(unixSeconds)); }

struct FakeClock {
  Date now = dateAt(1'800'000'000);
  void advance(double seconds) { now += std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)); }
  std::function<Date()> function() {
    return [this] { return now; };
  }
};

struct FakeSync : DictionarySyncRequests {
  int syncRequests = 0;
  std::vector<std::pair<std::vector<Uuid>, DictionaryDeletionKind>> deletions;
  void requestSync() override { ++syncRequests; }
  void recordDeletion(const std::vector<Uuid>& ids, DictionaryDeletionKind kind) override {
    if (!ids.empty()) deletions.emplace_back(ids, kind);
  }
  std::vector<Uuid> deletedIds(DictionaryDeletionKind kind) const {
    std::vector<Uuid> out;
    for (auto& [ids, k] : deletions) {
      if (k == kind) out.insert(out.end(), ids.begin(), ids.end());
    }
    return out;
  }
};

struct FakeMemory : VocabularyMemoryWriter {
  std::vector<std::vector<std::string>> removed;
  struct Record {
    std::vector<std::string> terms;
    std::string source;
    std::vector<std::string> contexts;
    Increments increments;
  };
  std::vector<Record> recorded;
  void removeTerms(const std::vector<std::string>& terms) override { removed.push_back(terms); }
  void record(const std::vector<std::string>& terms, const std::string& source,
              const std::vector<std::string>& contexts, Increments increments) override {
    recorded.push_back({terms, source, contexts, increments});
  }
};

struct FakeLexicon : PersonalLexicon {
  std::vector<std::string> forgotten;
  void forget(const std::optional<std::string>& original, const std::string& corrected) override {
    EXPECT_FALSE(original.has_value());
    forgotten.push_back(corrected);
  }
};

// The shape rules, plus pairs and tokens a test declares ineligible or absent.
struct FakeRules : LearnabilityRules {
  std::set<std::pair<std::string, std::string>> ineligible;
  std::set<std::pair<std::string, std::string>> noVerdict;
  std::optional<bool> verdictIsEligible(std::string_view original, std::string_view corrected) const override {
    std::pair<std::string, std::string> pair{std::string(original), std::string(corrected)};
    if (noVerdict.count(pair)) return std::nullopt;
    if (ineligible.count(pair)) return false;
    auto shape = TokenShapeRules::instance().verdictIsEligible(original, corrected);
    // An absent original (learned adds pass "") is judged on the corrected word alone.
    if (!shape && original.empty()) return !TokenShapeRules::instance().profileIsObjectivelyInvalid(corrected).value_or(true);
    return shape;
  }
  std::optional<bool> profileIsObjectivelyInvalid(std::string_view text) const override {
    return TokenShapeRules::instance().profileIsObjectivelyInvalid(text);
  }
};

class TempDataHome {
 public:
  TempDataHome() {
    char pattern[] = "/tmp/zorel-dictionary-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDataHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path storeFile() const { return path_ / "zorel" / platform::HistoryModelContainer::kFileName; }

 private:
  std::filesystem::path path_;
};

}  // namespace zorel::testing
