// The process's current instance: read (the attached one first) and
// switched (never while attached to another).
#include <cstring>

#include "attachment.h"
#include "recordtext.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace kvt::app {

namespace {

// The attached instance's name wins; sqlogins is asked only when there is none, so its failure
// never reaches an attached caller.
Outcome currentName(char* name) {
    if (!name) return badParameter("name");
    std::string instance = attachedInstance();
    char current[SQLO_INSTANCE_NAME_SIZE];
    if (instance.empty()) {
        if (sqlogins(current) != 0) return Outcome(SQLE_RC_NO_INSTANCE);
        instance = current;
    }
    putPadded(name, kNameWidth, instance);
    return Outcome();
}

// Every check comes before the one write to the environment, so a name that is refused leaves the
// instance variable as it was.
Outcome switchInstance(const char* name) {
    std::optional<std::string> given = boundedText(name, kNameWidth);
    // A name read with sqlegins_api comes blank-padded.
    if (given) given->erase(given->find_last_not_of(' ') + 1);
    // A name that boundedText refuses is kept in its raw form so that the outcome can quote it;
    // the test of given below still turns it down.
    const std::string text = given.value_or(name ? name : "");
    const std::string attached = attachedInstance();
    // Naming the attached instance itself passes: "inst1" padded with blanks was trimmed above and
    // compares equal.
    if (!attached.empty() && attached != text) return Outcome(SQLE_RC_ATTACHED_ELSEWHERE, {attached});
    const char* root = nullptr;
    sqloGetEnvInternal(SQLO_ENV_INSTROOT, &root);
    std::optional<inst::InstanceLayout> layout = inst::InstanceLayout::make(root ? root : "", text);
    if (!given || !layout || inst::openInstance(*layout) != 0) return Outcome(SQLE_RC_INSTANCE_NOT_VALID, {text});
    if (sqloputenv2(SQLO_ENV_KVTINSTANCE, text.c_str()) != 0) return Outcome(SQLE_RC_NO_INSTANCE);
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int sqlegins_api(char* name, struct sqlca* ca) {
    return kvt::app::report(ca, [&] { return kvt::app::currentName(name); });
}

extern "C" KVT_EXPORT int sqlesins(const char* name, struct sqlca* ca) {
    return kvt::app::report(ca, [&] { return kvt::app::switchInstance(name); });
}
