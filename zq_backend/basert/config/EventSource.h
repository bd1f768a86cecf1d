// The event log: one record per reported event, appended to the file
// "event.log" in the log folder (setupLogDir) and, when $ZQ_EVENTLOG_SYSLOG
// is set to anything but "0", also sent to syslog.
//
// A record is one line:
//   <local time> source="<source>" type=<type> id=<id> category=<n>
//   text="<message text>" strings=["<1>", ..., "<n>"]
// where the message text is the event's number looked up in the message
// catalogue that the source registered (the registry value EventMessageFile
// under kEventSourceKey + source), with the strings as inserts. Quotes,
// backslashes and control characters inside the quotes are written as
// \" \\ \n \t \xNN, so every record stays one line.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ZQSTRING.h"

// Registry key (below HKEY_LOCAL_MACHINE) under which each event source
// registers its message catalogue and the event types it reports.
inline constexpr char16_t kEventSourceKey[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

enum class EventType : std::uint16_t {
    Error = 1,
    Warning = 2,
    Information = 4,
    AuditSuccess = 8,
    AuditFailure = 16,
};

class EventSource {
public:
    // Opens the named source for reporting. Returns 0, or EINVAL for an
    // empty name.
    static int open(const ZQSTRING& source, std::unique_ptr<EventSource>& opened);

    // Appends one record. Returns 0 or the errno of the failed write.
    int report(EventType type, std::uint16_t category, std::uint32_t id,
               std::span<const ZQSTRING> strings) const;

private:
    EventSource(ZQSTRING source, std::string catalogue, std::string path);

    ZQSTRING source_;
    std::string catalogue_;  // empty: the source registered none
    std::string path_;
};
