// ZQRequest: a kernel request saved so that the server can answer it after
// the received message itself is gone. It holds a complete copy of the
// ZQKernelMessage (header, return code, every text, number and payload
// list) and the address of the peer that sent it; NfyDone turns the copy
// into the reply and sends it back.
//
// The reply goes to the address the request came from (the receiving
// queue's LastSender() for that message), at the origin port the request
// names: the origin Internet address written inside a request is not used,
// so that no peer can make the server send a reply to a third host.
//
// A request belongs to one thread at a time: the kernel loop's, or the job's
// that owns it. At kernel trace level 4 its operations write their enter and
// exit lines.
#pragma once

#include <cstdint>

#include "ZQKernelMessage.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQRequest {
public:
    // request: the message as received; sender: the dotted address of its
    // sender (ZQMessageQ::LastSender() after the Receive that took it).
    ZQRequest(const ZQKernelMessage& request, const ZQSTRING& sender);
    ZQRequest(const ZQRequest&) = default;
    virtual ~ZQRequest();
    virtual ZQRequest& operator=(const ZQRequest& other);

    // Answers the requester with result: the stored message takes result's
    // code, secondary code, warning flag, domain, texts and tokens, its
    // comment followed by result's on a new line, becomes a reply
    // (IsRequest 0) and is sent to the sender at the origin port. The send's
    // result; a reply that cannot be sent is reported as 7171 (tokens: the
    // origin queue host and port) and the rewritten code returned: 7171 with
    // the send's failure as secondary code. Everything else of the message
    // (command, step, edition, lists, the routing fields) stays.
    virtual ZQRC NfyDone(ZQRC& result);
    // The stored message, for the job that fills in its answer before NfyDone.
    ZQKernelMessage& editMessage() { return message; }

    const ZQKernelMessage& getMessage() const { return message; }
    // The edition number that the request names; a job sets it when the
    // request named none, so that the reply names the edition that ran.
    std::uint32_t GetBENumber() const { return message.GetBENumber(); }
    void SetBENumber(std::uint32_t edition) { message.SetBENumber(edition); }
    // The row and byte counts of a running population (the row-count query's answer).
    void SetRowAndByteCount(std::uint32_t rows, std::uint32_t bytes) {
        message.RowCount = static_cast<std::int32_t>(rows);
        message.ByteCount = static_cast<std::int32_t>(bytes);
    }
    const ZQSTRING& getSender() const { return sender; }

private:
    ZQKernelMessage message;
    ZQSTRING sender;
};
