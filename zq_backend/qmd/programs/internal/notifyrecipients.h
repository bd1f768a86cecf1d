// The recipients of the e-mail notification program on a step: the users
// related to the step for notification, then the users of its
// notification groups (groups in name order). Locked-out users and empty
// addresses are left out; each address comes once (exact comparison), in
// the order it first appears. A failed listing ends that listing and is
// not reported: the addresses gathered so far are the answer.
#pragma once

#include <vector>

#include "ZQSTRING.h"

class BusinessView;

namespace notifyrecipients {

std::vector<ZQSTRING> addresses(BusinessView& step);

}  // namespace notifyrecipients
