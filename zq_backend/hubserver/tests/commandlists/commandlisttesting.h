// Test support of the command lists' tests: commands that answer as the
// test scripts them, without an agent, and a list of the test that holds
// them and counts its LogStatistics calls.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZQFetchAndInsertCommand.h"
#include "ZQabsBVCommandList.h"
#include "ZQabsIRCommand.h"
#include "ZQabsIRCommandList.h"

namespace commandlisttest {

// What a command of the test answers, and whether its Build fails.
struct Answer {
    int code = 0;
    int warning = 0;
    bool buildFails = false;
};

// The order in which the commands of one list ran and were built (their positions).
struct Journal {
    std::vector<int> ran;
    std::vector<int> built;
};

// A command whose run is the scripted answer: the base decides by its mode
// whether it runs, this one only answers. Its answers carry the method name
// "Scripted", so a fresh code of the list can be told from a command's.
template <class Base>
class Answering : public Base {
public:
    template <class... Args>
    Answering(Journal& journal, int position, Answer answer, int code, Args... args)
        : Base(args...), journal_(journal), position_(position), answer_(answer), code_(code) {}
    int GetCommandType() const override { return code_; }
    ZQRC ExecuteOnce(ZQDBAgent&, ZQMessageQ&) override {
        journal_.ran.push_back(position_);
        ZQRC rc(answer_.code, 0, ZQRC::WhsSrv);
        rc.SetWarning(answer_.warning);
        rc.SetMethodName(u"Scripted");
        return rc;
    }
    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override {
        journal_.built.push_back(position_);
        ZQRC rc = ZQabsCommand::Build(step, edition);
        return answer_.buildFails ? ZQRC(9999, 0, ZQRC::WhsSrv) : rc;
    }

private:
    Journal& journal_;
    int position_;
    Answer answer_;
    int code_;
};

// The resource form of such a command.
class AnsweringIR : public Answering<ZQabsIRCommand> {
public:
    using Answering::Answering;
    using Answering::Build;
    ZQRC Build(InformationResource* resource) override;
    Journal* journal = nullptr;
    int position = 0;
    bool fails = false;
};

// One command of a list of the test.
struct Spec {
    int code;          // agent command code
    int mode;          // execution type
    int essential;     // failure flag
    Answer answer = {};
    int commitRowCount = 0;  // for code 15
};

// A step list of the test holding the scripted commands.
class TestBVList : public ZQabsBVCommandList {
public:
    TestBVList(Journal& journal, const std::vector<Spec>& specs);
    int GetCommandListType() const override { return 99; }
    ZQSTRING GetShortName() const override { return u"TestCmdLst"; }
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;

    int statistics = 0;
    ZQRC statisticsResult;
};

// A list's commands as scripted commands of the test: their codes, modes,
// essential flags and commit row counts, each answering as answers gives
// for its position (success otherwise). A TestBVList of them runs as the
// list would against an agent that answers so.
std::vector<Spec> specsOf(const ZQabsCommandList& list, const std::map<std::size_t, Answer>& answers = {});

// A resource list of the test holding resource commands (code 2) that fail to build where asked.
class TestIRList : public ZQabsIRCommandList {
public:
    TestIRList(Journal& journal, const std::vector<bool>& buildFails);
    int GetCommandListType() const override { return 98; }
    ZQSTRING GetShortName() const override { return u"TestIRCmdLst"; }
};

// A list as its rows: "<code> (<mode>,<essential>)", the commands that
// share their code with another class marked after it (" ff" the flat-file
// connect, " jr" the replication control connect, " ftp" the describe of an
// FTP copy, " pre" and " post" the access commands, " bv" the step's
// alteration), a deletion with
// " #<edition to delete>", a fetch-and-insert with " [<row limit>,<commit row
// count>]", the data command with " data"; its kind and short name first,
// as "<kind> <short name>".
std::vector<std::string> describe(const ZQabsCommandList& list);

// The same, with the connects that describe cannot tell from others named:
// " sp" for the stored procedure's database, " file" for a flat file.
std::vector<std::string> describeConnects(const ZQabsCommandList& list);

}  // namespace commandlisttest
