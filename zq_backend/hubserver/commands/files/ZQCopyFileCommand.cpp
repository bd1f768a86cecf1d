#include "ZQCopyFileCommand.h"

#include "BusinessView.h"
#include "ControlWork.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "steptables.h"

namespace {

constexpr const char* kBuild = "ZQCopyFileCommand::Build";

}  // namespace

ZQCopyFileCommand::ZQCopyFileCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQCopyFileCommand::Constructor");
}

ZQCopyFileCommand::ZQCopyFileCommand(int executionType, int isEssential, const ZQSTRING& dataResourceId,
                                     ZQBusinessEdition* edition)
    : ZQabsIRCommand(executionType, isEssential), dataResourceId(dataResourceId), edition(edition) {
    KernelTrace trace("ZQCopyFileCommand::Constructor");
}

ZQCopyFileCommand::~ZQCopyFileCommand() {
    KernelTrace trace("ZQCopyFileCommand::Destructor");
    wipe(password);
    if (scratchStep) {
        // The step object is the library's: it goes under the library's lock.
        ControlWork lock(ControlWork::LockOnly);
        const bool locked = lock.start() == 0;
        scratchStep.reset();
        if (locked) (void)lock.commit();
    }
}

int ZQCopyFileCommand::GetCommandType() const { return AGENT_COPY_FILE; }

void ZQCopyFileCommand::takeLogon(const InformationResource& resource) {
    hostName = resource.getHostName();
    userId = resource.getUserId();
    wipe(password);
    password = resource.getPassword();
}

ZQRC ZQCopyFileCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace(kBuild);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    DataResource* table = step ? firstSourceTable(*step, rc) : nullptr;
    if (rc != 0 || !table) {
        report(logQMDError, rc, kBuild, srvcode::kFirstSourceTableNotRead);
        return rc;
    }
    fileName = table->getName();
    binaryFlag = table->getBinaryFlag();
    InformationResource* source = table->sync_getInformationResource(rc);
    if (rc != 0 || !source) {
        report(logQMDError, rc, kBuild, srvcode::kSourceNotRead);
        return rc;
    }
    takeLogon(*source);
    return rc;
}

ZQRC ZQCopyFileCommand::Build(InformationResource* resource) {
    KernelTrace trace(kBuild);
    {
        ControlWork lock(ControlWork::LockOnly);
        if (ZQRC rc = lock.start(); rc != 0) return rc;
        scratchStep = std::make_unique<BusinessView>();
        (void)lock.commit();
    }
    (void)ZQabsCommand::Build(scratchStep.get(), edition);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0) return rc;
    DataResource table;
    DIRId id(dataResourceId);
    rc = table.sync_retrieveId(id);
    if (rc != 0) {
        report(logQMDError, rc, kBuild, srvcode::kFirstSourceTableNotRead);
        return rc;
    }
    fileName = table.getName();
    binaryFlag = table.getBinaryFlag();
    if (resource) takeLogon(*resource);
    return rc;
}

ZQRC ZQCopyFileCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCopyFileCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SourceFileName = fileName;
    agentMessage.SourceBinaryFlag = binaryFlag;
    agentMessage.SourceFTPServer = hostName;
    agentMessage.SourceDBUserid = userId;
    agentMessage.SourceDBPassword = password;
    agentMessage.SetSubCommand(AGENT_COPY_FILE);
    return rc;
}
