// The substitution of parameter tokens for a run: the instance's parameter
// string, one text or one parameter's value, with the program tokens
// replaced first (by the token table, the parent step loaded once per
// call) and the step's own date and edition tokens last. The texts carry
// passwords in clear, as the agent needs them: none is ever traced or put
// into a failure record.
#include <memory>

#include "AgentSite.h"
#include "BusinessView.h"
#include "ProgParm.h"
#include "UDPInstance.h"
#include "parmtokens.h"
#include "progparmcolumns.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

namespace {

constexpr const char* kBlankClass = " UDPInstance";

// An id that names no parent step.
bool namesNoStep(const DIRId& id) {
    const std::string_view text = id.getValue();
    return text == "0000000000" || text == "XXXXXXXXXX";
}

}  // namespace

class UDPInstance::RunScope {
public:
    explicit RunScope(UDPInstance& instance) : instance_(instance), outer_(instance.run) {
        if (!outer_) instance_.run = &reads_;
    }
    ~RunScope() { instance_.run = outer_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    UDPInstance& instance_;
    RunReads* outer_;
    RunReads reads_;
};

long UDPInstance::getTokLen(const ZQSTRING& pchInString, ZQSTRING& tokenStr, ZQRC& rc) {
    const ZQSTRING delimiter = delimiterOfRun(rc);
    if (rc != 0) return 0;
    const std::size_t length = parmtokens::tokenLength(pchInString, delimiter);
    tokenStr += pchInString.subString(0, length);
    return static_cast<long>(length);
}

int UDPInstance::validateToken(const ZQSTRING& tok) { return parmtokens::isNotificationKeyword(tok) ? 1 : 0; }

ZQSTRING UDPInstance::getNameSingleDQ(const ZQSTRING& nameTODO) { return parmtokens::escapeDoubleQuotes(nameTODO); }

ZQSTRING UDPInstance::getTokVal(long bvEdtn, const ZQSTRING& tok, const TimeStamp& tokenTS, BusinessView* pbv,
                                long parentbvEdtn, ZQRC& rc) {
    // The arguments that travel to a getter of more than the common ones.
    struct Run {
        UDPInstance& self;
        const ZQSTRING& tok;
        const TimeStamp& tokenTS;
        long bvEdtn;
        BusinessView* pbv;
        long parentbvEdtn;
        ZQRC& rc;
    };
    // A row names a token in both forms and its getter: a common one
    // (tok, pbv, rc) or one of its own.
    struct Row {
        std::u16string_view name;
        std::u16string_view parentName;
        Getter getter = nullptr;
        ZQSTRING (*own)(Run&) = nullptr;
    };
    // The token table in its order: the first name that matches decides.
    static const Row kTokens[] = {
        {.name = u"NP", .parentName = u"PARENT.NP", .getter = &UDPInstance::getNP},
        {.name = u"TARGETS", .parentName = u"PARENT.TARGETS", .getter = &UDPInstance::getTARGETS},
        {.name = u"TDB", .parentName = u"PARENT.TDB", .getter = &UDPInstance::getTDB},
        {.name = u"TUID", .parentName = u"PARENT.TUID", .getter = &UDPInstance::getTUID},
        {.name = u"TPWD", .parentName = u"PARENT.TPWD", .getter = &UDPInstance::getTPWD},
        {.name = u"TTBN", .parentName = u"PARENT.TTBN", .getter = &UDPInstance::getTTBN},
        {.name = u"NSIR", .parentName = u"PARENT.NSIR", .getter = &UDPInstance::getNSIR},
        {.name = u"SOURCES", .parentName = u"PARENT.SOURCES", .getter = &UDPInstance::getSOURCES},
        {.name = u"SDB", .parentName = u"PARENT.SDB", .getter = &UDPInstance::getSDB},
        {.name = u"SUID", .parentName = u"PARENT.SUID", .getter = &UDPInstance::getSUID},
        {.name = u"SPWD", .parentName = u"PARENT.SPWD", .getter = &UDPInstance::getSPWD},
        {.name = u"NSTB", .parentName = u"PARENT.NSTB", .getter = &UDPInstance::getNSTB},
        {.name = u"STBNS", .parentName = u"PARENT.STBNS", .getter = &UDPInstance::getSTBNS},
        // The running step's edition, in both forms.
        {.name = u"BE", .parentName = u"PARENT.BE", .own = [](Run& r) { return ZQSTRING::number(r.bvEdtn); }},
        {.name = u"NSBE", .parentName = u"PARENT.NSBE", .getter = &UDPInstance::getNSBE},
        {.name = u"SBES", .parentName = u"PARENT.SBES", .getter = &UDPInstance::getSBES},
        {.name = u"STMT",
         .parentName = u"PARENT.STMT",
         .own = [](Run& r) { return r.self.getSTMT(r.tok, r.tokenTS, r.bvEdtn, r.pbv, r.parentbvEdtn, r.rc); }},
        {.name = u"SCONNECT", .parentName = u"PARENT.SCONNECT", .getter = &UDPInstance::getSCONNECT},
        {.name = u"TCONNECT", .parentName = u"PARENT.TCONNECT", .getter = &UDPInstance::getTCONNECT},
        {.name = u"ROWCNT", .parentName = u"PARENT.ROWCNT", .getter = &UDPInstance::getROWCNT},
        {.name = u"ROWCNTLAST", .parentName = u"PARENT.ROWCNTLAST", .getter = &UDPInstance::getROWCNTLAST},
        {.name = u"SCHEDULETS", .parentName = u"PARENT.SCHEDULETS", .getter = &UDPInstance::getSCHEDULETS},
        {.name = u"COMPLETEDTS", .parentName = u"PARENT.COMPLETEDTS", .getter = &UDPInstance::getCOMPLETEDTS},
        {.name = u"AGENTSITE", .parentName = u"PARENT.AGENTSITE", .getter = &UDPInstance::getAGENTSITE},
        {.name = u"NUMRETRIES", .parentName = u"PARENT.NUMRETRIES", .getter = &UDPInstance::getNUMRETRIES},
        {.name = u"BVNAME", .parentName = u"PARENT.BVNAME", .getter = &UDPInstance::getBVNAME},
        {.name = u"STEPNAME", .parentName = u"PARENT.STEPNAME", .getter = &UDPInstance::getBVNAME},
        {.name = u"TARGETTABLESPACE",
         .parentName = u"PARENT.TARGETTABLESPACE",
         .getter = &UDPInstance::getTargetTableSpace},
        {.name = u"TARGETTABLEINDEX",
         .parentName = u"PARENT.TARGETTABLEINDEX",
         .getter = &UDPInstance::getTargetTableIndexSpace},
        {.name = u"UDPMPUTS",
         .parentName = u"PARENT.UDPMPUTS",
         .getter = &UDPInstance::getProgramManagedOutputResources},
        {.name = u"PROCESSNAME", .parentName = u"PARENT.PROCESSNAME", .getter = &UDPInstance::getPROCESSNAME},
        {.name = u"RC",
         .parentName = u"PARENT.RC",
         .own = [](Run& r) { return r.self.getRC(r.tok, r.pbv, r.bvEdtn, r.parentbvEdtn, r.rc); }},
        {.name = u"RCMESSAGE",
         .parentName = u"PARENT.RCMESSAGE",
         .own = [](Run& r) { return r.self.getRCMESSAGE(r.tok, r.pbv, r.bvEdtn, r.parentbvEdtn, r.rc); }},
        {.name = u"HIDDENDRS", .parentName = u"PARENT.HIDDENDRS", .getter = &UDPInstance::getHIDDENDRS},
        {.name = u"SAPCONNECT", .parentName = u"PARENT.SAPCONNECT", .getter = &UDPInstance::getSAPCONNECT},
        {.name = u"WEBCONNECT", .parentName = u"PARENT.WEBCONNECT", .getter = &UDPInstance::getWEBCONNECT},
    };
    const std::u16string_view text = tok;
    for (const Row& row : kTokens) {
        if (text != row.name && text != row.parentName) continue;
        if (row.getter) return (this->*row.getter)(tok, pbv, rc);
        Run run{*this, tok, tokenTS, bvEdtn, pbv, parentbvEdtn, rc};
        return row.own(run);
    }
    return "&" + tok;  // no token: as it was written
}

long UDPInstance::substitute_tok(const ZQSTRING& str, long bvEdtn, ZQSTRING& tok_val, long offset,
                                 const TimeStamp& tokenTS, BusinessView* pbv, long parentbvEdtn, ZQRC& rc) {
    ZQSTRING token;
    const long length = getTokLen(str.subString(static_cast<std::size_t>(offset) + 1), token, rc);
    if (rc != 0) return 0;
    tok_val = length == 0 ? ZQSTRING("&") : getTokVal(bvEdtn, token, tokenTS, pbv, parentbvEdtn, rc);
    return length;
}

ZQSTRING UDPInstance::replaceUDPTokens(long bvEdtn, const ZQSTRING& inStr, const TimeStamp& tokenTS,
                                       DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    rc = ZQRC();
    const RunScope reads(*this);
    // The parent step lives for this one call, released on every path.
    std::unique_ptr<BusinessView> parent;
    if (!namesNoStep(parentBVId)) {
        parent = std::make_unique<BusinessView>();
        if (rc = parent->retrieveId(parentBVId); rc != 0) return ZQSTRING();
    }
    std::size_t at = inStr.find(u'&');
    if (at == std::u16string::npos) return inStr;
    ZQSTRING result = inStr.subString(0, at);
    // One reading of the delimiter serves every token; its failure ends the
    // substitution at the first token, as each token's reading would.
    (void)getDelimiter(rc);
    if (rc != 0) {
        rc.AddComment("UDPInstance::replaceUDPTokens");
        return result;
    }
    std::size_t previousEnd = at;  // the plain text before the first "&" is in result
    for (; at != std::u16string::npos; at = inStr.find(u'&', at + 1)) {
        ZQSTRING value;
        const long length =
            substitute_tok(inStr, bvEdtn, value, static_cast<long>(at), tokenTS, parent.get(), parentbvEdtn, rc);
        if (rc != 0) {
            rc.AddComment("UDPInstance::replaceUDPTokens");
            return result;
        }
        if (previousEnd < at) result += inStr.subString(previousEnd, at - previousEnd);
        result += value;
        previousEnd = at + 1 + static_cast<std::size_t>(length);
    }
    if (previousEnd < inStr.size()) result += inStr.subString(previousEnd);
    return result;
}

ZQSTRING UDPInstance::tokenizeForRun(const ZQSTRING& text, BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn,
                                     DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    const ZQSTRING programTokens = replaceUDPTokens(bvEdtn, text, tokenTS, parentBVId, parentbvEdtn, rc);
    if (rc != 0) return programTokens;
    return assocBV->tokenize(tokenTS, static_cast<std::int32_t>(bvEdtn), programTokens, rc, 0, 1);
}

ZQSTRING UDPInstance::getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn, DIRId parentBVId,
                                        long parentbvEdtn, ZQRC& rc) {
    constexpr const char* kMethod = " UDPInstance::getTokenizedParms";
    const RunScope reads(*this);
    if (valid == 0 || !assocBV || !assocBV->isStored()) {
        rc = qmd::failure(qmd::kNotStored, udpinstance::kModule, kMethod, {kBlankClass, name});
        return ZQSTRING();
    }
    BusinessView* own = getBusinessView(rc);
    if (rc != 0) return ZQSTRING();
    // The parameter string needs the step: its site picks the form.
    if (!own) {
        rc = qmd::failure(qmd::kNotStored, udpinstance::kModule, kMethod, {kBlankClass, name});
        return ZQSTRING();
    }
    AgentSite* site = siteOf(*own, rc);
    if (rc != 0) return ZQSTRING();
    const ZQSTRING parms = site && site->getSiteOS() == OS_TRULIND ? getProgParmsHUVEK(rc) : getProgParms(rc);
    if (rc != 0) return ZQSTRING();
    return tokenizeForRun(parms, assocBV, tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc);
}

