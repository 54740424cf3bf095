#include "processing/CorrectionPipelineV2.h"

#include <gtest/gtest.h>

#include "runtime/Sleep.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using Pipeline = CorrectionPipelineV2;

struct FakeBroker final : ContextBroker {
  std::optional<TranscriptionContext> answer;
  int calls = 0;
  runtime::Task<std::optional<TranscriptionContext>> context(std::optional<std::int32_t>) override {
    ++calls;
    co_return answer;
  }
};

TranscriptionContext withVocabulary(std::vector<std::string> terms) {
  TranscriptionContext c;
  c.screenVocabulary = std::move(terms);
  return c;
}

class CorrectionPipelineV2Test : public ::testing::Test {
 protected:
  runtime::TestRuntime rt;
  platform::NotificationCenter center{[](std::function<void()>) {}, [] { return true; }};
  std::shared_ptr<FakePostProcessingDictionary> dictionary = std::make_shared<FakePostProcessingDictionary>();
  DictionaryPostProcessor post{dictionary, [] { return true; }, center};
  std::shared_ptr<FakeBroker> broker = std::make_shared<FakeBroker>();
  bool captureOn = true, screenRecording = true, accessibility = true;
  Pipeline pipeline{Pipeline::Environment{[this] { return captureOn; }, [this] { return screenRecording; },
                                          [this] { return accessibility; }, broker, &post}};

  Pipeline::ContextEvidence evidence(std::optional<Pipeline::ContextTask> task) {
    auto work = [this, task]() -> runtime::Task<Pipeline::ContextEvidence> {
      co_return co_await pipeline.awaitContextEvidence(task, 42);
    };
    auto handle = runtime::spawnOnMain(work);
    rt.runUntilIdle();
    for (int k = 0; k < 100 && !handle.isDone(); ++k) rt.advance(10ms);
    return handle.get();
  }
  Pipeline::ContextTask contextAfter(std::chrono::milliseconds delay, std::optional<TranscriptionContext> c) {
    auto work = [delay, c]() -> runtime::Task<std::optional<TranscriptionContext>> {
      co_await runtime::sleepFor(delay);
      co_return c;
    };
    return runtime::spawnOnMain(work);
  }
};

TEST_F(CorrectionPipelineV2Test, EvidenceFromTheContextTaskInTime) {
  const auto e = evidence(contextAfter(50ms, withVocabulary({"Wright", "#release notes"})));
  ASSERT_TRUE(e.terms);
  EXPECT_TRUE(e.terms->count("wright"));
  EXPECT_EQ(e.summary(), "available (" + std::to_string(e.terms->size()) + " terms)");
  EXPECT_EQ(broker->calls, 0);
}

TEST_F(CorrectionPipelineV2Test, LateContextTaskFallsBackToTheBroker) {
  broker->answer = withVocabulary({});
  auto task = contextAfter(300ms, withVocabulary({"ignored"}));
  auto work = [this, task]() -> runtime::Task<Pipeline::ContextEvidence> {
    co_return co_await pipeline.awaitContextEvidence(task, 42);
  };
  auto handle = runtime::spawnOnMain(work);
  rt.runUntilIdle();
  rt.advance(199ms);
  EXPECT_FALSE(handle.isDone());
  rt.advance(1ms);
  rt.runUntilIdle();
  ASSERT_TRUE(handle.isDone());
  const auto e = handle.get();
  EXPECT_EQ(broker->calls, 1);
  EXPECT_FALSE(e.terms);
  EXPECT_TRUE(e.context);
  EXPECT_EQ(e.unavailableReason,
            "screen vocabulary empty; capture too early, deferred, or screen had no usable terms (capture timed out after "
            "200ms)");
  rt.advance(200ms);  // let the slow context task end
  rt.runUntilIdle();
}

TEST_F(CorrectionPipelineV2Test, ReasonsWithoutTerms) {
  captureOn = false;
  auto e = evidence(std::nullopt);
  EXPECT_EQ(e.summary(), "unavailable: context features disabled in settings");
  EXPECT_EQ(broker->calls, 0);

  captureOn = true;
  e = evidence(std::nullopt);
  EXPECT_EQ(e.unavailableReason, "no context snapshot");
  EXPECT_FALSE(e.context);
  EXPECT_EQ(broker->calls, 1);

  broker->answer = withVocabulary({"  "});
  screenRecording = false;
  EXPECT_EQ(evidence(std::nullopt).unavailableReason,
            "screen vocabulary empty; Screen Recording permission missing (OCR disabled)");
  accessibility = false;
  EXPECT_EQ(evidence(std::nullopt).unavailableReason,
            "screen vocabulary empty; Accessibility and Screen Recording permissions missing");
  EXPECT_EQ(Pipeline::ContextEvidence{}.summary(), "unavailable: unknown");
}

