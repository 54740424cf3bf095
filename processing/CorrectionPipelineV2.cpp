#include "processing/CorrectionPipelineV2.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "processing/CorrectionDebugLog.h"
#include "processing/NumberWordDigitConverter.h"
#include "processing/SelfCorrectionResolver.h"
#include "processing/TranscriptCleanup.h"
#include "runtime/AsyncDeadline.h"
#include "text/Regex.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

constexpr std::string_view kLogSource = "CorrectionPipelineV2";

void debugLine(const std::function<std::string()>& make) { CorrectionDebugLog::compose(kLogSource, make); }

std::set<std::string> contentWords(std::string_view s) {
  std::set<std::string> words;
  const std::string lower = text::lowercased(s);
  std::string current;
  std::size_t count = 0;
  auto flush = [&] {
    if (count >= 3) words.insert(current);
    current.clear();
    count = 0;
  };
  for (std::string_view ch : text::graphemes(lower)) {
    if (text::isLetterOrNumber(ch)) {
      current += ch;
      ++count;
    } else {
      flush();
    }
  }
  flush();
  return words;
}

const text::Regex& trailingWhiteSpace() {
  static const text::Regex re("\\s+$");
  return re;
}

}  // namespace

std::string CorrectionPipelineV2::ContextEvidence::summary() const {
  if (terms) return "available (" + std::to_string(terms->size()) + " terms)";
  return "unavailable: " + unavailableReason.value_or("unknown");
}

CorrectionPipelineV2& CorrectionPipelineV2::shared() {
  static auto* pipeline = new CorrectionPipelineV2(Environment{});
  return *pipeline;
}

void CorrectionPipelineV2::configureShared(Environment environment) { shared().environment_ = std::move(environment); }

CorrectionPipelineV2::CorrectionPipelineV2(Environment environment) : environment_(std::move(environment)) {}

DictionaryPostProcessor& CorrectionPipelineV2::dictionary() const {
  return environment_.dictionary ? *environment_.dictionary : DictionaryPostProcessor::shared();
}

CorrectionPipelineV2::ContextEvidence CorrectionPipelineV2::buildEvidence(std::optional<TranscriptionContext> context,
                                                                          bool timedOut) const {
  ContextEvidence evidence;
  if (context) {
    if (auto terms = DictionaryPostProcessor::normalizedTermSet(context->screenVocabulary)) {
      evidence.context = std::move(context);
      evidence.terms = std::move(terms);
      return evidence;
    }
  }
  std::string reason;
  if (!context) {
    reason = "no context snapshot";
  } else {
    evidence.context = std::move(context);
    if (environment_.screenRecordingGranted && environment_.screenRecordingGranted())
      reason = "screen vocabulary empty; capture too early, deferred, or screen had no usable terms";
    else if (environment_.accessibilityTrusted && environment_.accessibilityTrusted())
      reason = "screen vocabulary empty; Screen Recording permission missing (OCR disabled)";
    else
      reason = "screen vocabulary empty; Accessibility and Screen Recording permissions missing";
  }
  if (timedOut) {
    const auto ms = static_cast<long long>(std::max(0.0, evidenceWaitBudgetMs));
    reason += " (capture timed out after " + std::to_string(ms) + "ms)";
  }
  evidence.unavailableReason = std::move(reason);
  return evidence;
}

runtime::Task<CorrectionPipelineV2::ContextEvidence> CorrectionPipelineV2::awaitContextEvidence(
    std::optional<ContextTask> contextTask, std::optional<std::int32_t> targetPid) {
  const auto start = std::chrono::steady_clock::now();
  ContextEvidence evidence;
  const bool captureOn = environment_.anyContextCaptureEnabled && environment_.anyContextCaptureEnabled();
  if (!captureOn) {
    evidence.unavailableReason = "context features disabled in settings";
  } else if (contextTask) {
    ContextTask handle = *contextTask;
    auto wait = [handle]() mutable -> runtime::Task<std::optional<TranscriptionContext>> { co_return co_await handle; };
    auto outcome = co_await withDeadlineOutcome(std::max(0.0, evidenceWaitBudgetMs) / 1000.0, wait);
    if (outcome.isCompleted()) {
      evidence = buildEvidence(std::move(outcome).value(), false);
    } else {
      std::optional<TranscriptionContext> context;
      if (environment_.broker) context = co_await environment_.broker->context(targetPid);
      evidence = buildEvidence(std::move(context), true);
    }
  } else {
    std::optional<TranscriptionContext> context;
    if (environment_.broker) context = co_await environment_.broker->context(targetPid);
    evidence = buildEvidence(std::move(context), false);
  }
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  debugLine([&] {
    return "CorrectionPipelineV2 evidence: " + evidence.summary() + " (waited " + std::to_string(waited) + "ms)";
  });
  co_return evidence;
}

