// Quiescing an instance: the quiesce file of the instance, which its nodes
// read at every ATTACH and CONNECT, and with force the end of the other
// attachments.
#include <cstring>

#include "attachment.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "quiescefile.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace kvt::app {

namespace {

// The instance of this machine that the request names.
Outcome instanceOf(const char* name, std::optional<inst::InstanceLayout>& layout) {
    const std::optional<std::string> text = boundedText(name, kNameWidth);
    const char* root = nullptr;
    sqloGetEnvInternal(SQLO_ENV_INSTROOT, &root);
    if (text) layout = inst::InstanceLayout::make(root ? root : "", *text);
    if (!text || !layout || inst::openInstance(*layout) != 0)
        return Outcome(SQLE_RC_INSTANCE_NOT_VALID, {name ? std::string(name, strnlen(name, kNameWidth + 1)) : ""});
    return Outcome();
}

Outcome quiesce(const kvtInstanceQuiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<inst::InstanceLayout> layout;
    if (Outcome found = instanceOf(request->instance, layout); found.failed()) return found;
    const inst::QuiesceState state{request->user ? request->user : "", request->group ? request->group : ""};
    if (int32_t rc = inst::writeQuiesce(*layout, state)) return rc == SQLO_CALL_FAILED ? badParameter("user") : fromReason(rc);
    if (!request->force || !request->immediate) return Outcome();
    // A node that does not run has no attachment to end.
    Outcome forced = forceAllOf(*layout);
    return forced.code == SQLE_RC_NOT_STARTED ? Outcome() : forced;
}

Outcome unquiesce(const kvtInstanceUnquiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<inst::InstanceLayout> layout;
    if (Outcome found = instanceOf(request->instance, layout); found.failed()) return found;
    const int32_t rc = inst::removeQuiesce(*layout);
    return rc ? fromReason(rc) : Outcome();
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int kvtInstanceQuiesce(int32_t version, struct kvtInstanceQuiesceRequest* request,
                                             struct sqlca* ca) {
    if (version != SQLE_API_VERSION) return -1;
    return kvt::app::report(ca, [&] { return kvt::app::quiesce(request); });
}

extern "C" KVT_EXPORT int kvtInstanceUnquiesce(int32_t version, struct kvtInstanceUnquiesceRequest* request,
                                               struct sqlca* ca) {
    if (version != SQLE_API_VERSION) return -1;
    return kvt::app::report(ca, [&] { return kvt::app::unquiesce(request); });
}
