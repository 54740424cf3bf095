#include "platform/persistence/Uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace zorel::platform {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
  auto u = Uuid::parse("8312dcc1-a84d-ddf5-f3b9-20c8edb19335");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->toString(), "8312DCC1-A84D-DDF5-F3B9-20C8EDB19335");
  EXPECT_EQ(Uuid::parse(u->toString()), u);
  EXPECT_EQ(Uuid().toString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RefusesMalformedText) {
  for (const char* bad : {"", "8312dcc1a84dddf5f3b920c8edb19335", "8312dcc1-a84d-ddf5-f3b9-20c8edb1933",
                          "8312dcc1-a84d-ddf5-f3b9-20c8edb1933g", "8312dcc1-a84d-ddf5-f3b9+20c8edb19335"}) {
    EXPECT_FALSE(Uuid::parse(bad).has_value()) << bad;
  }
}

TEST(Uuid, RandomIdsAreVersionFourAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    auto u = Uuid::random();
    EXPECT_EQ(u.bytes()[6] >> 4, 4);
    EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace zorel::platform
