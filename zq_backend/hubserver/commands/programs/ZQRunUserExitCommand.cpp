#include "ZQRunUserExitCommand.h"

#include <cstdio>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DIRBase.h"
#include "ProgParm.h"
#include "TimeStamp.h"
#include "ZQBusinessEdition.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The program type that has no default parent step id.
constexpr int kNoDefaultParent = 6;
const ZQSTRING kNoParent(u"0000000000");

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The statement's lock for the calls that have no sync_ entry.
DIRBase::SyncName locked(const char* method) { return {method, DIRBase::SyncName::AcquireOnly}; }

}  // namespace

ZQRunUserExitCommand::ZQRunUserExitCommand(int executionType, int isEssential, const ZQSTRING& parentStepId,
                                           std::int32_t parentEditionNumber)
    : ZQabsCommand(executionType, isEssential), parentStepId(parentStepId), parentEditionNumber(parentEditionNumber) {}

ZQRunUserExitCommand::~ZQRunUserExitCommand() { wipe(argumentString); }

int ZQRunUserExitCommand::GetCommandType() const { return AGENT_RUN_UDP; }

ZQSTRING ZQRunUserExitCommand::ConvertNumToLengthInZQSTRING(long long number) {
    if (number < 0 || number > static_cast<long long>(kMaxItemCharacters)) return ZQSTRING();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05lld", number);
    return ZQSTRING(digits);
}

std::size_t ZQRunUserExitCommand::CharacterCount(const ZQSTRING& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count)
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) ++i;
    return count;
}

ZQRunUserExitCommand::SPJoin ZQRunUserExitCommand::JoinSPArguments(const ZQSTRING& call, const ZQSTRING& program,
                                                                   const std::vector<ZQSTRING>& values) {
    SPJoin join;
    const auto append = [&join](ZQSTRING& to, const ZQSTRING& item, const ZQSTRING& name) {
        const std::size_t characters = CharacterCount(item);
        const ZQSTRING length = ConvertNumToLengthInZQSTRING(static_cast<long long>(characters));
        if (length.empty()) {
            join.refusedItem = name;
            join.refusedCharacters = characters;
            return false;
        }
        to += length;
        to += item;
        return true;
    };
    ZQSTRING text;
    bool ok = append(text, call, u"call statement") && append(text, program, u"program name");
    const ZQSTRING count = ConvertNumToLengthInZQSTRING(static_cast<long long>(values.size()));
    if (ok && count.empty()) {
        join.refusedItem = u"parameter count";
        join.refusedCharacters = values.size();
        ok = false;
    }
    if (ok) text += count;
    for (std::size_t i = 0; ok && i < values.size(); ++i)
        ok = append(text, values[i], "parameter " + ZQSTRING::number(static_cast<long>(i + 1)));
    if (ok) {
        join.text = std::move(text);
    } else {
        wipe(text);
    }
    return join;
}

DIRId ZQRunUserExitCommand::ParentIdForRun(bool typeSixUnset) {
    if (!parentStepId.empty()) return DIRId(parentStepId);
    parentEditionNumber = 0;
    if (typeSixUnset && programType == kNoDefaultParent) return DIRId();
    return DIRId(kNoParent);
}

ZQRC ZQRunUserExitCommand::takeProgram(BusinessView* step, ZQBusinessEdition* edition, const char* method,
                                       UDPInstance*& instance) {
    instance = nullptr;
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    AggreFunc* program = step ? step->sync_getAggreFunc(rc) : nullptr;
    if (rc != 0 || !program) {
        report(logQMDError, rc, method, srvcode::kProgramNotRead);
        return rc;
    }
    rc = readProgram(*program, method, srvcode::kProgramNotRead);
    if (rc == 0) instance = program;
    return rc;
}

ZQRC ZQRunUserExitCommand::readProgram(UDPInstance& program, const char* method, int notRead) {
    ZQRC rc;
    programName = DIRBase::sync(locked(method), rc, [&] { return program.getProgramName(); });
    functionName = DIRBase::sync(locked(method), rc, [&] { return program.getFuncName(); });
    if (rc != 0) {
        report(logQMDError, rc, method, notRead);
        return rc;
    }
    const ProgramType type = program.sync_getProgType(rc);
    if (rc != 0) {
        report(logQMDError, rc, method, srvcode::kProgramTypeNotRead, ZQSTRING::number(static_cast<long>(type)));
        return rc;
    }
    programType = static_cast<std::int32_t>(type);
    return rc;
}

ZQRC ZQRunUserExitCommand::substituteArguments(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance,
                                               const char* method) {
    ZQRC rc;
    if (!step || !edition || !instance) {
        report(logKernelError, rc, method, srvcode::kProgramArgumentsNotMade);
        return rc;
    }
    const DIRId parent = ParentIdForRun(true);
    TimeStamp at = edition->getScheduleTS();
    argumentString = instance->sync_getTokenizedParms(step, at, static_cast<long>(edition->getEditionNumber()), parent,
                                                      parentEditionNumber, rc);
    if (rc != 0) {
        wipe(argumentString);  // whatever was substituted before the failure
        report(logQMDError, rc, method, srvcode::kProgramArgumentsNotMade);
    }
    return rc;
}

ZQSTRING ZQRunUserExitCommand::BuildSPArgumentString(BusinessView* step, ZQBusinessEdition* edition,
                                                     UDPInstance* instance, ZQRC& rc) {
    static constexpr const char* kMethod = "ZQRunUserExitCommand::BuildSPArgumentString";
    KernelTrace trace(kMethod);
    rc = ZQRC();
    if (!step || !edition || !instance) {
        report(logKernelError, rc, kMethod, srvcode::kProcedureArgumentsNotMade, u"call statement");
        return ZQSTRING();
    }
    // Without its call statement the string cannot be read by the agent:
    // nothing after a failure here is sent.
    const ZQSTRING call = DIRBase::sync(locked(kMethod), rc, [&] { return instance->getCallStmt(rc); });
    if (rc != 0) {
        report(logQMDError, rc, kMethod, srvcode::kProcedureArgumentsNotMade, u"call statement");
        return ZQSTRING();
    }
    const DIRId parent = ParentIdForRun(false);
    TimeStamp at = edition->getScheduleTS();
    const long editionNumber = static_cast<long>(edition->getEditionNumber());
    std::vector<ZQSTRING> values;
    ProgParm parm;
    ZQRC listed = parm.sync_listFirstByRef(instance);
    for (; listed == 0; listed = parm.sync_listNext()) {
        ZQRC substituted;
        values.push_back(parm.sync_getTokenizedParmData(instance, step, at, editionNumber, parent,
                                                        parentEditionNumber, substituted));
        // A value that could not be substituted ends the list: the agent
        // must not run the procedure with it.
        if (substituted != 0) {
            listed = substituted;
            break;
        }
    }
    SPJoin join;
    if (DIRBase::isNotFound(listed)) join = JoinSPArguments(call, programName, values);
    for (ZQSTRING& value : values) wipe(value);
    if (!DIRBase::isNotFound(listed)) {
        rc = listed;
        report(logQMDError, rc, kMethod, srvcode::kProcedureParametersNotMade);
        return ZQSTRING();
    }
    if (!join.ok()) {
        report(logKernelError, rc, kMethod, srvcode::kProcedureArgumentsNotMade, join.refusedItem,
               ZQSTRING::number(static_cast<long>(join.refusedCharacters)));
        return ZQSTRING();
    }
    return join.text;
}

ZQRC ZQRunUserExitCommand::formatProgram(ZQDBAgent& agent, ZQMessageQ& queue, int code) {
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.UDPName = programName;
    agentMessage.UDPFunction = functionName;
    agentMessage.UDPType = programType;
    agentMessage.UDPArgs = argumentString;
    agentMessage.SetSubCommand(code);
    return rc;
}

ZQRC ZQRunUserExitCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQRunUserExitCommand::FormatMessage");
    return formatProgram(agent, queue, AGENT_RUN_UDP);
}
