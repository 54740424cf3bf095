// The lessons whose practice the main window can open. Stateless.
#pragma once

namespace zorel {

enum class LessonID { pasteLast, bluetoothMic, pressEnter, pasteClipboard, draftExists, handsFree, quickActions };

}  // namespace zorel
