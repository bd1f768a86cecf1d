// The apply program's command line and password text for a replication
// step's run-subscription command, by the operating system of the step's
// agent site and the level of its control server. The agent splits the
// command line into arguments; it never hands it to a shell. The password
// text holds passwords in clear for the apply program's password file: it
// is returned to the caller only, never traced.
#include <initializer_list>

#include "AgentSite.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "bvreplication.h"
#include "tracelevels.h"

namespace {

enum class Form { None, First, Second, Midrange, Mainframe };

Form formOf(ostype os) {
    switch (static_cast<int>(os)) {
    case 1:
    case 3: return Form::First;
    case 2:
    case 5:
    case 7:
    case 8: return Form::Second;
    case 4: return Form::Midrange;
    case 6: return Form::Mainframe;
    default: return Form::None;
    }
}

// A name that the command line may carry unquoted: letters, digits and
// "_", "#", "@", "$", ".". Anything else (a blank, a quote) could split or
// change the arguments.
bool plainName(const ZQSTRING& value) {
    for (char16_t c : value) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'#' || c == u'@' || c == u'$' || c == u'.';
        if (!ok) return false;
    }
    return true;
}

bool allPlain(std::initializer_list<const ZQSTRING*> values) {
    for (const ZQSTRING* v : values)
        if (!plainName(*v)) return false;
    return true;
}

// The mainframe program by the leading number of the database version
// ("4.3.1" gives "JVBAPV64"); empty for none of 3 to 7.
ZQSTRING mainframeProgram(const ZQSTRING& version) {
    std::size_t i = 0;
    long major = 0;
    while (i < version.length() && version[i] >= u'0' && version[i] <= u'9' && major < 100)
        major = major * 10 + (version[i++] - u'0');
    if (i == 0 || i >= version.length() || version[i] != u'.' || major < 3 || major > 7) return ZQSTRING();
    return "JVBAPV6" + ZQSTRING::number(major);
}

}  // namespace

ZQSTRING BusinessView::getRunJRSubscriptionCommand() {
    ZQRC rc;
    AgentSite* site = getAgentSite(rc);
    if (!site || rc != 0) return ZQSTRING();
    const Form form = formOf(site->getSiteOS());
    if (form == Form::None) return ZQSTRING();
    const bool level0201 = bvrepl::isLevel0201(getControlServerArchLevel());
    const int level = getEnableTrace() == 1 ? getTraceLevel() : traceLevel(COMP_AGENT);
    const bool trace = level >= 4;
    const ZQSTRING q = getJRApplyQual();
    const ZQSTRING c = getJRControlServerName();
    switch (form) {
    case Form::First:
    case Form::Second:
        if (!allPlain({&q, &c})) return ZQSTRING();
        if (level0201 && form == Form::First)
            return "JVBAPPLY  " + q + " " + c + " COPYONCE " + (trace ? " TRCFLOW " : "");
        if (level0201)
            return "jvbapply  " + q + " " + c + " copyonce " + (trace ? " trcflow " : "");
        return "jvbapply  apply_qual=" + q + " control_server=" + c + " copyonce=y trlreuse=y pwdfile=" + q +
               ".pwd  apply_path= " + (trace ? " trcflow " : "");
    case Form::Midrange: {
        const ZQSTRING u = getJRControlUserId();
        if (!allPlain({&q, &c, &u})) return ZQSTRING();
        return "STRJRRAPY  USER(" + u + ")  JOBD(*LIBL/QZSNJRR) " + (level0201 ? " JRRVSN(5) " : "") +
               " APYQUAL(" + q + ")  CTLSVR(" + c + ")  ALWINACT(*NO) " + (trace ? " TRACE(*ERROR) " : "");
    }
    case Form::Mainframe: {
        const ZQSTRING d = getJRTargetDBMSServerName();
        if (!level0201) {
            if (!allPlain({&q, &c, &d})) return ZQSTRING();
            return "jvbapply  apply_qual=" + q + " control_server=" + c + " kvt_subsystem=" + d +
                   " copyonce=y trlreuse=y apply_path= " + (trace ? " trcflow " : "");
        }
        ZQRC targetRc;
        InformationResource* targetIR = getTargetIR(targetRc);
        const ZQSTRING p = targetIR && targetRc == 0 ? mainframeProgram(targetIR->getDBVersion()) : ZQSTRING();
        if (!allPlain({&q, &c, &d, &p})) return ZQSTRING();
        return "PGM=" + p + ", PARM=' " + q + " " + d + " " + c + " NOSLEEP " + (trace ? " TRCFLOW " : "") + "'";
    }
    case Form::None: break;
    }
    return ZQSTRING();
}

ZQSTRING BusinessView::getRunJRSubscriptionPWFile() {
    const ZQSTRING none(" ");
    ZQRC rc;
    AgentSite* site = getAgentSite(rc);
    if (!site || rc != 0) return none;
    const int os = static_cast<int>(site->getSiteOS());
    if ((os != 1 && os != 2 && os != 3 && os != 5 && os != 8) || !bvrepl::isLevel0201(getControlServerArchLevel()))
        return none;
    // Without both warehouses there is no password file worth writing.
    InformationResource* sourceIR = getSourceIR(rc);
    if (!sourceIR || rc != 0) return none;
    const ZQSTRING sourceUser = sourceIR->getUserId();
    const ZQSTRING sourcePassword = sourceIR->getPassword();
    InformationResource* targetIR = getTargetIR(rc);
    if (!targetIR || rc != 0) return none;
    auto entry = [](const ZQSTRING& server, const ZQSTRING& user, const ZQSTRING& password) {
        return "SERVER=" + server + " USER=" + user + " PWD=" + password + ";";
    };
    return getJRApplyQual() + ".PWD;" + entry(getJRSourceServerName(), sourceUser, sourcePassword) +
           entry(getJRTargetServerName(), targetIR->getUserId(), targetIR->getPassword()) +
           entry(getJRControlServerName(), getJRControlUserId(), getJRControlPassword());
}
