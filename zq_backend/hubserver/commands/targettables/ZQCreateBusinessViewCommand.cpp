/*
 * Obtains two texts from the step in Build, the table's create statement and then its index
 * statement, and sends both in a single agent message. FormatMessage reads only the stored texts,
 * so Build comes first.
 */
#include "ZQCreateBusinessViewCommand.h"

#include "BusinessView.h"
#include "DIRBase.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQCreateBusinessViewCommand::ZQCreateBusinessViewCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQCreateBusinessViewCommand::Constructor");
}

ZQCreateBusinessViewCommand::~ZQCreateBusinessViewCommand() {
    KernelTrace trace("ZQCreateBusinessViewCommand::Destructor");
}

int ZQCreateBusinessViewCommand::GetCommandType() const { return AGENT_CREATE_BUSINESS_VIEW; }

ZQRC ZQCreateBusinessViewCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQCreateBusinessViewCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (step) {
        // A failure here leaves rc set, so the index statement is not requested and indexStatement
        // keeps its previous value.
        createStatement = step->sync_getCreateStmt(rc);
        // The index statement is made with the create statement, on the
        // same target object, so it is asked for right after it.
        if (rc == 0)
            indexStatement = DIRBase::sync({kMethod, DIRBase::SyncName::AcquireOnly}, rc,
                                           [&] { return step->getCreateIndexStmt(rc); });
    }
    // One number covers both statements: if the create text is made but the index text fails,
    // createStatement stays filled and 7008 is reported with the index failure in rc.
    if (rc != 0 || !step) report(logQMDError, rc, kMethod, srvcode::kCreateNotMade);
    return rc;
}

ZQRC ZQCreateBusinessViewCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCreateBusinessViewCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(createStatement);
    // Set without a test for empty, so a table without an index statement sends an empty second
    // text.
    agentMessage.SetSQLStmt2(indexStatement);
    agentMessage.SetSubCommand(AGENT_CREATE_BUSINESS_VIEW);
    return rc;
}
