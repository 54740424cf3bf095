// Type names of clipboard representations used across the application.
#pragma once

#include <string_view>

namespace zorel::platform::pasteboard_type {

inline constexpr std::string_view kString = "text/plain";
inline constexpr std::string_view kUtf8String = "text/plain;charset=utf-8";
inline constexpr std::string_view kHtml = "text/html";
inline constexpr std::string_view kRtf = "text/rtf";
// A flattened rich-text directory (text plus attachments); rarely offered on Linux.
inline constexpr std::string_view kRtfd = "application/x-rtfd";
inline constexpr std::string_view kPng = "image/png";
inline constexpr std::string_view kTiff = "image/tiff";
inline constexpr std::string_view kFileUrl = "text/uri-list";

}  // namespace zorel::platform::pasteboard_type
