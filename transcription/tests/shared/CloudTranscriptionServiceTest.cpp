#include <gtest/gtest.h>

#include "runtime/TestRuntime.h"
#include "speech/foundation/DomainError.h"
#include "transcription/CloudTranscriptionService.h"

namespace zorel {
namespace {

TEST(CloudTranscriptionService, PreparesToNothingAndRefusesToTranscribe) {
  runtime::TestRuntime rt;
  CloudTranscriptionService cloud;
  const TranscriptionModelContext ctx{.identifier = "Hosted", .provider = TranscriptionProvider::cloud};
  std::vector<TranscriptionPreparationState> states;
  auto prepare = [&]() -> runtime::Task<void> {
    co_await cloud.prepare(ctx, [&](const TranscriptionPreparationState& s) { states.push_back(s); });
    co_await cloud.prepare(ctx);
  };
  rt.run(prepare);
  EXPECT_EQ(states, std::vector<TranscriptionPreparationState>{TranscriptionPreparationState::ready()});
  EXPECT_FALSE(cloud.isPrepared(ctx));
  EXPECT_TRUE(cloud.isModelCached(ctx));
  EXPECT_FALSE(cloud.supportsDeferredTranscriptionContext());

  auto transcribe = [&]() -> runtime::Task<TranscriptionResult> {
    co_return co_await cloud.transcribe(TranscriptionRequest{}, ctx);
  };
  try {
    rt.run(transcribe);
    FAIL() << "transcribe succeeded";
  } catch (const brannowick::DomainError& e) {
    EXPECT_EQ(e.domain(), "CloudTranscriptionService");
    EXPECT_EQ(e.code(), -1);
    EXPECT_STREQ(e.what(), "Cloud transcription integration has not been implemented.");
  }
}

}  // namespace
}  // namespace zorel
