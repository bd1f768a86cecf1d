// The member loop of request kinds 50 and 51: the subscription-set
// generator per member, with the section marker lines and the member
// index. First slice: the loop runs no member yet and succeeds.
#include "promotecall.h"
#include "promotetrace.h"

namespace satpromote {

int runMemberLoop(PromoteCall& call) {
    PromoteTrace trace(kFnMemberLoop);
    trace.data(1, call.members.count);
    return trace.result(kOk);
}

}  // namespace satpromote
