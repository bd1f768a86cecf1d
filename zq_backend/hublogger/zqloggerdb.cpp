// zqloggerdb: prepares a control database for the logger (loggersetup.h).
//
//   zqloggerdb <database> <qualifier> [userid]
//
// The password comes from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD (none for an
// embedded SQLite database).
#include <cstdio>

#include "exitstatus.h"
#include "loggersetup.h"
#include "passwordsource.h"
#include "zqcodes.h"

int main(int argc, char** argv) {
    guardPasswordProcess();  // the control file it creates is closed to others too
    if (argc < 3 || argc > 4) {
        std::fputs("Usage: zqloggerdb <database> <qualifier> [userid]\n", stderr);
        exitWithCode(zqcode::kUsage);
    }
    ZQSTRING password;
    ZQRC rc = passwordFromEnvironment(password);
    if (rc == 0) rc = setUpLoggerDatabase(argv[1], argv[2], argc == 4 ? argv[3] : "", password);
    if (rc != 0) {
        std::fprintf(stderr, "zqloggerdb: the control database %s could not be prepared: %d/%d %s %s\n",
                     argv[1], rc.GetCode(), rc.GetSecondaryCode(), rc.GetSQLState().toAscii().c_str(),
                     rc.GetSystemMessage().toAscii().c_str());
        exitWithCode(rc.GetCode());
    }
    std::printf("zqloggerdb: %s.%s holds the control tables and the logger's configuration\n", argv[1],
                argv[2]);
    exitWithCode(0);
}
