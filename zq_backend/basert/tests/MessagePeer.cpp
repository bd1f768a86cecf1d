// A second process for the message round-trip tests: it opens a queue on a
// free port, writes "PORT <port>" to standard output and takes one message.
//
//   zq_message_peer kernel   answers a kernel request: the reply carries the
//                            return code 3142 (token 1 the step name, a
//                            comment), the row count plus one and the user id
//   zq_message_peer log      stands in for the logger: writes "LOG " and the
//                            entry's event id, transmit time, object name
//                            and event message
//
// Then "DONE <code>" and it ends (status 0 when everything went as it should).
#include <cstdio>
#include <cstring>
#include <string>

#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"

namespace {

constexpr unsigned kWait = 60000;

ZQRC answerKernelRequest(ZQMessageQ& queue) {
    ZQKernelMessage message;
    ZQRC rc = queue.Receive(message, kWait);
    if (rc != 0) return rc;
    // The request's routing stays: the reply goes back to its sender.
    message.SetIsRequest(0);
    ZQRC result(3142, 0, ZQRC::WhsQMD);
    result.SetMethodName("DIRSelect::retrieve");
    result.SetComment("the step is not defined");
    result.SetZQMessage(message.GetBVName());
    message.SetRC(result);
    message.RowCount += 1;
    return message.Send();
}

ZQRC takeLogEntry(ZQMessageQ& queue) {
    ZQLogMessage entry;
    const ZQRC rc = queue.Receive(entry, kWait);
    if (rc != 0) return rc;
    std::printf("LOG %d %lu %s %s\n", entry.EventID, entry.GetTransmitStamp().get_Stamp(),
                entry.GetBuildObjectName().toAscii().c_str(), entry.GetEventMessage().toAscii().c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ZQMessageQ queue;
    if (queue.Create(0, 16) != 0) return 2;
    std::printf("PORT %u\n", queue.GetPort());
    std::fflush(stdout);
    const ZQRC rc = std::strcmp(argv[1], "kernel") == 0 ? answerKernelRequest(queue) : takeLogEntry(queue);
    const ZQRC destroyed = queue.Destroy(1);
    std::printf("DONE %d\n", rc.GetCode());
    std::fflush(stdout);
    return rc == 0 && destroyed == 0 ? 0 : 1;
}
