// A process of the driver's tests that loads the driver library as the
// communication layer does (its load-time settings are read once per
// process) and opens one outbound connection:
//
//   tcpproto_child FOLDER HOST SERVICE [socks]
//
// It prints the connect's result and the error record's tokens on one line,
// then, when connected, sends "ping" and ends.
#include <cstdio>
#include <string>

#include "Connection.h"
#include "Protocol.h"

int main(int argc, char** argv) {
    if (argc < 4) return 1;
    kvt::comm::Protocol protocol(argv[1]);
    if (protocol.loadResult() != 0) {
        std::printf("load %d\n", protocol.loadResult());
        std::fflush(stdout);
        return 2;
    }
    kvt::comm::Connection connection(protocol);
    const int rc = connection.open(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "socks");
    std::printf("rc=%d", rc);
    for (int i = 1; i <= 7; ++i) std::printf(" [%s]", connection.token(i).c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (rc == 0) connection.send("ping", 4);
    return 0;
}
