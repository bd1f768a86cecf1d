// hubserver: the warehouse server, as a service of the service manager or in
// a console (HubServer.h).
#include "HubServer.h"
#include "exitstatus.h"
#include "serverhandlers.h"

int main(int argc, char** argv) {
    installServerHandlers();
    int code = 0;
    try {
        code = HubServer::instance().serve(argc, argv);
    } catch (...) {
        serverEscapedException();
    }
    // Job threads may still run: the process ends without tearing down what they use.
    exitWithCode(code);
}
