#include "processing/PersonalLexiconEngine.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/defaults/UserDefaults.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

using Stored = PersonalLexiconEngine::StoredCorrection;
using ContextKey = PersonalLexiconEngine::ContextKey;

constexpr double kThirtyDays = 2592000.0;

// Trimmed, inner white space collapsed; a term has 2 to 60 characters and a letter.
std::optional<std::string> sanitizeTerm(std::string_view s) {
  const std::string out = text::collapsingWhiteSpace(s);
  const auto chars = text::graphemes(out);
  if (chars.size() < 2 || chars.size() > 60) return std::nullopt;
  bool letter = false;
  for (std::string_view ch : chars)
    if (text::isLetter(ch)) letter = true;
  if (!letter) return std::nullopt;
  return out;
}

std::string trimmedLower(std::string_view s) { return text::lowercased(text::trimWhiteSpace(s)); }

std::string pairKey(std::string_view original, std::string_view corrected) {
  return trimmedLower(original) + "\u2192" + trimmedLower(corrected);
}

std::int64_t maskOf(const std::set<PersonalLexiconEngine::EvidenceFlag>& flags) {
  std::int64_t mask = 0;
  for (auto f : flags) mask |= static_cast<std::int64_t>(f);
  return mask;
}

std::optional<std::string> trimmed(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string(text::trimWhiteSpace(*s));
}

void limitCorrections(std::vector<Stored>& list) {
  if (list.size() <= PersonalLexiconEngine::kMaxCorrectionsPerContext) return;
  std::stable_sort(list.begin(), list.end(), [](const Stored& a, const Stored& b) {
    if (a.occurrences != b.occurrences) return a.occurrences > b.occurrences;
    return a.lastSeen.secondsSinceReferenceDate > b.lastSeen.secondsSinceReferenceDate;
  });
  list.resize(PersonalLexiconEngine::kMaxCorrectionsPerContext);
}

// Maximal runs of letters, numbers, apostrophes and hyphens.
std::vector<std::string> lexiconTokens(std::string_view s) {
  std::vector<std::string> tokens;
  std::string current;
  for (std::string_view ch : text::graphemes(s)) {
    if (text::isLetterOrNumber(ch) || ch == "'" || ch == "-") {
      current += ch;
    } else if (!current.empty()) {
      tokens.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

bool isShortToken(std::string_view s) {
  const std::string_view t = text::trimWhiteSpace(s);
  return !t.empty() && t.find(' ') == std::string_view::npos && text::graphemeCount(t) < 4;
}

struct Scored {
  std::string original, corrected;
  double score = 0;
  std::int64_t occurrences = 0;
};

std::optional<Scored> score(const Stored& e, const std::vector<std::string>& phrases, double weight, double now) {
  if (text::graphemeCount(e.original) <= 1 || text::graphemeCount(e.corrected) <= 1 || e.occurrences <= 0 ||
      phrases.empty())
    return std::nullopt;
  double best = 0;
  auto confidence = PhoneticMatcher::ConfidenceLevel::low;
  for (const auto& phrase : phrases) {
    const auto s = PhoneticMatcher::similarity(phrase, e.original);
    if (s.normalizedSimilarity > best) {
      best = s.normalizedSimilarity;
      confidence = s.confidence;
    }
  }
  if (confidence == PhoneticMatcher::ConfidenceLevel::low) return std::nullopt;
  const std::string lowerOriginal = text::lowercased(e.original);
  if (lowerOriginal == text::lowercased(e.corrected) && e.original != e.corrected && isShortToken(e.original) &&
      isShortToken(e.corrected)) {
    bool present = false;
    for (const auto& phrase : phrases)
      if (text::lowercased(phrase) == lowerOriginal) present = true;
    if (!present) return std::nullopt;
    if (!(e.occurrences > 4 || (e.evidenceMask & 3) != 0)) return std::nullopt;
  }
  const double evidence = (e.evidenceMask & 2) ? 0.08 : (e.evidenceMask & 1) ? 0.04 : 0.0;
  const double frequency = std::min(std::log(static_cast<double>(e.occurrences) + 1) / 3, 1.0) * 0.2;
  const double similarity = best * 0.55;
  const double age = now - e.lastSeen.secondsSinceReferenceDate;
  const double recency = age < 0 ? 0.15 : 0.15 * std::clamp(1 - age / kThirtyDays, 0.0, 1.0);
  const double factor = weight < 1 ? std::max(weight, 0.1) : 1.0;
  return Scored{e.original, e.corrected, factor * (evidence + ((frequency + similarity) + recency)), e.occurrences};
}

std::vector<std::pair<std::string, double>> lookupKeys(const std::optional<ContextKey>& key) {
  std::vector<std::pair<std::string, double>> out;
  if (!key) {
    out.emplace_back(std::string(PersonalLexiconEngine::kGlobalStorageKey), 0.35);
    return out;
  }
  auto add = [&](std::string storage, double weight) {
    for (const auto& [k, w] : out)
      if (k == storage) return;
    out.emplace_back(std::move(storage), weight);
  };
  add(key->storageKey(), 1.0);
  add(ContextKey{trimmed(key->applicationBundleId), trimmed(key->contentTypeRawValue), std::nullopt}.storageKey(), 0.75);
  add(ContextKey{trimmed(key->applicationBundleId), std::nullopt, std::nullopt}.storageKey(), 0.55);
  add(std::string(PersonalLexiconEngine::kGlobalStorageKey), 0.35);
  return out;
}

nlohmann::json encode(const std::map<std::string, std::vector<Stored>>& cache) {
  nlohmann::json contexts = nlohmann::json::object();
  for (const auto& [key, list] : cache) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& e : list)
      items.push_back({{"original", e.original},
                       {"corrected", e.corrected},
                       {"occurrences", e.occurrences},
                       {"lastSeen", e.lastSeen.secondsSinceReferenceDate},
                       {"averageSimilarity", e.averageSimilarity},
                       {"evidenceMask", e.evidenceMask}});
    contexts[key] = std::move(items);
  }
  return nlohmann::json{{"contexts", std::move(contexts)}};
}

std::int64_t integerField(const nlohmann::json& o, const char* key) {
  const auto& v = o.at(key);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::floor(d) == d && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  throw std::invalid_argument(std::string("not an integer: ") + key);
}

double numberField(const nlohmann::json& o, const char* key) {
  const auto& v = o.at(key);
  if (!v.is_number()) throw std::invalid_argument(std::string("not a number: ") + key);
  return v.get<double>();
}

std::string stringField(const nlohmann::json& o, const char* key) {
  const auto& v = o.at(key);
  if (!v.is_string()) throw std::invalid_argument(std::string("not a string: ") + key);
  return v.get<std::string>();
}

// Throws on any shape that is not the stored document.
std::map<std::string, std::vector<Stored>> decode(const platform::DefaultsData& data) {
  const auto doc = nlohmann::json::parse(data.begin(), data.end());
  const auto& contexts = doc.at("contexts");
  if (!contexts.is_object()) throw std::invalid_argument("contexts is not an object");
  std::map<std::string, std::vector<Stored>> cache;
  for (const auto& [key, items] : contexts.items()) {
    if (!items.is_array()) throw std::invalid_argument("a context is not an array");
    std::vector<Stored> list;
    for (const auto& item : items) {
      if (!item.is_object()) throw std::invalid_argument("a correction is not an object");
      Stored e;
      e.original = stringField(item, "original");
      e.corrected = stringField(item, "corrected");
      e.occurrences = integerField(item, "occurrences");
      e.lastSeen = platform::DefaultsDate{numberField(item, "lastSeen")};
      e.averageSimilarity = numberField(item, "averageSimilarity");
      e.evidenceMask = integerField(item, "evidenceMask");
      list.push_back(std::move(e));
    }
    cache.emplace(key, std::move(list));
  }
  return cache;
}

}  // namespace

