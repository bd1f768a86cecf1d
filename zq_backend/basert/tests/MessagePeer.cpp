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
//
//   zq_message_peer post <port> <count> exit|return
//                            hands log entries with the event ids 1 to count,
//                            addressed to 127.0.0.1:<port>, to the log sender
//                            and at once ends, through exitWithCode or by
//                            returning from main
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "exitstatus.h"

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

// Hands the entries to the sender; they are still on their way at the end.
int postAndEnd(const char* port, const char* count, const char* how) {
    const int n = std::atoi(count);
    for (int id = 1; id <= n; ++id) {
        ZQLogMessage entry;
        entry.SetDestQueueHost("127.0.0.1");
        entry.SetDestQueuePort(static_cast<unsigned>(std::atoi(port)));
        entry.EventID = id;
        entry.Post();
    }
    if (std::strcmp(how, "exit") == 0) exitWithCode(0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "post") == 0) return postAndEnd(argv[2], argv[3], argv[4]);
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
