#include "history/HistoryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "history/HistoryPersistenceStatus.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"
#include "platform/persistence/PersistenceError.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HistoryStoreTest : public ::testing::Test {
 protected:
  HistoryStoreTest() {
    dir_ = fs::temp_directory_path() / ("zorel-history-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    container_ = platform::HistoryModelContainer::open(dir_ / "History.sqlite");
    store_ = std::make_unique<HistoryStore>(HistoryStore::Environment{
        *container_, status_, [this] { return clipboardOn_; }, [this] { return saveOn_; }, [this] { return jobs_; },
        [this] { ++didChange_; }, [this] { return now_ += 1s; }});
  }
  ~HistoryStoreTest() override {
    store_.reset();
    container_.reset();
    fs::remove_all(dir_);
  }

  std::vector<std::shared_ptr<ClipboardEntry>> clipboard() { return context().fetch<ClipboardEntry>(); }
  std::vector<std::shared_ptr<TranscriptionEntry>> transcriptions() { return context().fetch<TranscriptionEntry>(); }
  platform::ModelContext& context() { return container_->mainContext(); }
  // Stored entries made directly, saved once: `pinned` of them pinned, oldest first.
  template <class T>
  void seed(int count, int pinned) {
    for (int i = 0; i < count; ++i) {
      auto e = std::make_shared<T>();
      e->setId(platform::Uuid::random());
      e->setText("seed " + std::to_string(i));
      e->setCreatedAt(now_ += 1s);
      e->setPinned(i < pinned);
      context().insert(e);
    }
    context().save();
  }

  fs::path dir_;
  std::unique_ptr<platform::ModelContainer> container_;
  HistoryPersistenceStatus status_;
  std::unique_ptr<HistoryStore> store_;
  bool clipboardOn_ = true, saveOn_ = true;
  std::int64_t jobs_ = 0;
  int didChange_ = 0;
  platform::Date now_ = platform::Date(std::chrono::microseconds(1'700'000'000'000'000));
};

TEST_F(HistoryStoreTest, ClipboardPruningKeepsPinnedEntriesAndDropsTheOldestUnpinned) {
  struct Case {
    int seeded, pinned;
    std::size_t remaining;
    bool newKept;
  };
  const Case cases[] = {{400, 0, 400, true}, {400, 400, 400, false}, {400, 399, 400, true}, {10, 0, 11, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seeded) + " seeded, " + std::to_string(c.pinned) + " pinned");
    store_->clearClipboardHistory();
    seed<ClipboardEntry>(c.seeded, c.pinned);
    const int posts = didChange_;
    store_->recordClipboardText("fresh", "Firefox");
    EXPECT_EQ(didChange_, posts + 1);  // saved and posted even when the new item was pruned
    const auto all = clipboard();
    EXPECT_EQ(all.size(), c.remaining);
    const bool kept = std::any_of(all.begin(), all.end(), [](const auto& e) { return e->text() == "fresh"; });
    EXPECT_EQ(kept, c.newKept);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e->isPinned(); }), c.pinned);
    if (c.seeded == 400 && c.pinned == 0) {  // the oldest went
      EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const auto& e) { return e->text() == "seed 0"; }));
    }
  }
}

TEST_F(HistoryStoreTest, ClipboardKindsAndTheSwitch) {
  store_->recordClipboardText("", std::nullopt);
  store_->recordClipboardImage({}, std::nullopt);
  EXPECT_TRUE(clipboard().empty());

  store_->recordClipboardText("  as copied\n", std::nullopt);
  store_->recordClipboardRichText({'{', '\\', 'r'}, " \n", "Writer", "rtf");
  store_->recordClipboardImage({0x89, 'P', 'N', 'G'}, "Viewer");
  auto all = clipboard();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->text(), "  as copied\n");
  EXPECT_EQ(all[0]->contentType(), "plain");
  EXPECT_EQ(all[1]->text(), "");
  EXPECT_EQ(all[1]->contentType(), "rtf");
  EXPECT_EQ(all[1]->rtfData()->size(), 3u);
  EXPECT_EQ(all[2]->contentType(), "image");
  EXPECT_EQ(all[2]->appName(), "Viewer");
  EXPECT_FALSE(all[2]->rtfData());

  clipboardOn_ = false;  // nothing is recorded, but pin, touch and clear still work
  store_->recordClipboardText("secret-free text", std::nullopt);
  EXPECT_EQ(clipboard().size(), 3u);
  EXPECT_TRUE(store_->setClipboardPinned(all[0]->id(), true));
  store_->touchClipboard(all[0]->id());
  EXPECT_TRUE(all[0]->lastAccessedAt().has_value());
  store_->clearClipboardHistory();
  EXPECT_TRUE(clipboard().empty());  // pinned ones too
}

TEST_F(HistoryStoreTest, PinningAnswersWhetherAnythingChanged) {
  store_->recordTranscription({"one"}, now_ += 1s);
  const auto id = transcriptions().front()->id();
  const int posts = didChange_;
  EXPECT_TRUE(store_->setTranscriptionPinned(id, true));
  EXPECT_FALSE(store_->setTranscriptionPinned(id, true));
  EXPECT_FALSE(store_->setTranscriptionPinned(platform::Uuid::random(), true));
  EXPECT_EQ(didChange_, posts + 1);
  EXPECT_TRUE(store_->setTranscriptionPinned(id, false));
}

