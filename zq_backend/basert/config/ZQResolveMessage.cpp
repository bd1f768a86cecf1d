#include "ZQResolveMessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "RegistryKey.h"
#include "catalogue.h"
#include "exitstatus.h"
#include "systemfailure.h"
#include "trace.h"
#include "utf8.h"
#include "zqcodes.h"

namespace {

constexpr std::size_t kMaxInsertBytes = 512;    // longest insert the catalogue receives
constexpr std::size_t kMaxMessageBytes = 24575;  // longest catalogue text, without its zero
constexpr std::uint32_t kAllEventTypes = 31;     // error, warning, information, audit success and failure
constexpr const char* kLogNTEvent = "ZQResolveMessage::LogNTEvent";

// An insert in the catalogue's 8-bit form: UTF-8 cut to kMaxInsertBytes on a
// character boundary. The buffer is sized for the cut, never for a guessed
// number of bytes per unit.
std::string catalogueInsert(const ZQSTRING& text) {
    if (text.empty()) return "?";
    char buf[kMaxInsertBytes + 1];
    const std::size_t n = rw::utf16ToUtf8(text, buf, sizeof buf);
    return std::string(buf, n);
}

ZQRC eventFailure(std::uint32_t id, const char* kind, int error) {
    return systemFailure(zqcode::kEventLogWrite, error, kLogNTEvent, ZQSTRING::number(id), kind);
}

}  // namespace

ZQResolveMessage::ZQResolveMessage(ZQSTRING catalogue) {
    BasertTrace trace("ZQResolveMessage::ZQResolveMessage()");
    if (catalogue.empty() || catalogue.compareTo(u"RZT2MSG.DLL", RWWString::ignoreCase) == 0) {
        catalogue_ = "kvttkl.mo";
    } else {
        catalogue_ = std::move(catalogue);
    }
}

ZQResolveMessage::~ZQResolveMessage() {
    BasertTrace trace("ZQResolveMessage::~ZQResolveMessage()");
}

void ZQResolveMessage::UnloadZqrc(const ZQRC& rc, const ZQSTRING& insertText,
                                  std::uint32_t insertNumber, int& code,
                                  ZQRC::domainType& domain, Inserts& inserts) const {
    BasertTrace trace("ZQResolveMessage::UnloadZqrc()");
    code = rc.GetCode();
    domain = rc.GetDomain();
    for (int i = 0; i < 7; ++i) inserts.text[i] = rc.token(i);
    inserts.text[7] = insertText;
    // The number is shown as the signed 32-bit value it was in the record.
    inserts.text[8] = ZQSTRING::number(static_cast<std::int32_t>(insertNumber));
    for (int i = 7; i < ZQRC::kTokens; ++i) inserts.text[i + 2] = rc.token(i);
}

ZQSTRING ZQResolveMessage::LookupFileMsg(ZQSTRING& catalogue, int number,
                                         const Inserts& inserts) const {
    BasertTrace trace("ZQResolveMessage::LookupFileMsg()");
    if (catalogue.empty()) catalogue = catalogue_;
    std::string utf8[kInserts];
    std::string_view views[kInserts];
    for (int i = 0; i < kInserts; ++i) {
        utf8[i] = catalogueInsert(inserts.text[i]);
        views[i] = utf8[i];
    }
    return ZQSTRING(kvt::formatMessage(catalogue.toAscii(), number, views, kMaxMessageBytes));
}

ZQRC ZQResolveMessage::LookupFileMsg(int number, char16_t** buffer,
                                     const char16_t* const inserts[kInserts]) {
    Inserts given;
    for (int i = 0; inserts && i < kInserts; ++i) {
        if (inserts[i]) given.text[i] = ZQSTRING(inserts[i]);
    }
    ZQSTRING catalogue;
    const ZQSTRING text = LookupFileMsg(catalogue, number, given);
    auto* out = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
    if (!out) endOutOfMemory();
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    *buffer = out;
    return ZQRC();
}

ZQRC ZQResolveMessage::LookupSysMsg(int code, ZQSTRING& text) const {
    BasertTrace trace("ZQResolveMessage::LookupSysMsg()");
    if (const char* own = zqwin::registryErrorText(code)) {
        text = own;
        return ZQRC();
    }
    // strerror_r answers every number; only a number that has a name is one
    // the system knows.
    if (!strerrorname_np(code)) {
        return systemFailure(zqcode::kNoSystemText, EINVAL, "ZQResolveMessage::LookupSysMsg",
                             ZQSTRING::number(code));
    }
    char buf[256];
    text = strerror_r(code, buf, sizeof buf);
    return ZQRC();
}

