// The texts from which a program instance is started, before any token is
// replaced: the parameter string (for the e-mail notification program its
// labelled blocks), the CALL statement of a stored procedure with one
// marker per parameter, and the command shown to users, whose PASSWORD
// values are masked.
#include "BusinessView.h"
#include "ProgParm.h"
#include "UDPInstance.h"
#include "notifyrecipients.h"
#include "parmtokens.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

namespace {

constexpr const char* kBlankClass = " UDPInstance";
// The kind number of the e-mail notification program.
constexpr ProgramType kNotificationKind = static_cast<ProgramType>(6);
// The order numbers of the notification program's parameters.
enum NotificationParm : std::int32_t { kSender = 1, kSubject, kMessage, kEmailServer, kUsers, kSystemParameters };

bool isEnd(const ZQRC& rc) { return rc == qmd::kNotFound; }

// The recipients block's body: the first address alone, each further one
// after ",".
ZQSTRING addressList(BusinessView* step) {
    ZQSTRING list;
    if (!step) return list;  // an instance whose step cannot be reached has none
    for (const ZQSTRING& address : notifyrecipients::addresses(*step)) list += (list.empty() ? "" : ",") + address;
    return list;
}

}  // namespace

ZQSTRING UDPInstance::parameterString(ZQRC& rc, bool mask) {
    ZQRC ignored;  // an unknown delimiter is the empty text, as for the plain string
    const ZQSTRING delimiter = getDelimiter(ignored);
    const ProgramType kind = getProgType(rc);
    if (rc != 0) return ZQSTRING();
    BusinessView* step = getBusinessView(rc);
    if (rc != 0) return ZQSTRING();
    auto shown = [&](ProgParm& parm) {
        return mask && parm.getParmDataType() == PASSWORD ? ZQSTRING(kPasswordMask) : parm.getParmData();
    };
    // The notification subject and message: their notification keywords
    // become tokens of the parent step.
    auto withParentTokens = [&](const ZQSTRING& value) -> ZQSTRING {
        ZQSTRING out;
        std::size_t from = 0;
        for (std::size_t at = value.find(u'&'); at != std::u16string::npos; at = value.find(u'&', at + 1)) {
            ZQSTRING token;
            getTokLen(value.subString(at + 1), token, rc);
            if (rc != 0) return ZQSTRING();
            out += value.subString(from, at + 1 - from);
            if (validateToken(token) == 1) out += u"PARENT.";
            from = at + 1;
        }
        return ZQSTRING(out + value.subString(from));
    };
    auto systemParameters = [&](ProgParm& sixth) {
        ZQSTRING block = " &SystemParameters " + shown(sixth);
        ProgParm parm;
        std::int32_t next = kSystemParameters + 1;
        // A failure of this listing ends it unreported; a gap ends the run.
        for (ZQRC listed = parm.listFirstByRef(this); listed == 0; listed = parm.listNext()) {
            if (parm.getOrderNo() != next) continue;
            block += delimiter + shown(parm);
            ++next;
        }
        return block + " &EndSystemParameters ";
    };
    auto notificationBlock = [&](ProgParm& parm) -> ZQSTRING {
        switch (parm.getOrderNo()) {
        case kSender: return " &Sender " + shown(parm) + " &EndSender ";
        case kSubject: return " &Subject " + withParentTokens(shown(parm)) + " &EndSubject ";
        case kMessage: return " &Message " + withParentTokens(shown(parm)) + " &EndMessage ";
        case kEmailServer: return " &Emailserver " + shown(parm) + " &EndEmailserver ";
        case kUsers: return " &Users " + addressList(step) + " &EndUsers ";
        case kSystemParameters: return systemParameters(parm);
        default: return ZQSTRING();  // written inside the system parameters
        }
    };
    ZQSTRING text;
    ZQSTRING separator;
    ProgParm parm;
    ZQRC listed = parm.listFirstByRef(this);
    for (; listed == 0; listed = parm.listNext()) {
        if (kind != kNotificationKind) {
            text += separator + shown(parm);
        } else {
            const ZQSTRING block = notificationBlock(parm);
            if (rc != 0) return text;  // the text built before this parameter
            if (!block.empty()) text += separator + block;
        }
        separator = delimiter;
    }
    if (!isEnd(listed)) {
        rc = listed;
        return ZQSTRING();
    }
    return text;
}

ZQSTRING UDPInstance::getProgParms(ZQRC& rc) { return parameterString(rc, false); }

ZQRC UDPInstance::genCallStmt() {
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, udpinstance::kModule, " UDPInstance::genCallStmt", {kBlankClass, name});
    ZQSTRING statement = "CALL " + programName + " (";
    ProgParm parm;
    ZQRC listed = parm.listFirstByRef(this);
    for (const char* separator = ""; listed == 0; listed = parm.listNext(), separator = " , ")
        statement += ZQSTRING(separator) + " ? ";
    statement += u")";
    callText.setValue(statement);
    return isEnd(listed) ? ZQRC() : listed;
}

ZQSTRING UDPInstance::getCallStmt(ZQRC& rc) {
    if (rc = genCallStmt(); rc != 0) return " ";
    return callText.getValue(rc);
}

ZQSTRING UDPInstance::getCallStmt(BusinessView*, TimeStamp&, long, ZQRC& rc) { return getCallStmt(rc); }

ZQSTRING UDPInstance::getShowCommand(ZQRC& rc) {
    if (valid == 0) {
        rc = qmd::failure(qmd::kNotStored, udpinstance::kModule, " UDPInstance::getShowCommand", {kBlankClass, name});
        return ZQSTRING();
    }
    const ZQSTRING command = "CALL " + programName + " (";
    const ZQSTRING parms = parameterString(rc, true);
    if (rc != 0) return command;
    return command + parms + ")";
}
