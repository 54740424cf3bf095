// Chinese names of common technical and academic terms replaced by their
// usual Latin abbreviation (自动取款机 -> ATM, 脱氧核糖核酸 -> DNA), anywhere
// in the text, longest name first.
// Thread-safe: the table is constant; its ordered copy is built once.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace txnorm {

// (long form, short form), in stored order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 20> ITN_ZH_ABBREVIATIONS = {{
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
}};

// The pairs in the order the pass applies them: by the byte length of the
// long form, longest first, pairs of equal length in stored order.
const std::array<std::pair<std::string_view, std::string_view>, 20>& itn_zh_abbreviations_by_length();

// The word-table pass.
std::string itn_zh_word_table_tag(std::string_view text);

}  // namespace txnorm
