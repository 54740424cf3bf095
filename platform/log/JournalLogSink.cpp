#include "platform/log/JournalLogSink.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace zorel::platform {

namespace {

int journalPriority(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return LOG_DEBUG;
    case LogLevel::Info: return LOG_INFO;
    case LogLevel::Default: return LOG_NOTICE;
    case LogLevel::Error: return LOG_ERR;
    case LogLevel::Fault: return LOG_CRIT;
  }
  return LOG_NOTICE;
}

}  // namespace

bool JournalLogSink::isAvailable() {
  struct stat st {};
  return ::stat("/run/systemd/journal/socket", &st) == 0 && S_ISSOCK(st.st_mode);
}

bool JournalLogSink::isEnabled(LogLevel) const { return true; }

void JournalLogSink::write(const LogRecord& record) {
  // "%.*s" keeps embedded text from being read as a format; a failed send
  // (journal gone) is dropped: logging never fails its caller.
  sd_journal_send("MESSAGE=%.*s", static_cast<int>(record.message.size()), record.message.data(),
                  "PRIORITY=%i", journalPriority(record.level),
                  "SUBSYSTEM=%.*s", static_cast<int>(record.subsystem.size()), record.subsystem.data(),
                  "CATEGORY=%.*s", static_cast<int>(record.category.size()), record.category.data(),
                  "SYSLOG_IDENTIFIER=zorel", nullptr);
}

}  // namespace zorel::platform