TEST_F(CorrectionPipelineV2Test, LocalChainRunsEveryPassInOrder) {
  dictionary->addEntry("k", "kubectl", "manual", {"cube control"});
  dictionary->addEntry("w", "Wright", "auto", {"right"});
  dictionary->addEntry("p", "Twenty One Pilots", "manual");
  const Pipeline::ContextEvidence none{std::nullopt, std::nullopt, std::string("context features disabled in settings")};
  auto r = pipeline.apply("Um, so we run twenty five pods with cube control, no wait, with kubectl right now. "
                          "I like Twenty One Pilots",
                          std::nullopt, none, Pipeline::kLocalLabel);
  EXPECT_EQ(r.text, "So we run 25 pods with kubectl right now. I like Twenty One Pilots");
  EXPECT_TRUE(r.corrections.empty());  // "cube control" was taken back by the speaker

  r = pipeline.apply("cube control right", std::vector<std::string>{"cube"}, none, Pipeline::kLocalLabel);
  EXPECT_EQ(r.text, "cube control right");
  const Pipeline::ContextEvidence onScreen{std::nullopt, DictionaryPostProcessor::TermSet{"wright"}, std::nullopt};
  r = pipeline.apply("turn right", std::nullopt, onScreen, Pipeline::kLocalLabel);
  EXPECT_EQ(r.text, "turn Wright");
  ASSERT_EQ(r.corrections.size(), 1u);
  EXPECT_EQ(r.corrections[0].original, "right");
}

TEST_F(CorrectionPipelineV2Test, RejectionReasons) {
  const std::string ten = "0123456789";
  const std::string forty(40, 'a');
  const struct {
    std::string transcript;
    std::string answer;
    std::optional<std::string> reason;
  } cases[] = {
      {"hello", "  \n\t ", "empty output"},
      {"hello", "SCREEN_VOCABULARY: x", "output echoes prompt scaffolding (SCREEN_VOCABULARY)"},
      {"hello", "a <TRANSCRIPT> b TEXTBOX_CONTEXT", "output echoes prompt scaffolding (TEXTBOX_CONTEXT)"},
      {"hello", "screen_vocabulary", std::nullopt},
      {ten, std::string(111, 'x'), "output 111 chars vs input 10; looks like added content"},
      {ten, std::string(110, 'x'), std::nullopt},
      {forty, std::string(9, 'a'), "output 9 chars vs input 40; looks truncated"},
      {forty, std::string(10, 'a'), std::nullopt},
      {std::string(39, 'a'), "a", std::nullopt},
      {"", "anything at all", std::nullopt},
      {"alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo", "nothing matches here at all", std::nullopt},
      {"alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima",
       "alpha bravo but everything else is new text", "only 17% of transcript words survive; output diverges from what was said"},
      {"alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima",
       "alpha bravo charlie and everything else is new", std::nullopt},
      // Runs under three characters never count ("don't" gives only "don"): 11 content words, never judged.
      {"a is to an don't alpha bravo charlie delta echo foxtrot golf hotel india juliet",
       "nothing in common here really at all whatsoever", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Pipeline::rejectionReason(c.transcript, c.answer), c.reason) << c.transcript << " | " << c.answer;
}

TEST_F(CorrectionPipelineV2Test, ValidateAIOutput) {
  dictionary->addEntry("k", "kubectl", "manual", {"cube control"});
  const Pipeline::ContextEvidence none{};
  auto v = pipeline.validateAIOutput("um use cube control", "SCREEN_VOCABULARY: kubectl", std::nullopt, none);
  EXPECT_FALSE(v.accepted);
  EXPECT_EQ(v.text, "use kubectl");
  v = pipeline.validateAIOutput("use cube control", "  Use cube control.  \n  second line\t\n", std::nullopt, none);
  EXPECT_TRUE(v.accepted);
  EXPECT_EQ(v.text, "  Use kubectl.\n  second line\n");
  EXPECT_EQ(v.corrections.size(), 1u);
  v = pipeline.validateAIOutput("use cube control", " \n ", std::nullopt, none);
  EXPECT_FALSE(v.accepted);
}

}  // namespace
}  // namespace zorel
