#include "PackageBind.h"

#include "kvtsqlcli.h"
#include "sqla.h"

namespace mgmtprovtest {

int16_t bindOnConnection(void* connection, void* data, struct sqlca* ca, wmiErrorRecord*) {
    (void)kvtcliSetConnection(connection);
    return int16_t(sqlabndx(static_cast<const char*>(data), nullptr, nullptr, ca));
}

}  // namespace mgmtprovtest
