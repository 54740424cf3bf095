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
// GNOME's list of copied files ("copy\nfile:///a\n..."), the desktop's older
// file-list flavour beside the URI list.
inline constexpr std::string_view kFileNameList = "x-special/gnome-copied-files";
inline constexpr std::string_view kPdf = "application/pdf";
// A web link with its title, as browsers offer it.
inline constexpr std::string_view kUrl = "text/x-moz-url";

}  // namespace zorel::platform::pasteboard_type
