#include "qmdfailure.h"

namespace qmd {

ZQRC failure(int code, const char* module, const char* method) {
    ZQRC rc(code, 0, ZQRC::WhsQMD);
    rc.SetExecutableName(module);
    if (method) rc.SetMethodName(method);
    return rc;
}

}  // namespace qmd
