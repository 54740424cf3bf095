// Log sink over the systemd journal (sd_journal_send). Each line carries the
// journal's MESSAGE and PRIORITY plus SUBSYSTEM and CATEGORY fields, so that
// `journalctl SUBSYSTEM=com.tolqa.zorel2 CATEGORY=DictationLatency` finds it.
// Thread-safe: sd_journal_send may be called from any thread.
#pragma once

#include "platform/log/UnifiedLog.h"

namespace zorel::platform {

class JournalLogSink final : public LogSink {
 public:
  // Whether the journal's socket is present on this machine.
  static bool isAvailable();

  bool isEnabled(LogLevel level) const override;
  void write(const LogRecord& record) override;
};

}  // namespace zorel::platform