std::string PersonalLexiconEngine::ContextKey::storageKey() const {
  auto part = [](const std::optional<std::string>& p) { return p && !p->empty() ? *p : std::string("-"); };
  return part(applicationBundleId) + "|" + part(contentTypeRawValue) + "|" + part(windowTitleHash);
}

PersonalLexiconEngine::PersonalLexiconEngine(platform::UserDefaults& defaults, std::shared_ptr<SyncRequester> sync,
                                             Clock now)
    : defaults_(defaults), sync_(std::move(sync)), now_(std::move(now)) {
  if (!now_) now_ = [] { return platform::DefaultsDate::fromTimePoint(std::chrono::system_clock::now()); };
  load();
}

PersonalLexiconEngine& PersonalLexiconEngine::shared() {
  static auto* engine = new PersonalLexiconEngine(platform::JsonFileUserDefaults::standard(), nullptr, nullptr);
  return *engine;
}

std::optional<std::string> PersonalLexiconEngine::hashWindowTitle(std::string_view title) {
  const std::string_view t = text::trimWhiteSpace(title);
  if (t.empty()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(t.data(), t.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int k = 0; k < length && hex.size() < 12; ++k) {
    hex += kHex[digest[k] >> 4];
    hex += kHex[digest[k] & 0xF];
  }
  return hex.substr(0, 12);
}

std::optional<PersonalLexiconEngine::ContextKey> PersonalLexiconEngine::contextKey(
    const std::optional<TranscriptionContext>& context) {
  if (!context) return std::nullopt;
  ContextKey key;
  key.applicationBundleId = trimmed(context->applicationBundleId);
  if (context->applicationContext) key.contentTypeRawValue = std::string(rawValue(context->applicationContext->contentType));
  if (context->windowTitle) key.windowTitleHash = hashWindowTitle(*context->windowTitle);
  return key;
}

void PersonalLexiconEngine::record(const CorrectionSignal& signal) {
  const auto original = sanitizeTerm(signal.original);
  const auto corrected = sanitizeTerm(signal.corrected);
  if (!original || !corrected || *original == *corrected) return;
  const double similarity = std::clamp(signal.similarityScore, 0.0, 1.0);
  const std::string storage = signal.contextKey ? signal.contextKey->storageKey() : std::string(kGlobalStorageKey);
  std::vector<Stored> list = cache_[storage];
  const std::string key = pairKey(*original, *corrected);
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const Stored& e) { return pairKey(e.original, e.corrected) == key; });
  if (it != list.end()) {
    const std::int64_t n = it->occurrences;
    it->occurrences = std::max<std::int64_t>(n + 1, 1);
    it->lastSeen = signal.timestamp;
    it->averageSimilarity =
        (it->averageSimilarity * static_cast<double>(std::max<std::int64_t>(n, 1)) + similarity) /
        static_cast<double>(it->occurrences);
    it->evidenceMask |= maskOf(signal.evidence);
  } else {
    list.push_back(Stored{*original, *corrected, 1, signal.timestamp, similarity, maskOf(signal.evidence)});
  }
  limitCorrections(list);
  cache_[storage] = std::move(list);
  pruneContexts();
  save(true);
}

