// The lessons whose practice the main window can open (owned by feature
// education; declared here so the window router can publish a request).
#pragma once

namespace zorel {

enum class LessonID { pasteLast, bluetoothMic, pressEnter, pasteClipboard, draftExists, handsFree, quickActions };

}  // namespace zorel
