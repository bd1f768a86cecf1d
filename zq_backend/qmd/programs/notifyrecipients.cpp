// The e-mail addresses that a step's notification goes to.
#include "notifyrecipients.h"

#include <algorithm>

#include "BusinessView.h"
#include "SecurityGroup.h"
#include "ZQUser.h"

namespace notifyrecipients {

namespace {

// Adds the address of every user of a listing already opened with first.
void addUsers(ZQUser& user, ZQRC first, std::vector<ZQSTRING>& out) {
    for (ZQRC rc = first; rc == 0; rc = user.listNext()) {
        const ZQSTRING address = user.getEmailAddress();
        if (user.getLockOutInd() != 0 || address.empty()) continue;
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
}

}  // namespace

std::vector<ZQSTRING> addresses(BusinessView& step) {
    std::vector<ZQSTRING> out;
    ZQUser user;
    addUsers(user, user.listFirstByNotificationBV(&step), out);
    SecurityGroup group;
    for (ZQRC rc = group.listFirstByNotificationBV(&step); rc == 0; rc = group.listNext()) {
        ZQUser member;
        addUsers(member, member.listFirstBySecurityGroup(&group), out);
    }
    return out;
}

}  // namespace notifyrecipients
