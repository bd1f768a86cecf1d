// hublogger: the warehouse logger, as a service of the service manager or in
// a console (see HubLogger.h and loggerargs.h).
#include "HubLogger.h"
#include "exitstatus.h"

int main(int argc, char** argv) { exitWithCode(HubLogger::instance().serve(argc, argv)); }
