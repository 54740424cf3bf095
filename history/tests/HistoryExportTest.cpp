#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "history/HistoryPersistenceStatus.h"
#include "history/HistoryStore.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

platform::Date at(std::int64_t micros) { return platform::Date(std::chrono::microseconds(micros)); }

const std::string kHeader =
    "entry_type,id,created_at,last_accessed_at,is_pinned,app_name,content_type,text,raw_text,processed_by_ai,"
    "model_id,voice_duration_seconds,input_tokens,output_tokens,provider_name,rtf_bytes,image_bytes";

TEST(HistoryExport, TableOfBothKindsOldestFirst) {
  auto container = platform::ModelContainer::inMemory(platform::HistoryModelContainer::migrations());
  HistoryPersistenceStatus status;
  HistoryStore store({*container, status, nullptr, nullptr, nullptr, [] {}, nullptr});
  EXPECT_EQ(store.exportPayload(true, true), kHeader);
  EXPECT_EQ(store.exportPayload(false, false), kHeader);

  auto& ctx = container->mainContext();
  auto image = std::make_shared<ClipboardEntry>();
  image->setId(*platform::Uuid::parse("00000000-0000-4000-8000-000000000002"));
  image->setCreatedAt(at(1'772'719'629'250'123));  // 2026-03-05T14:07:09.250Z
  image->setContentType(ClipboardEntry::kImage);
  image->setImageData(platform::Blob(1234, 0));
  image->setAppName("Viewer, Pro");
  ctx.insert(image);
  auto quoted = std::make_shared<ClipboardEntry>();
  quoted->setId(*platform::Uuid::parse("00000000-0000-4000-8000-000000000001"));
  quoted->setCreatedAt(at(1'000'000));  // older: first
  quoted->setLastAccessedAt(at(2'000'000));
  quoted->setPinned(true);
  quoted->setText("He said \"hi\",\r\nthen left");
  ctx.insert(quoted);
  auto dictation = std::make_shared<TranscriptionEntry>();
  dictation->setId(*platform::Uuid::parse("00000000-0000-4000-8000-000000000003"));
  dictation->setCreatedAt(at(3'000'000));
  dictation->setText("=SUM(A1)");
  dictation->setProcessedByAI(true);
  dictation->setModelId("Parakeet Ultra");
  dictation->setVoiceDuration(3.0);
  dictation->setInputTokens(120);
  dictation->setOutputTokens(30);
  dictation->setProviderName("OpenRouter");
  dictation->setAiProcessingCost(0.25);  // not exported
  ctx.insert(dictation);
  auto plain = std::make_shared<TranscriptionEntry>();
  plain->setId(*platform::Uuid::parse("00000000-0000-4000-8000-000000000004"));
  plain->setCreatedAt(at(4'000'000));
  plain->setText("plain");
  plain->setVoiceDuration(2.5);
  ctx.insert(plain);
  ctx.save();

  EXPECT_EQ(store.exportPayload(true, true),
            kHeader + "\n" +
                "clipboard,00000000-0000-4000-8000-000000000001,1970-01-01T00:00:01.000Z,1970-01-01T00:00:02.000Z,"
                "true,,plain,\"He said \"\"hi\"\",\r\nthen left\",,,,,,,,,\n"
                "clipboard,00000000-0000-4000-8000-000000000002,2026-03-05T14:07:09.250Z,,false,\"Viewer, Pro\","
                "image,,,,,,,,,,1234\n"
                "transcription,00000000-0000-4000-8000-000000000003,1970-01-01T00:00:03.000Z,,false,,,=SUM(A1),,true,"
                "Parakeet Ultra,3.0,120,30,OpenRouter,,\n"
                "transcription,00000000-0000-4000-8000-000000000004,1970-01-01T00:00:04.000Z,,false,,,plain,,false,,"
                "2.5,,,,,");
  const std::string onlyDictations = store.exportPayload(false, true);
  EXPECT_EQ(onlyDictations.find("clipboard,"), std::string::npos);
  EXPECT_NE(onlyDictations.find("transcription,"), std::string::npos);
}

}  // namespace
}  // namespace zorel