ZQSTRING UDPInstance::getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn, ZQRC& rc) {
    return getTokenizedParms(assocBV, tokenTS, bvEdtn, DIRId(), 0, rc);
}

ZQSTRING UDPInstance::sync_getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn,
                                             DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    return sync("UDPInstance::sync_getTokenizedParms", rc,
                [&] { return getTokenizedParms(assocBV, tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc); });
}

ZQSTRING UDPInstance::getTokenizedParm(ZQSTRING& tokenData, BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn,
                                       DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    const RunScope reads(*this);
    if (valid == 0 || !assocBV || !assocBV->isStored()) {
        rc = qmd::failure(qmd::kNotStored, udpinstance::kModule, " UDPInstance::getTokenizedParm",
                          {kBlankClass, name});
        return ZQSTRING();
    }
    return tokenizeForRun(tokenData, assocBV, tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc);
}

ZQSTRING ProgParm::getTokenizedParmData(UDPInstance* objectAssc, BusinessView* assocBV, TimeStamp& tokenTS,
                                        long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    if (!objectAssc) {
        rc = qmd::failure(qmd::kNullObject, kParmModule, "ProgParm::getTokenizedParmData",
                          {kParmClass, "getTokenizedParmData"});
        return ZQSTRING();
    }
    ZQSTRING value = getParmData();
    return objectAssc->getTokenizedParm(value, assocBV, tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc);
}

ZQSTRING ProgParm::sync_getTokenizedParmData(UDPInstance* objectAssc, BusinessView* assocBV, TimeStamp& tokenTS,
                                             long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc) {
    return sync({"ProgParm::sync_getTokenizedParmData", "- Release"}, rc, [&] {
        return getTokenizedParmData(objectAssc, assocBV, tokenTS, bvEdtn, parentBVId, parentbvEdtn, rc);
    });
}
