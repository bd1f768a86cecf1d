#include "failure.h"

ZQRC makeFailure(const FailureFields& fields) {
    ZQRC rc;
    fillFailure(rc, fields);
    return rc;
}

void fillFailure(ZQRC& rc, const FailureFields& fields) {
    rc.SetCode(fields.code);
    rc.SetSecondaryCode(fields.secondary);
    rc.SetDomain(fields.domain);
    rc.SetMethodName(fields.method);
    const auto& t = fields.tokens;
    rc.SetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    stampOrigin(rc, fields.origin);
}
