/*
 * Holds a received message until its result is known, then rewrites that same message into the
 * reply, so NfyDone changes the stored copy.
 */
#include "ZQRequest.h"

#include <climits>

#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQRequest::ZQRequest(const ZQKernelMessage& request, const ZQSTRING& sender)
    : message(request), sender(sender) {
    KernelTrace trace("ZQRequest::Constructor");
}

ZQRequest::~ZQRequest() { KernelTrace trace("ZQRequest::Destructor"); }

ZQRequest& ZQRequest::operator=(const ZQRequest& other) {
    KernelTrace trace("ZQRequest::AssignmentOperator");
    message = other.message;
    sender = other.sender;
    return *this;
}

ZQRC ZQRequest::NfyDone(ZQRC& result) {
    KernelTrace trace("ZQRequest::NfyDone");
    // Works on a copy, so the caller's result keeps its own comment.
    ZQRC reply = result;
    // The stored comment must be read before SetRC below replaces the message's return code;
    // result's comment is added only when it has text.
    reply.SetComment(message.GetRC().GetComment());
    if (!result.GetComment().empty()) reply.AddComment(result.GetComment());
    message.SetRC(reply);
    message.SetIsRequest(0);
    message.SetOrigInetAddr(sender);
    ZQRC rc = message.Send(UINT_MAX);
    if (rc != 0)
        logRunTimeError(rc, "ZQRequest::NfyDone", srvcode::kReplyNotSent, message.GetBVName(),
                        static_cast<int>(message.GetBENumber()),
                        {message.GetOriginQueueHost(), ZQSTRING::number(static_cast<long>(message.GetOriginQueuePort()))});
    return rc;
}
