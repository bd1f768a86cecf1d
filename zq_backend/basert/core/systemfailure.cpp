#include "systemfailure.h"

#include "commandline.h"

ZQRC systemFailure(int code, int error, const char* method, const ZQSTRING& token1,
                   const ZQSTRING& token2) {
    ZQRC rc(code, error, ZQRC::Windows);
    rc.SetMethodName(method);
    rc.SetExecutableName(getProcessCommandLine());
    rc.SetZQMessage(token1, token2);
    return rc;
}