ZQRC ZQResolveMessage::ResolveMsgs(ZQRC& rc, ZQSTRING& secondaryText, ZQSTRING& messageText,
                                   const ZQSTRING& insertText, std::uint32_t insertNumber) {
    BasertTrace trace("ZQResolveMessage::ResolveMsgs()");
    int code = 0;
    ZQRC::domainType domain{};
    Inserts inserts;
    UnloadZqrc(rc, insertText, insertNumber, code, domain, inserts);
    ZQSTRING catalogue = catalogue_;
    messageText = LookupFileMsg(catalogue, code, inserts);
    switch (domain) {
        case ZQRC::Windows:
            if (ZQRC sys = LookupSysMsg(rc.GetSecondaryCode(), secondaryText); sys != 0) return sys;
            break;
        case ZQRC::Sockets:
            secondaryText = LookupFileMsg(catalogue, rc.GetSecondaryCode(), inserts);
            break;
        default:
            secondaryText = rc.GetSystemMessage();
            break;
    }
    return ZQRC();
}

ZQRC ZQResolveMessage::ResolveEvent(std::uint32_t number, ZQSTRING& text) {
    BasertTrace trace("ZQResolveMessage::ResolveEvent()");
    ZQSTRING catalogue = catalogue_;
    text = LookupFileMsg(catalogue, static_cast<int>(number), Inserts{});
    return ZQRC();
}

ZQRC ZQResolveMessage::OpenNTEventLog(ZQSTRING source) {
    BasertTrace trace("ZQResolveMessage::OpenNTEventLog()");
    const char* method = "ZQResolveMessage::OpenNTEventLog";
    const ZQSTRING keyPath = ZQSTRING(kEventSourceKey) + source;
    zqwin::RegistryKey key;
    if (int err = key.create(keyPath))
        return systemFailure(zqcode::kRegistryKey, err, method, keyPath);
    const std::u16string& file = catalogue_;  // stored with its terminating zero unit
    if (int err = key.setValue(u"EventMessageFile", zqwin::RegType::String, file.c_str(),
                               (file.size() + 1) * sizeof(char16_t))) {
        return systemFailure(zqcode::kRegistryWrite, err, method, "EventMessageFile");
    }
    const std::uint32_t types = kAllEventTypes;
    if (int err = key.setValue(u"TypesSupported", zqwin::RegType::Dword, &types, sizeof types)) {
        return systemFailure(zqcode::kRegistryWrite, err, method, "TypesSupported");
    }
    if (int err = EventSource::open(source, eventSource_)) {
        return systemFailure(zqcode::kEventSource, err, method, source);
    }
    return ZQRC();
}

ZQRC ZQResolveMessage::CloseNTEventLog() {
    BasertTrace trace("ZQResolveMessage::CloseNTEventLog()");
    eventSource_.reset();
    return ZQRC();
}

ZQRC ZQResolveMessage::LogNTEvent(const ZQRC& rc, EventType type, const ZQSTRING& insertText,
                                  std::uint32_t insertNumber) {
    BasertTrace trace("ZQResolveMessage::LogNTEvent()");
    int code = 0;
    ZQRC::domainType domain{};
    Inserts inserts;
    UnloadZqrc(rc, insertText, insertNumber, code, domain, inserts);
    const auto id = static_cast<std::uint32_t>(code);
    if (!eventSource_) return eventFailure(id, "ERROR/WARNING", EBADF);
    // A database's failure carries its SQLSTATE and message after the
    // inserts, as the texts of such codes promise.
    std::vector<ZQSTRING> strings(std::begin(inserts.text), std::end(inserts.text));
    if (!rc.GetSQLState().empty() || !rc.GetSystemMessage().empty())
        strings.push_back("SQLSTATE " + rc.GetSQLState() + ": " + rc.GetSystemMessage());
    if (int err = eventSource_->report(type, 0, id, strings)) {
        return eventFailure(id, "ERROR/WARNING", err);
    }
    return ZQRC();
}

ZQRC ZQResolveMessage::LogNTEventError(ZQRC rc, ZQSTRING insertText, std::uint32_t insertNumber) {
    BasertTrace trace("ZQResolveMessage::LogNTEventError()");
    return LogNTEvent(rc, EventType::Error, insertText, insertNumber);
}

ZQRC ZQResolveMessage::LogNTEventWarning(ZQRC rc, ZQSTRING insertText, std::uint32_t insertNumber) {
    BasertTrace trace("ZQResolveMessage::LogNTEventWarning()");
    return LogNTEvent(rc, EventType::Warning, insertText, insertNumber);
}

ZQRC ZQResolveMessage::LogNTEventInfo(int eventId) {
    BasertTrace trace("ZQResolveMessage::LogNTEventInfo()");
    const auto id = static_cast<std::uint32_t>(eventId);
    if (!eventSource_) return eventFailure(id, "INFORMATION", EBADF);
    if (int err = eventSource_->report(EventType::Information, 0, id, {})) {
        return eventFailure(id, "INFORMATION", err);
    }
    return ZQRC();
}
