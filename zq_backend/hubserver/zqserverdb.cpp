// zqserverdb: prepares a control database and the service parameters for the
// warehouse server (serversetup.h), after zqloggerdb has prepared it for the
// logger. A stand-in until the set-up program does it.
//
//   zqserverdb <database> <qualifier> <agent module> [userid]
//
// The password comes from $ZQ_PASSWORD_FILE or $ZQ_PASSWORD (none for an
// embedded SQLite database).
#include <cstdio>

#include "ZQConfiguration.h"
#include "exitstatus.h"
#include "passwordsource.h"
#include "serversetup.h"
#include "zqcodes.h"

int main(int argc, char** argv) {
    guardPasswordProcess();  // the registry file it writes holds the password
    if (argc < 4 || argc > 5) {
        std::fputs("Usage: zqserverdb <database> <qualifier> <agent module> [userid]\n", stderr);
        exitWithCode(zqcode::kUsage);
    }
    const ZQSTRING database = argv[1], qualifier = argv[2], userId = argc == 5 ? argv[4] : "";
    ZQSTRING password;
    ZQRC rc = passwordFromEnvironment(password);
    if (rc == 0) rc = ZQConfiguration::init(database, qualifier, userId, password, 1);
    if (rc == 0) rc = setUpServerDatabase(qualifier, argv[3]);
    if (rc == 0) rc = writeServiceParameters(database, qualifier, userId, password);
    if (rc != 0) {
        std::fprintf(stderr, "zqserverdb: the control database %s could not be prepared: %d/%d %s %s\n", argv[1],
                     rc.GetCode(), rc.GetSecondaryCode(), rc.GetSQLState().toAscii().c_str(),
                     rc.GetSystemMessage().toAscii().c_str());
        exitWithCode(rc.GetCode());
    }
    std::printf("zqserverdb: %s.%s holds the metadata schema and the server's configuration\n", argv[1], argv[2]);
    exitWithCode(0);
}
