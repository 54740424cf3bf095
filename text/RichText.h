// Plain text of a rich-text clipboard representation.
//
// RTF: the document's text with paragraph and line breaks as "\n", tabs as
// "\t", hexadecimal and Unicode escapes decoded (code page from \ansicpg,
// Windows-1252 by default), and destinations that hold no body text (font,
// colour and style tables, document info, pictures, field instructions,
// ignorable "\*" groups) left out.
// RTFD (a flattened rich-text directory): the text of the RTF document it
// carries; attachments are ignored.
//
// Thread-safe (no shared state).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

// None when the data holds no RTF document (it must start with "{\rtf",
// leading white space allowed; for RTFD, anywhere in the data).
std::optional<std::string> plainTextFromRichTextData(const std::vector<std::uint8_t>& data, bool isRTFD);

}  // namespace zorel
