#include "commandlisttesting.h"

#include "ZQAlterBusinessViewCommand.h"
#include "ZQConnectToFFSourceCommand.h"
#include "ZQConnectToJRControlCommand.h"
#include "ZQConnectToSPDatabaseCommand.h"
#include "ZQDeleteEditionCommand.h"
#include "ZQDescribeFTPColumnsCommand.h"
#include "ZQRunPostAccessCommandCommand.h"
#include "ZQRunPreAccessCommandCommand.h"

namespace commandlisttest {

ZQRC AnsweringIR::Build(InformationResource* resource) {
    journal->built.push_back(position);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    return fails ? ZQRC(9999, 0, ZQRC::WhsSrv) : rc;
}

TestBVList::TestBVList(Journal& journal, const std::vector<Spec>& specs) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const Spec& s = specs[i];
        const int position = static_cast<int>(i);
        if (s.code == 15)
            append(std::make_unique<Answering<ZQFetchAndInsertCommand>>(journal, position, s.answer, s.code, 0u,
                                                                        s.commitRowCount, s.mode, s.essential));
        else
            append(std::make_unique<Answering<ZQabsCommand>>(journal, position, s.answer, s.code, s.mode, s.essential));
    }
}

void TestBVList::LogStatistics(unsigned long, ZQRC& result) {
    ++statistics;
    statisticsResult = result;
}

TestIRList::TestIRList(Journal& journal, const std::vector<bool>& buildFails) {
    for (std::size_t i = 0; i < buildFails.size(); ++i) {
        auto command = std::make_unique<AnsweringIR>(journal, static_cast<int>(i), Answer{}, 2, 0, 1);
        command->journal = &journal;
        command->position = static_cast<int>(i);
        command->fails = buildFails[i];
        append(std::move(command));
    }
}

namespace {

// The mark of a command whose code another command class sends too.
std::string markOf(const ZQabsCommand& c) {
    if (dynamic_cast<const ZQConnectToFFSourceCommand*>(&c)) return " ff";
    if (dynamic_cast<const ZQConnectToJRControlCommand*>(&c)) return " jr";
    if (dynamic_cast<const ZQDescribeFTPColumnsCommand*>(&c)) return " ftp";
    if (dynamic_cast<const ZQRunPreAccessCommandCommand*>(&c)) return " pre";
    if (dynamic_cast<const ZQRunPostAccessCommandCommand*>(&c)) return " post";
    if (dynamic_cast<const ZQAlterBusinessViewCommand*>(&c)) return " bv";
    return "";
}

}  // namespace

std::vector<Spec> specsOf(const ZQabsCommandList& list, const std::map<std::size_t, Answer>& answers) {
    std::vector<Spec> specs;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ZQabsCommand& c = list.command(i);
        Spec spec{.code = c.GetCommandType(), .mode = c.GetExecutionType(), .essential = c.GetFailureFlag()};
        if (const auto found = answers.find(i); found != answers.end()) spec.answer = found->second;
        if (const auto* f = dynamic_cast<const ZQFetchAndInsertCommand*>(&c))
            spec.commitRowCount = f->GetCommitRowCount();
        specs.push_back(spec);
    }
    return specs;
}

std::vector<std::string> describe(const ZQabsCommandList& list) {
    std::vector<std::string> rows{std::to_string(list.GetCommandListType()) + " " + list.GetShortName().toAscii()};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ZQabsCommand& c = list.command(i);
        std::string row = std::to_string(c.GetCommandType()) + markOf(c);
        if (const auto* d = dynamic_cast<const ZQDeleteEditionCommand*>(&c))
            row += " #" + std::to_string(d->GetEditionToDelete());
        if (const auto* f = dynamic_cast<const ZQFetchAndInsertCommand*>(&c))
            row += " [" + std::to_string(f->GetRowLimit()) + "," + std::to_string(f->GetCommitRowCount()) + "]";
        row += " (" + std::to_string(c.GetExecutionType()) + "," + std::to_string(c.GetFailureFlag()) + ")";
        if (list.GetDataCommand() == &c) row += " data";
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> describeConnects(const ZQabsCommandList& list) {
    std::vector<std::string> rows = describe(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ZQabsCommand* c = &list.command(i);
        if (dynamic_cast<const ZQConnectToSPDatabaseCommand*>(c)) rows[i + 1] += " sp";
        if (dynamic_cast<const ZQConnectToFFSourceCommand*>(c)) rows[i + 1] += " file";
    }
    return rows;
}

}  // namespace commandlisttest
