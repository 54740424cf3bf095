// Hindi ordinals ending in वीं, वां or वें: the number before the suffix is
// written in Devanagari digits and the suffix kept (पाँचवीं -> ५वीं,
// दो सौ पचासवां -> २५०वां). Irregular ordinals are left alone.
// Thread-safe: pure function.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace txnorm {

// The suffixes in matching order.
inline constexpr std::array<std::string_view, 3> ITN_HI_ORDINAL_SUFFIXES = {"वीं", "वां", "वें"};

std::string itn_hi_ordinal_tag(std::string_view text);

}  // namespace txnorm
