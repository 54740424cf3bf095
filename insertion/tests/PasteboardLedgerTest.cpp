#include <gtest/gtest.h>

#include "insertion/PasteboardRepublicationLedger.h"

namespace zorel {
namespace {

using Set = std::set<std::int64_t>;

TEST(PasteboardRepublicationLedger, ChainsWriteBacksOfTheSameContents) {
  PasteboardRepublicationLedger ledger;
  std::lock_guard hold(ledger.lock());
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 12), Set{});
  // Copied at 10; written back at 12; snapshotted again at 12, written back at 14.
  ledger.record("CLIPBOARD", 10, 12);
  ledger.record("CLIPBOARD", 12, 14);
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 12), (Set{10}));
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 14), (Set{10, 12}));
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 13), Set{});
  EXPECT_EQ(ledger.ancestry("PRIMARY", 14), Set{});
}

TEST(PasteboardRepublicationLedger, AncestryKeepsItsRootAndTheNewest63Sources) {
  PasteboardRepublicationLedger ledger;
  std::lock_guard hold(ledger.lock());
  // 70 consecutive write-backs: 100 -> 101 -> ... -> 170.
  for (std::int64_t i = 0; i < 70; ++i) ledger.record("CLIPBOARD", 100 + i, 101 + i);
  const Set ancestry = ledger.ancestry("CLIPBOARD", 170);
  EXPECT_EQ(ancestry.size(), 64u);
  EXPECT_TRUE(ancestry.contains(100));
  EXPECT_FALSE(ancestry.contains(106));
  EXPECT_TRUE(ancestry.contains(107));
  EXPECT_TRUE(ancestry.contains(169));
}

TEST(PasteboardRepublicationLedger, RemembersTheNewest16WriteBacksAndTheNewerOfTwoEqualCounts) {
  PasteboardRepublicationLedger ledger;
  std::lock_guard hold(ledger.lock());
  for (std::int64_t i = 0; i < 17; ++i) ledger.record("CLIPBOARD", 1000 + 2 * i, 1001 + 2 * i);
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 1001), Set{});
  for (std::int64_t i = 1; i < 17; ++i) EXPECT_EQ(ledger.ancestry("CLIPBOARD", 1001 + 2 * i), (Set{1000 + 2 * i}));

  ledger.record("CLIPBOARD", 7, 50);
  ledger.record("CLIPBOARD", 8, 50);
  EXPECT_EQ(ledger.ancestry("CLIPBOARD", 50), (Set{8}));
}

}  // namespace
}  // namespace zorel
