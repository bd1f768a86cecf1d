// ZQResolveMessage: turns a return code into readable text and writes the
// event log.
//
// The text of a code comes from a message catalogue (see catalogue.h), with
// twelve inserts built from the return code: tokens 1 to 7, the caller's
// text, the caller's number, tokens 8 to 10. A secondary text explains the
// secondary code by the code's domain: the system's text of an error number
// (Windows), the catalogue text of a socket error number (Sockets), or the
// system message the return code carries (any other domain).
//
// Events go to the event log through a source opened with OpenNTEventLog,
// which first registers the source with the catalogue that holds its texts.
#pragma once

#include <cstdint>
#include <memory>

#include "EventSource.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQResolveMessage {
public:
    static constexpr int kInserts = 12;

    // An empty name or "RZT2MSG.DLL" (any case) selects "kvttkl.mo".
    explicit ZQResolveMessage(ZQSTRING catalogue);
    ~ZQResolveMessage();
    ZQResolveMessage(const ZQResolveMessage&) = delete;
    ZQResolveMessage& operator=(const ZQResolveMessage&) = delete;

    // Fills messageText with the catalogue text of rc's code and
    // secondaryText with the explanation of its secondary code; insertText
    // and insertNumber become inserts 8 and 9. Fails only when the system
    // has no text for a secondary code of domain Windows (9152); the message
    // text is filled even then.
    ZQRC ResolveMsgs(ZQRC& rc, ZQSTRING& secondaryText, ZQSTRING& messageText,
                     const ZQSTRING& insertText, std::uint32_t insertNumber);

    // The catalogue text of a bare message number, every insert "?".
    ZQRC ResolveEvent(std::uint32_t number, ZQSTRING& text);

    // The catalogue text of number with up to twelve inserts (inserts itself
    // or any entry may be null; null and empty ones become "?"). *buffer
    // receives a new zero-terminated text that the caller releases with free.
    ZQRC LookupFileMsg(int number, char16_t** buffer, const char16_t* const inserts[kInserts]);

    // Registers the event source (its catalogue and supported types under
    // the event-log key of the registry) and opens it for reporting.
    ZQRC OpenNTEventLog(ZQSTRING source);
    ZQRC CloseNTEventLog();

    // Report rc as an error or warning event: its code is the event id and
    // the twelve inserts (empty tokens stay empty) are the event's strings.
    ZQRC LogNTEventError(ZQRC rc, ZQSTRING insertText, std::uint32_t insertNumber);
    ZQRC LogNTEventWarning(ZQRC rc, ZQSTRING insertText, std::uint32_t insertNumber);
    // Reports an information event without strings.
    ZQRC LogNTEventInfo(int eventId);

private:
    // The inserts of a return code, in catalogue order.
    struct Inserts {
        ZQSTRING text[kInserts];
    };

    ZQSTRING LookupFileMsg(ZQSTRING& catalogue, int number, const Inserts& inserts) const;
    ZQRC LookupSysMsg(int code, ZQSTRING& text) const;
    ZQRC LogNTEvent(const ZQRC& rc, EventType type, const ZQSTRING& insertText,
                    std::uint32_t insertNumber);
    void UnloadZqrc(const ZQRC& rc, const ZQSTRING& insertText, std::uint32_t insertNumber,
                    int& code, ZQRC::domainType& domain, Inserts& inserts) const;

    std::unique_ptr<EventSource> eventSource_;  // null until OpenNTEventLog succeeds
    ZQSTRING catalogue_;
};
