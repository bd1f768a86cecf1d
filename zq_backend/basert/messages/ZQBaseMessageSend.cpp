// ZQBaseMessage: sending, the one-line summary and a reply's return code.
#include <cctype>
#include <iostream>
#include <string>

#include "ZQBaseMessage.h"
#include "ZQSocket.h"
#include "failure.h"
#include "logdir.h"
#include "messageprint.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

// A trace line at runtime trace level 3 or more, with the spaced prefix.
void sendTrace(const std::string& text) {
    if (getDebugBasert() >= 3) traceDetail(kBasertTsSpaced, text);
}

// Traces the refusal of a statement that would arrive cut (by its field's
// name and length, never its text) and returns it.
ZQRC cutStatementFailure(const ZQRC& rc) {
    sendTrace("\tStatement " + rc.token(0).toAscii() + " of " + rc.token(1).toAscii() +
              " units is longer than a message field holds. Msg Not Sent.");
    return rc;
}

}  // namespace

ZQRC ZQBaseMessage::sendFailure(int code, const char* method, std::string_view detail) const {
    if (!detail.empty()) sendTrace(std::string(detail));
    return makeFailure({.code = code, .method = method});
}

// A request goes to its destination, a reply back to the address and the
// queue port of the requester.
ZQRC ZQBaseMessage::deliver(ZQSocket& socket) {
    return IsRequest != 0 ? socket.Send(DestQueueHost, DestQueuePort) : socket.Send(OrigInetAddr, OriginQueuePort);
}

ZQRC ZQBaseMessage::Send(unsigned int) {
    OneLineSendTrace(0);
    const unsigned long size = CalculateSize();
    basertDetail(3, "ZQBaseMessage sending\t size= ", static_cast<long>(size));
    Dump(">>>> Dumping base message before send: \n");
    if (size > kMaxMessageBytes)
        return sendFailure(
            zqcode::kMessageTooLarge, "ZQBaseMessage::Send",
            BVName.toAscii() + "... vmbase::send Buffer too large - " + std::to_string(size));
    if (ZQRC rc = refuseCutStatement("ZQBaseMessage::Send"); rc != 0) return cutStatementFailure(rc);
    ZQSocket socket;
    unsigned char* buffer = nullptr;
    if (ZQRC rc = socket.InitializeSend(&buffer, static_cast<int>(size)); rc != 0) {
        sendTrace(BVName.toAscii() + "... vmbase::send initSend failed. Msg Not Sent.");
        return rc;
    }
    if (PackMessage(buffer, size) != 0)
        return sendFailure(zqcode::kMessageNotPacked, "ZQBaseMessage::Send",
                           "\tPackMessage Failed. Msg Not Sent.");
    return deliver(socket);
}

ZQRC ZQBaseMessage::SendKind(const KindSend& kind) {
    const std::string method = std::string(kind.className) + "::Send";
    ZQSocket socket;
    if (ZQRC rc = socket.GetSocketError(); rc != 0) {
        std::cout << "Error during creating ZQSocket: " << rc.GetCode() << std::endl;
        return rc;
    }
    OneLineSendTrace(0);
    if (kind.notSent && kind.notSent(*this)) {
        basertDetail(3, "\tNo response will be sent to port: ", static_cast<long>(OriginQueuePort));
        return ZQRC();
    }
    const unsigned long baseSize = ZQBaseMessage::CalculateSize();
    const unsigned long partSize = CalculateSize();
    if (kind.traceSteps) {
        basertDetail(3, "Sending base message size = ", static_cast<long>(baseSize));
        basertDetail(3, "Sending " + std::string(kind.partName) + " message size = ", static_cast<long>(partSize));
    }
    Dump(kind.dumpHeader);
    if (baseSize + partSize > kMaxMessageBytes) {
        if (kind.reportOversize) {
            std::string label(kind.partName);
            label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            std::cout << ">>***** " << kind.className << "::Send: Buffer Too Large: \n\tui" << label
                      << "Size = " << partSize << "\n\tuiBaseSize = " << baseSize
                      << "\n\tMAX_BUFFER_SIZE = " << kMaxMessageBytes << std::endl;
        }
        return sendFailure(zqcode::kMessageTooLarge, method.c_str(), {});
    }
    if (ZQRC rc = refuseCutStatement(method.c_str()); rc != 0) return cutStatementFailure(rc);
    const auto total = static_cast<int>(baseSize + partSize);
    unsigned char* buffer = nullptr;
    const ZQRC prepared = socket.InitializeSend(&buffer, total);
    if (kind.traceSteps) basertDetail(3, "Sending buffer pointer = ", pointerText(buffer));
    if (prepared != 0) return prepared;
    if (PackMessage(buffer, static_cast<unsigned long>(total)) != 0)
        return sendFailure(zqcode::kMessageNotPacked, method.c_str(), {});
    if (kind.traceSteps)
        basertDetail(3, "Add " + std::string(kind.partName) + " message after base message at: ",
                     pointerText(buffer + baseSize));
    if (PackMessage(buffer + baseSize) != 0)
        return sendFailure(zqcode::kMessageNotPacked, method.c_str(), {});
    const ZQRC rc = deliver(socket);
    // An entry that cannot reach its receiver is kept in the log folder.
    if (rc != 0 && kind.fallbackFile) Print(setupLogDir() + kDumpFileName);
    return rc;
}

void ZQBaseMessage::OneLineSendTrace(int always) {
    try {
        if (!always && getDebugBasert() < 3) return;
        traceDetail(always ? "ZQTrace: ts =" : kBasertTsSpaced, summaryLine(*this, "sending"));
    } catch (...) {
        traceDetail("ZQTrace: ts =", "vmbase::OneLineSendTrace exiting w/o tracing");
    }
}

ZQRC ZQBaseMessage::GetRCFromReply(ZQRC& rc) const {
    rc.SetCode(RC.GetCode());
    rc.SetSecondaryCode(RC.GetSecondaryCode());
    rc.SetWarning(RC.GetWarning());
    rc.SetDomain(RC.GetDomain());
    rc.SetMethodName(RC.GetMethodName());
    rc.SetExecutableName(RC.GetExecutableName());
    rc.SetSystemMessage(RC.GetSystemMessage());
    rc.SetHostname(RC.GetHostname());
    rc.SetSQLState(RC.GetSQLState());
    ZQSTRING tokens[ZQRC::kTokens];
    RC.GetZQMessage(tokens[0], tokens[1], tokens[2], tokens[3], tokens[4], tokens[5], tokens[6], tokens[7],
                    tokens[8], tokens[9]);
    rc.SetZQMessage(tokens[0], tokens[1], tokens[2], tokens[3], tokens[4], tokens[5], tokens[6], tokens[7],
                    tokens[8], tokens[9]);
    // Only a carried comment adds a line to the caller's.
    if (!RC.GetComment().empty()) rc.AddComment(RC.GetComment());
    return ZQRC();
}