CorrectionPipelineV2::Applied CorrectionPipelineV2::apply(std::string_view input,
                                                          const std::optional<std::vector<std::string>>& skipTerms,
                                                          const ContextEvidence& evidence, std::string_view label) {
  DictionaryPostProcessor& dict = dictionary();
  std::string s = TranscriptCleanup::removeFillers(input);
  s = SelfCorrectionResolver::resolve(s);
  std::vector<std::string> protectedTerms = dict.protectedTerms();
  if (skipTerms) protectedTerms.insert(protectedTerms.end(), skipTerms->begin(), skipTerms->end());
  s = NumberWordDigitConverter::convert(s, protectedTerms);
  auto result = dict.apply(s, DictionaryPostProcessor::normalizedTermSet(skipTerms), evidence.terms, true, true, true);
  if (result.text != s)
    debugLine([&] {
      return "CorrectionPipelineV2 applied " + std::to_string(result.corrections.size()) +
             " dictionary correction(s) on " + std::string(label);
    });
  if (!result.skipped.empty())
    debugLine([&] {
      std::string list;
      for (const auto& skip : result.skipped) {
        if (!list.empty()) list += "; ";
        list += skip.original + "\u2192" + skip.replacement + " [" + skip.reason + "]";
      }
      return "CorrectionPipelineV2 held back " + std::to_string(result.skipped.size()) + " correction(s) on " +
             std::string(label) + ": " + list;
    });
  return Applied{std::move(result.text), std::move(result.corrections)};
}

CorrectionPipelineV2::Validated CorrectionPipelineV2::validateAIOutput(
    std::string_view transcript, std::string_view aiText, const std::optional<std::vector<std::string>>& skipTerms,
    const ContextEvidence& evidence) {
  std::string normalized;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = aiText.find('\n', start);
    const std::string_view line = aiText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    normalized += trailingWhiteSpace().replaceAll(line, "");
    if (end == std::string_view::npos) break;
    normalized += '\n';
    start = end + 1;
  }
  if (auto reason = rejectionReason(transcript, normalized)) {
    debugLine([&] { return "CorrectionPipelineV2 rejected AI output (" + *reason + "); falling back to local pipeline"; });
    auto local = apply(transcript, skipTerms, evidence, kValidationFallbackLabel);
    return Validated{std::move(local.text), std::move(local.corrections), false};
  }
  auto result = dictionary().apply(normalized, std::nullopt, evidence.terms, true, true, true);
  return Validated{std::move(result.text), std::move(result.corrections), true};
}

std::optional<std::string> CorrectionPipelineV2::rejectionReason(std::string_view transcript, std::string_view answer) {
  const std::string_view trimmedAnswer = text::trimWhiteSpace(answer);
  if (trimmedAnswer.empty()) return "empty output";
  static constexpr std::array<std::string_view, 8> kSectionNames{
      "SCREEN_VOCABULARY",    "VOCABULARY_CORRECTIONS", "LONG_TERM_VOCABULARY", "APPLICATION_CONTEXT",
      "SCREEN_TITLE_CONTEXT", "TEXTBOX_CONTEXT",        "CLIPBOARD_CONTEXT",    "<TRANSCRIPT"};
  for (std::string_view name : kSectionNames)
    if (trimmedAnswer.find(name) != std::string_view::npos)
      return "output echoes prompt scaffolding (" + std::string(name) + ")";
  const std::size_t i = text::graphemeCount(text::trimWhiteSpace(transcript));
  const std::size_t o = text::graphemeCount(trimmedAnswer);
  if (i == 0) return std::nullopt;
  if (o > 3 * i + 80)
    return "output " + std::to_string(o) + " chars vs input " + std::to_string(i) + "; looks like added content";
  if (i >= 40 && 4 * o < i)
    return "output " + std::to_string(o) + " chars vs input " + std::to_string(i) + "; looks truncated";
  const auto spoken = contentWords(transcript);
  if (spoken.size() >= 12) {
    const auto kept = contentWords(trimmedAnswer);
    std::size_t surviving = 0;
    for (const auto& w : spoken) surviving += kept.count(w);
    const double share = static_cast<double>(surviving) / static_cast<double>(spoken.size());
    if (share < 0.25) {
      char percent[32];
      std::snprintf(percent, sizeof percent, "%.0f", share * 100);
      return "only " + std::string(percent) + "% of transcript words survive; output diverges from what was said";
    }
  }
  return std::nullopt;
}

}  // namespace zorel
