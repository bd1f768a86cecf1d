// The program definition: construction, its texts and its relations.
#include "ProgFunc.h"

#include "AgentSite.h"
#include "AggreFunc.h"
#include "InformationResource.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "progfuncmodule.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<ProgFunc>(DIRBase::ProgFuncType);

using progfunc::kClass;
using progfunc::kModule;
// The 3104 tokens of the group and type operations: the class with a blank before it.
constexpr const char* kBlankClass = " ProgFunc";

// A text setter: at most limit characters, else 3110 and field unchanged.
ZQRC setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit, const char* column,
                const char* method) {
    if (value.length() > limit || !qmd::isStorableText(value))
        return qmd::failure(qmd::kTooLong, kModule, method, {column, kClass});
    field = value;
    return ZQRC();
}

// 3106: no partner, or one not stored (word: the operation's).
ZQRC noPartner(const char* method, const char* word) {
    return qmd::failure(qmd::kNullObject, kModule, method, {kClass, word});
}

}  // namespace

ProgFunc::ProgFunc() : UDPBaseFunc(ProgFuncType, "PRGDesc") {
    (void)registered;
    ++instCounter[type];
}

ProgFunc::~ProgFunc() { --instCounter[type]; }

ZQRC ProgFunc::setFuncName(const ZQSTRING& ifuncname) {
    return setLimited(funcName, ifuncname, 80, "funcName", "ProgFunc::setFuncName");
}

ZQRC ProgFunc::setContact(const ZQSTRING& iContact) {
    return setLimited(contact, iContact, 64, "contact", "ProgFunc::setContact");
}

ZQRC ProgFunc::setVBForm(const ZQSTRING& iVBForm) {
    return setLimited(VBForm, iVBForm, 50, "VBForm", "ProgFunc::setVBForm");
}

ZQRC ProgFunc::setProgramName(const ZQSTRING& iprogramname) {
    return setLimited(programName, iprogramname, 240, "programName", "ProgFunc::setProgramName");
}

ZQRC ProgFunc::notStored(const char* method, const char* classToken) const {
    return qmd::failure(qmd::kNotStored, kModule, method, {classToken, name});
}

ZQRC ProgFunc::setUDPGrouping(UDPGrouping* iUDPGroup) {
    constexpr const char* kMethod = "ProgFunc::setUDPGrouping";
    if (valid == 0) return notStored(kMethod, kBlankClass);
    if (!iUDPGroup || !iUDPGroup->isValid()) return noPartner(kMethod, "setUDPGrouping");
    return groupRel.addDB(iUDPGroup, 0);
}

UDPGrouping* ProgFunc::getUDPGrouping(ZQRC& rc) {
    if (valid == 0) {
        rc = notStored("ProgFunc::getUDPGrouping", kBlankClass);
        return nullptr;
    }
    return groupRel.getFirst(rc);
}

ZQRC ProgFunc::setProgTypeObj(ProgType* iprogType) {
    constexpr const char* kMethod = "ProgFunc::setProgTypeObj";
    if (valid == 0) return notStored(kMethod, kBlankClass);
    if (!iprogType || !iprogType->isValid()) return noPartner(kMethod, "setProgType");
    return typeRel.addDB(iprogType, 0);
}

ProgType* ProgFunc::getProgTypeObj(ZQRC& rc) {
    if (valid == 0) {
        rc = notStored("ProgFunc::getProgTypeObj", kBlankClass);
        return nullptr;
    }
    return typeRel.getFirst(rc);
}

ProgramType ProgFunc::getProgType(ZQRC& rc) {
    constexpr const char* kMethod = "ProgFunc::getProgType";
    if (valid == 0) {
        rc = notStored(kMethod, kBlankClass);
        return PROG_NOTSET;
    }
    ProgType* progType = typeRel.getFirst(rc);
    if (!progType || rc != 0) {
        rc = qmd::failure(qmd::kNoProgramType, kModule, kMethod);
        return PROG_NOTSET;
    }
    return static_cast<ProgramType>(progType->getProgNum());
}

ZQSTRING ProgFunc::getDelimiter(ZQRC& rc) {
    constexpr const char* kMethod = "ProgFunc::getDelimiter";
    if (valid == 0) {
        rc = notStored(kMethod, kBlankClass);
        return ZQSTRING();
    }
    // No type at all is 3104 here, where getProgType gives 3784: callers
    // tell the two cases apart by it.
    const int types = typeRel.entries(rc);
    if (rc != 0) return ZQSTRING();
    if (types == 0) {
        rc = notStored(kMethod, kBlankClass);
        return ZQSTRING();
    }
    ProgType* progType = typeRel.getFirst(rc);
    if (!progType || rc != 0) {
        rc = qmd::failure(qmd::kNoProgramType, kModule, kMethod);
        return ZQSTRING();
    }
    return progType->getDelimiter();
}

ZQRC ProgFunc::insertAgentSite(AgentSite* iAgentS) {
    constexpr const char* kMethod = "ProgFunc::insertAgentSite";
    if (valid == 0) return notStored(kMethod, kClass);
    if (!iAgentS || !iAgentS->isValid()) return noPartner(kMethod, "insertAgentSite");
    return agentSiteRel.addDB(iAgentS, 0);
}

ZQRC ProgFunc::removeAgentSite(AgentSite* iAgentS) {
    constexpr const char* kMethod = "ProgFunc::removeAgentSite";
    if (valid == 0) return notStored(kMethod, kClass);
    if (!iAgentS || !iAgentS->isValid()) return noPartner(kMethod, "removeAgentSite");
    return agentSiteRel.destroyDB(iAgentS);
}

ZQRC ProgFunc::insertStoreProcIR(InformationResource* iIR) {
    constexpr const char* kMethod = "ProgFunc::insertStoreProcIR";
    if (valid == 0) return notStored(kMethod, kClass);
    if (!iIR) return noPartner(kMethod, "insertStoreProcIR");
    return sourceRel.addDB(iIR, 0);
}

ZQRC ProgFunc::removeStoreProcIR(InformationResource* iIR) {
    constexpr const char* kMethod = "ProgFunc::removeStoreProcIR";
    if (valid == 0) return notStored(kMethod, kClass);
    if (!iIR) return noPartner(kMethod, "removeStoreProcIR");
    return sourceRel.destroyDB(iIR);
}

ZQRC ProgFunc::setProgParmList(ZQLIST<ProgParm*>* newList) {
    if (valid == 0) return notStored("ProgFunc::setProgParmList", kBlankClass);
    return replaceParms(newList);
}