void PersonalLexiconEngine::forget(const std::optional<std::string>& original, std::string_view corrected) {
  const auto validCorrected = sanitizeTerm(corrected);
  if (!validCorrected) return;
  const std::string correctedForm = trimmedLower(*validCorrected);
  std::optional<std::string> originalForm;
  if (original)
    if (auto valid = sanitizeTerm(*original)) originalForm = trimmedLower(*valid);
  bool removed = false;
  for (auto it = cache_.begin(); it != cache_.end();) {
    auto& list = it->second;
    const std::size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Stored& e) {
                                return trimmedLower(e.corrected) == correctedForm &&
                                       (!originalForm || trimmedLower(e.original) == *originalForm);
                              }),
               list.end());
    if (list.size() != before) removed = true;
    if (list.empty() && before > 0) it = cache_.erase(it);
    else ++it;
  }
  if (removed) save(true);
}

std::vector<PersonalLexiconEngine::PromptCorrection> PersonalLexiconEngine::promptCorrections(
    std::string_view input, const std::optional<ContextKey>& contextKey, std::int64_t limit) const {
  std::vector<PromptCorrection> out;
  if (limit < 1) return out;
  const std::string_view t = text::trimWhiteSpace(input);
  if (t.empty()) return out;
  const auto tokens = lexiconTokens(t);
  if (tokens.empty()) return out;
  std::vector<std::string> phrases;
  phrases.reserve(tokens.size() * 3);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    phrases.push_back(tokens[i]);
    if (i + 1 < tokens.size()) phrases.push_back(tokens[i] + " " + tokens[i + 1]);
    if (i + 2 < tokens.size()) phrases.push_back(tokens[i] + " " + tokens[i + 1] + " " + tokens[i + 2]);
  }
  const double now = now_().secondsSinceReferenceDate;
  std::vector<Scored> results;
  for (const auto& [storage, weight] : lookupKeys(contextKey)) {
    auto it = cache_.find(storage);
    if (it == cache_.end()) continue;
    for (const auto& e : it->second)
      if (auto s = score(e, phrases, weight, now)) results.push_back(std::move(*s));
  }
  std::stable_sort(results.begin(), results.end(), [](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.occurrences > b.occurrences;
  });
  std::unordered_set<std::string> taken;
  for (const auto& r : results) {
    if (!taken.insert(pairKey(r.original, r.corrected)).second) continue;
    out.push_back(PromptCorrection{r.original, r.corrected});
    if (static_cast<std::int64_t>(out.size()) >= limit) break;
  }
  return out;
}

void PersonalLexiconEngine::clearAll() {
  cache_.clear();
  defaults_.remove(kStorageKey);
}

bool PersonalLexiconEngine::pruneContexts() {
  if (cache_.empty()) return false;
  bool dropped = false;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.empty()) {
      it = cache_.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (cache_.size() <= kMaxContexts) return dropped;
  std::vector<std::pair<double, std::string>> latest;
  for (const auto& [key, list] : cache_) {
    double newest = -1e300;
    for (const auto& e : list) newest = std::max(newest, e.lastSeen.secondsSinceReferenceDate);
    latest.emplace_back(newest, key);
  }
  std::sort(latest.begin(), latest.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  for (std::size_t k = kMaxContexts; k < latest.size(); ++k) cache_.erase(latest[k].second);
  return true;
}

void PersonalLexiconEngine::load() {
  const auto data = defaults_.dataValue(kStorageKey);
  if (!data) return;
  try {
    cache_ = decode(*data);
  } catch (const std::exception&) {
    // Unreadable: start empty and leave the stored data for the next save.
    cache_.clear();
    return;
  }
  if (pruneContexts()) save(false);
}

void PersonalLexiconEngine::save(bool notify) {
  std::string json;
  try {
    json = encode(cache_).dump();
  } catch (const std::exception&) {
    return;  // texts that are not valid UTF-8 cannot be encoded; nothing is written
  }
  defaults_.set(kStorageKey, platform::DefaultsData(json.begin(), json.end()));
  if (notify && sync_) sync_->requestSync();
}

}  // namespace zorel
