// zq_kernel_logon: a test client of a running server. It sends the user
// authentication request of a user id, with the password of $ZQ_PASSWORD
// (kept off the command line), to the kernel port and prints the answer's
// code: exit status 0 when the server accepted the log-on, 1 when it
// refused it or did not answer within 30 seconds, 2 for a wrong command line.
//
//   ZQ_PASSWORD=... zq_kernel_logon <kernel port> <user id>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "KernelClient.h"
#include "commandcodes.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fputs("Usage: ZQ_PASSWORD=<password> zq_kernel_logon <kernel port> <user id>\n", stderr);
        return 2;
    }
    const char* password = std::getenv("ZQ_PASSWORD");
    try {
        KernelClient client(static_cast<unsigned>(std::atoi(argv[1])));
        const ZQRC sent = client.send(AUTHENTICATE_USER, true, [&](ZQKernelMessage& m) {
            m.Userid = argv[2];
            m.Password = password ? password : "";
        });
        if (sent != 0) {
            std::printf("zq_kernel_logon: the request was not sent: %d\n", sent.GetCode());
            return 1;
        }
        const auto answer = client.answer(30000);
        if (!answer) {
            std::puts("zq_kernel_logon: no answer");
            return 1;
        }
        const int code = KernelClient::codeOf(*answer);
        std::printf("zq_kernel_logon: %s answered %d\n", argv[2], code);
        return code == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zq_kernel_logon: %s\n", e.what());
        return 1;
    }
}
