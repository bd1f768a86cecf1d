// Inside the set-up step: the reading of the subscription members of
// request kinds 50 and 51 (members.cpp), on connection B, current.
#pragma once

#include "promotesteps.h"
#include "staticstatement.h"

namespace satpromote {

// The rows of every subscription set of the request's apply qualifier into
// the ordered member list, their credentials from the connection
// information; the common side into the request: 0, 100, 200, 400 or 600.
int readSubscriptionMembers(PromoteRequest& request, MemberList& members, sqlca& ca, StepCode& code);

}  // namespace satpromote
