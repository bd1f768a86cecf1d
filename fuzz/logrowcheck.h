// One input for the logger's row extraction from a received message, and
// the properties it must keep.
//
// The input is the received message (UTF-16 units in host order), unpacked
// as a log message with the unpack limit at its length; a refused message
// must fail with 9146, 9149 or 9150. From an accepted one ExtractLogAttrs
// must fill the row: MsgType the kind's text for a kind from 1 to 19, with
// success or, for the kinds that resolve texts and write events, 9152 (a
// system error number without a text) or the event log's failure; else
// "Unknown" with 5003; the common columns from the message
// (step name, edition); no text column showing a connect-string password
// (masking it again changes only mask characters); the same row when it is
// extracted again. The event-log entries of the error, warning and event
// kinds go to the log folder ($ZQS_LOGGING), which the caller sets up, with
// alerts off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct LogRowCheck {
    int kind = -1;          // the message's kind; -1 when it was refused
    std::string failure;    // empty when every property held
};

class LogRowChecker {
public:
    LogRowChecker();
    ~LogRowChecker();
    LogRowChecker(const LogRowChecker&) = delete;
    LogRowChecker& operator=(const LogRowChecker&) = delete;

    LogRowCheck check(const std::uint8_t* data, std::size_t size);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