TEST_F(HistoryStoreTest, TheLastDictationWithHistoryOnAndOff) {
  EXPECT_FALSE(store_->latestTranscription());
  store_->recordTranscription({""}, now_);
  EXPECT_FALSE(store_->latestTranscription());

  store_->recordTranscription({"stored", true, "Parakeet Ultra", std::nullopt, 0.001, 120, 30, "OpenRouter"}, now_);
  auto latest = store_->latestTranscription();
  ASSERT_TRUE(latest && latest->id);
  EXPECT_EQ(latest->text, "stored");
  EXPECT_EQ(transcriptions().front()->providerName(), "OpenRouter");

  saveOn_ = false;  // kept in memory only; equal times go to it
  store_->recordTranscription({"unsaved"}, now_);
  latest = store_->latestTranscription();
  EXPECT_EQ(latest->text, "unsaved");
  EXPECT_FALSE(latest->id);
  EXPECT_EQ(transcriptions().size(), 1u);

  saveOn_ = true;  // a newer stored dictation wins, and the unsaved one is forgotten
  store_->recordTranscription({"newer"}, now_ + 5s);
  EXPECT_EQ(store_->latestTranscription()->text, "newer");
  store_->recordTranscription({"older"}, now_ - 50s);
  EXPECT_EQ(store_->latestTranscription()->text, "newer");

  saveOn_ = false;
  store_->recordTranscription({"gone"}, now_ + 60s);
  store_->clearTranscriptionHistory();
  EXPECT_FALSE(store_->latestTranscription());
}

TEST_F(HistoryStoreTest, AFullyPinnedHistoryStillKeepsTheDictationJustRecorded) {
  seed<TranscriptionEntry>(1000, 1000);
  store_->recordTranscription({"just said"}, now_ += 1s);
  EXPECT_EQ(transcriptions().size(), 1001u);
  EXPECT_EQ(store_->latestTranscription()->text, "just said");
  // The next one prunes the previous unpinned dictation instead.
  store_->recordTranscription({"said next"}, now_ += 1s);
  EXPECT_EQ(transcriptions().size(), 1001u);
  EXPECT_EQ(store_->latestTranscription()->text, "said next");
}

TEST_F(HistoryStoreTest, TranscriptionPruningRemovesTheOldestUnpinned) {
  seed<TranscriptionEntry>(1000, 1);
  store_->recordTranscription({"newest"}, now_ += 1s);
  const auto all = transcriptions();
  EXPECT_EQ(all.size(), 1000u);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const auto& e) { return e->text() == "seed 0"; }));  // pinned
  EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const auto& e) { return e->text() == "seed 1"; }));
}

TEST_F(HistoryStoreTest, AFailedSaveIsReportedAndTheNextGoodSaveClearsIt) {
  context().setWriteHookForTesting([](std::size_t) { throw platform::PersistenceError("disk I/O error"); });
  const int posts = didChange_;
  store_->recordTranscription({"kept pending"}, now_ += 1s);
  EXPECT_EQ(didChange_, posts);
  ASSERT_TRUE(status_.persistenceError.get());
  EXPECT_EQ(*status_.persistenceError.get(), "HistoryStore save failed while recording transcription entry: disk I/O error");
  EXPECT_TRUE(status_.issueDetectedAt.get().has_value());

  context().setWriteHookForTesting(nullptr);
  store_->recordClipboardText("next", std::nullopt);
  EXPECT_FALSE(status_.persistenceError.get());
  EXPECT_FALSE(status_.issueDetectedAt.get());
  // The pending dictation was written by the next save.
  auto reopened = platform::HistoryModelContainer::open(dir_ / "History.sqlite");
  EXPECT_EQ(reopened->mainContext().fetchCount<TranscriptionEntry>(), 1);

  // While memory-only, a good save leaves the error in place.
  status_.markFailure("file is not a database", dir_ / "History.sqlite", now_, [](const std::string&) {});
  store_->recordClipboardText("again", std::nullopt);
  EXPECT_EQ(status_.persistenceError.get(), std::optional<std::string>("file is not a database"));
}

TEST_F(HistoryStoreTest, AnyStoredHistory) {
  EXPECT_FALSE(store_->hasStoredTranscriptions());
  saveOn_ = false;
  store_->recordTranscription({"memory only"}, now_);
  EXPECT_FALSE(store_->hasStoredTranscriptions());
  jobs_ = 1;
  EXPECT_TRUE(store_->hasStoredTranscriptions());
  jobs_ = 0;
  store_->recordClipboardText("copied", std::nullopt);
  EXPECT_TRUE(store_->hasStoredTranscriptions());
}

TEST(HistoryPersistenceStatus, ADamagedFileGivesAMemoryStoreAndLeavesTheFileAlone) {
  runtime::TestRuntime rt;
  const fs::path dir = fs::temp_directory_path() / ("zorel-history-damaged-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "History.sqlite";
  std::ofstream(file) << "this is not a database, but it is the user's file";
  auto read = [&] {
    std::stringstream s;
    s << std::ifstream(file).rdbuf();
    return s.str();
  };
  const std::string before = read();

  auto container = platform::HistoryModelContainer::open(file);
  HistoryPersistenceStatus status;
  std::vector<std::string> lines;
  status.reportOpening(*container);
  EXPECT_FALSE(status.isEphemeral.get());  // shown from a later turn on
  rt.runUntilIdle();
  EXPECT_TRUE(status.isEphemeral.get());
  EXPECT_TRUE(status.persistenceError.get().has_value());
  EXPECT_EQ(status.preservedStoreURL.get(), std::optional<fs::path>(file));

  HistoryStore store({*container, status, nullptr, nullptr, nullptr, [] {}, nullptr});
  store.recordTranscription({"works in memory"}, platform::currentDate());
  EXPECT_EQ(store.latestTranscription()->text, "works in memory");
  container.reset();
  EXPECT_EQ(read(), before);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorel
