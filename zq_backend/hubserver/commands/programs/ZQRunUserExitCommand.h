// ZQRunUserExitCommand (code 26, "runUDP"): the common base of the commands
// that have the agent run a step's program. It holds what the agent needs
// to start the program, all of it prepared by the server: the program's
// name, its definition's function name, its program type (3 until a build
// reads another) and the finished argument string, every parameter token
// already replaced. FormatMessage puts the four into UDPName, UDPFunction,
// UDPType and UDPArgs. The server learns the outcome from the reply's
// return code only.
//
// The parent step id and edition of the constructor name the step whose run
// started this one; without a parent step id the run gets "0000000000" (no
// parent) and parent edition 0, a program of type 6 the unset id
// "XXXXXXXXXX" instead (ParentIdForRun).
//
// The stored-procedure argument string (BuildSPArgumentString) is
// self-delimiting: every item comes after its length in five decimal
// digits, counted in characters (a pair of surrogate units is one
// character):
//
//   L(call) call L(program) program L(n) L(value 1) value 1 ... L(value n) value n
//
// An item of more than 99999 characters has no five-digit length and is
// refused (7042): written modulo some other bound it would make the agent
// split the string wrongly and shift every later parameter.
//
// The argument string holds the values of password parameters in clear: it
// goes into the request only, is masked whole wherever a message is shown,
// never traced or reported, and wiped when the command goes.
//
// Every metadata call is made under the metadata lock: through the library's
// sync_ entries, and with the lock taken here for those that have none (the
// call statement, the program's name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DIRId.h"
#include "ZQabsCommand.h"

class UDPInstance;

class ZQRunUserExitCommand : public ZQabsCommand {
public:
    // The longest item of a stored-procedure argument string.
    static constexpr std::size_t kMaxItemCharacters = 99999;

    ~ZQRunUserExitCommand() override;

    int GetCommandType() const override;
    // The base's header, then the program's four fields and code 26.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    // The stored-procedure argument string of the instance for the run of
    // the step in the edition; empty with the failure in rc (reported):
    // 7042 for a call statement that cannot be read or an item too long,
    // 7046 for parameters that cannot be listed or substituted.
    ZQSTRING BuildSPArgumentString(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance, ZQRC& rc);

    // The number in five decimal digits (42 is "00042"); empty for a number
    // outside 0 to 99999, which has no such form.
    static ZQSTRING ConvertNumToLengthInZQSTRING(long long number);
    // The characters of the text: UTF-16 units, a surrogate pair counted once.
    static std::size_t CharacterCount(const ZQSTRING& text);
    // The joined argument string of the parts; on a refusal the text is
    // empty and refusedItem names the item ("call statement", "program name",
    // "parameter count", "parameter N"), refusedCharacters its length.
    struct SPJoin {
        ZQSTRING text;
        ZQSTRING refusedItem;
        std::size_t refusedCharacters = 0;
        bool ok() const { return refusedItem.empty(); }
    };
    static SPJoin JoinSPArguments(const ZQSTRING& call, const ZQSTRING& program, const std::vector<ZQSTRING>& values);

    // The parent step id for a run, by the rules above: the constructor's id
    // when it has one (the parent edition kept), else "0000000000", or for a
    // program of type 6 when typeSixUnset the unset id, and parent edition 0.
    DIRId ParentIdForRun(bool typeSixUnset);

    const ZQSTRING& GetProgramName() const { return programName; }
    const ZQSTRING& GetFunctionName() const { return functionName; }
    std::int32_t GetProgramType() const { return programType; }
    const ZQSTRING& GetArgumentString() const { return argumentString; }
    const ZQSTRING& GetParentStepId() const { return parentStepId; }
    std::int32_t GetParentEditionNumber() const { return parentEditionNumber; }

protected:
    ZQRunUserExitCommand(int executionType, int isEssential, const ZQSTRING& parentStepId,
                         std::int32_t parentEditionNumber);

    // The first steps of a build, reported under method: the base's, the
    // step's program instance (7025, also for a step without one), its
    // program name, function name and type (7040). The instance stays the
    // step's.
    ZQRC takeProgram(BusinessView* step, ZQBusinessEdition* edition, const char* method, UDPInstance*& instance);
    // The program's name, function name and type from the instance, reported
    // under method: notRead when the names cannot be read, 7040 the type.
    ZQRC readProgram(UDPInstance& program, const char* method, int notRead);
    // The argument string of a program that is not a stored procedure: the
    // instance's parameter text with every token replaced for the run, the
    // parent step by ParentIdForRun(true); 7041 under method on a failure.
    ZQRC substituteArguments(BusinessView* step, ZQBusinessEdition* edition, UDPInstance* instance, const char* method);
    // The base's header, then the program's fields and the code.
    ZQRC formatProgram(ZQDBAgent& agent, ZQMessageQ& queue, int code);

    ZQSTRING programName;
    ZQSTRING functionName;
    std::int32_t programType = 3;
    ZQSTRING argumentString;
    ZQSTRING parentStepId;
    std::int32_t parentEditionNumber = 0;
};
