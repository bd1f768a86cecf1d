#include "logrowcheck.h"

#include <cstring>
#include <string_view>

#include "LogRow.h"
#include "ZQConfiguration.h"
#include "ZQLogMessage.h"
#include "ZQResolveMessage.h"
#include "loggercodes.h"
#include "logkinds.h"
#include "masking.h"
#include "reports.h"
#include "zqcodes.h"

struct LogRowChecker::Parts {
    ZQResolveMessage resolver{ZQSTRING()};
    LogKinds kinds{resolver};
};

namespace {

// Unpacks from a heap copy of exactly length bytes, so that a read past them
// shows under the address sanitizer.
int unpack(ZQLogMessage& message, const std::uint8_t* data, std::size_t length) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length]);
    if (length != 0) std::memcpy(copy.get(), data, length);
    message.SetUnpackLimit(length);
    return message.UnpackMessage(copy.get(), nullptr).GetCode();
}

// Whether the text shows no password: every unit that masking would change
// is a mask character already (masking writes 'N', 'X', 'x' and '-', and
// masks a masked digit again as a letter).
bool masked(const ZQSTRING& text) {
    const ZQSTRING again = maskConnectString(text);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (again[i] != text[i] && std::u16string_view(u"NXx-").find(text[i]) == std::u16string_view::npos) return false;
    return true;
}

bool sameTexts(const LogRow& a, const LogRow& b) {
    for (ZQSTRING LogRow::*column : kLogRowTexts)
        if (!(a.*column == b.*column)) return false;
    return true;
}

// Whether code is what extracting a message of the kind may return: 5003
// for a kind it does not know; else success, or for the kinds that resolve
// texts and write events the failure of a resolution (a system error number
// without a text) or of the event log.
bool expectedCode(int kind, int code) {
    if (!logKindName(kind)) return code == loggercode::kUnknownLogKind;
    const bool resolves = kind == 4 || kind == 5 || kind == 14 || kind == 15 || kind == 16 || kind == 17;
    return code == 0 || (resolves && (code == zqcode::kNoSystemText || code == zqcode::kEventLogWrite));
}

// The first property of the extracted row that does not hold; empty when all do.
std::string rowFailure(const ZQLogMessage& m, const LogRow& row, int code) {
    const char* name = logKindName(m.LogMessageType);
    if (!expectedCode(m.LogMessageType, code)) return "returned " + std::to_string(code);
    if (!(row.MsgType == ZQSTRING(name ? name : kUnknownKindName))) return "the type text is not the kind's";
    if (!(row.MsgBVName == maskConnectString(m.GetBVName())) || row.MsgBENumber != m.GetBENumber())
        return "the common columns are not the message's";
    for (ZQSTRING LogRow::*column : kLogRowTexts)
        if (!masked(row.*column)) return "a text shows a password";
    return {};
}

}  // namespace

LogRowChecker::LogRowChecker() : parts_(std::make_unique<Parts>()) {
    (void)parts_->resolver.OpenNTEventLog(kEventSource);
    // Alerts off: the check runs no command.
    (void)ZQConfiguration::getInstance()->setValueInt(COMP_LOG, "ALERTONERROR", 0, ZQSTRING());
}

LogRowChecker::~LogRowChecker() = default;

LogRowCheck LogRowChecker::check(const std::uint8_t* data, std::size_t size) {
    LogRowCheck result;
    ZQLogMessage message;
    if (const int code = unpack(message, data, size); code != 0) {
        if (code != 9146 && code != 9149 && code != 9150) result.failure = "refused with an unknown code";
        return result;
    }
    result.kind = message.LogMessageType;
    LogRow row, again;
    const int code = parts_->kinds.ExtractLogAttrs(message, row).GetCode();
    result.failure = rowFailure(message, row, code);
    if (result.failure.empty() && (parts_->kinds.ExtractLogAttrs(message, again).GetCode() != code ||
                                   !sameTexts(row, again)))
        result.failure = "a second extraction differs";
    return result;
}
