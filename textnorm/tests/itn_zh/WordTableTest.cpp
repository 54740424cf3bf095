#include "textnorm/src/itn/zh/WordTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace txnorm {
namespace {

TEST(ZhWordTableTag, ReplacesEveryTerm) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"人力资源", "HR"},
      {"自动取款机", "ATM"},
      {"首席执行官", "CEO"},
      {"美国研究生入学考试", "GRE"},
      {"研究生管理专业入学考试", "GMAT"},
      {"全球定位系统", "GPS"},
      {"刷卡机", "POS机"},
      {"数位多功能光碟", "DVD"},
      {"镭射唱片", "CD"},
      {"通用串行总线", "USB"},
      {"统一资源定位符", "URL"},
      {"虚拟专用网络", "VPN"},
      {"网络互联协议", "IP"},
      {"脱氧核糖核酸", "DNA"},
      {"核糖核酸", "RNA"},
      {"平均学分绩点", "GPA"},
      {"发光二极管", "LED"},
      {"可移植文档格式", "PDF"},
      {"社会性网络服务", "SNS"},
      {"博士", "PhD"},
      {"我需要一台自动取款机", "我需要一台ATM"},
      {"脱氧核糖核酸和核糖核酸", "DNA和RNA"},
      {"他是博士生", "他是PhD生"},
      {"博士和博士", "PhD和PhD"},
      {"今天天气很好", "今天天气很好"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(itn_zh_word_table_tag(c.in), c.out) << c.in;
}

TEST(ZhWordTableTag, LongestFormsFirstInStoredOrderOnTies) {
  const auto& ordered = itn_zh_abbreviations_by_length();
  EXPECT_EQ(ordered[0].first, "研究生管理专业入学考试");
  EXPECT_EQ(ordered[1].first, "美国研究生入学考试");
  EXPECT_EQ(ordered[2].first, "数位多功能光碟");
  EXPECT_EQ(ordered[3].first, "统一资源定位符");
  EXPECT_EQ(ordered[4].first, "可移植文档格式");
  EXPECT_EQ(ordered[5].first, "社会性网络服务");
  EXPECT_EQ(ordered[18].first, "刷卡机");
  EXPECT_EQ(ordered[19].first, "博士");
}

TEST(ZhWordTableTag, FirstUseFromManyThreads) {
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] { results[i] = itn_zh_word_table_tag("核糖核酸和博士"); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "RNA和PhD");
}

}  // namespace
}  // namespace txnorm
