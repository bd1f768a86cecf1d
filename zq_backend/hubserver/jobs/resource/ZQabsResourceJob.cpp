/*
 * Reads a job's source, runs one command list against it on an agent and trims the reply to one
 * message. Deriving jobs call the pieces in that order: a read fills source and sourceName,
 * runList uses the job frame's queue and agent, and fitReply comes last because it measures lists
 * already put into the reply. An edition drawn for a file copy is shared state: its number becomes
 * the job's, and its row lives until the destructor.
 */
#include "ZQabsResourceJob.h"

#include "DIRId.h"
#include "ZQKernelMessage.h"
#include "ZQabsIRCommandList.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "messagefit.h"
#include "servercodes.h"

ZQabsResourceJob::ZQabsResourceJob(const ZQAddress& address, const ZQSTRING& sourceName, ZQRequest* request)
    : ZQabsJob(address, ZQSTRING(), 0, request), sourceName(sourceName) {}

// copyEdition is null when none was drawn or its insert failed, and number 0 is skipped too. The
// deletion's result is dropped, since a destructor cannot return it.
ZQabsResourceJob::~ZQabsResourceJob() {
    // The row only named the agent's copy: it goes with the job.
    if (copyEdition && copyEdition->getEditionNumber() != 0) (void)copyEdition->Delete();
}

ZQRC ZQabsResourceJob::readSourceByName(const char* method, bool refuseFlatFile) {
    ZQRC rc = source.sync_retrieve(sourceName);
    if (rc != 0) {
        logQMDError(rc, method, srvcode::kResourceBuildFailed, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    // rc is 0 at this point; logKernelError puts 7316 into it, so the refusal reaches the caller
    // through the ordinary return.
    if (refuseFlatFile && source.getDbType() == IR_DBTYPE_FLATFILE)
        logKernelError(rc, method, srvcode::kResourceRefused, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQabsResourceJob::readSourceById(const ZQSTRING& id, const char* method, bool refuseFlatFile) {
    DIRId objectId(id);
    ZQRC rc = source.sync_retrieveId(objectId);
    // The name is taken before rc is looked at because the failure report below uses it as its
    // first token.
    sourceName = DIRBase::syncQuiet([&] { return source.getName(); });
    if (rc != 0) {
        logQMDError(rc, method, srvcode::kResourceBuildFailed, ZQSTRING(), 0, {sourceName, GetShortName()});
        return rc;
    }
    if (refuseFlatFile && source.getDbType() == IR_DBTYPE_FLATFILE)
        logKernelError(rc, method, srvcode::kResourceRefused, ZQSTRING(), 0, {sourceName, GetShortName()});
    return rc;
}

ZQRC ZQabsResourceJob::runList(ZQabsIRCommandList& list, InformationResource* resource, const char* method,
                               const ZQSTRING& token) {
    ZQRC rc = list.Build(resource);
    if (rc != 0) {
        logKernelContext(rc, method, srvcode::kResourceListNotBuilt, ZQSTRING(), 0, {token, GetShortName()});
        return rc;
    }
    // Build has to come first, as it finds the site asked for here. Without an agent there is
    // nothing to give back, so this return skips the release.
    rc = GetAgentForJob(list.GetAgentSite());
    if (rc != 0) return rc;
    rc = list.Execute(&queue, agent);
    if (rc != 0) logKernelContext(rc, method, srvcode::kResourceListFailed, ZQSTRING(), 0, {token, GetShortName()});
    (void)ReleaseAgentForJob();
    return rc;
}

ZQRC ZQabsResourceJob::drawCopyEdition(const char* method, const ZQSTRING& token) {
    copyEdition = std::make_unique<ZQBusinessEdition>();
    copyEdition->setSourceIRType(IR_SDBTYPE_FFREMOTE);
    copyEdition->setNumberOfRetries(0);
    copyEdition->setRetryDelay(0);
    ZQRC rc = copyEdition->Create();
    if (rc != 0) {
        // Without a number of its own every such job would share one copy's name.
        copyEdition.reset();
        logQMDError(rc, method, srvcode::kJobEditionNotStored, ZQSTRING(), 0, {GetShortName(), token});
        return rc;
    }
    editionNumber = copyEdition->getEditionNumber();
    return rc;
}

ZQKernelMessage* ZQabsResourceJob::replyMessage() { return request ? &request->editMessage() : nullptr; }

ZQRC ZQabsResourceJob::fitReply(ZQRC rc) {
    ZQKernelMessage* reply = replyMessage();
    if (!reply) return rc;
    // The largest lists first: the rows of a sample or view, then the catalogue lists.
    bool cut = messagefit::cutToFit(*reply, reply->GetResultSet(),
                                    [&](std::size_t kept) { reply->SetDataRowsReceived(static_cast<int>(kept)); });
    // The call stands left of the || so that it runs even after an earlier list was cut; with the
    // operands swapped, the first cut would skip all the lists after it.
    cut = messagefit::cutToFit(*reply, reply->DataList) || cut;
    cut = messagefit::cutToFit(*reply, reply->TableList) || cut;
    cut = messagefit::cutToFit(*reply, reply->JRTableList) || cut;
    cut = messagefit::cutToFit(*reply, reply->PrimaryKeyList) || cut;
    cut = messagefit::cutToFit(*reply, reply->ForeignKeyList) || cut;
    cut = messagefit::cutToFit(*reply, reply->CaptureSchemaList) || cut;
    cut = messagefit::cutToFit(*reply, reply->GetBONodeList()) || cut;
    cut = messagefit::cutToFit(*reply, reply->GetBONameList()) || cut;
    cut = messagefit::cutToFit(*reply, reply->GetYXNDataList()) || cut;
    cut = messagefit::cutToFit(*reply, reply->GetColAttrList()) || cut;
    if (cut) {
        kernelTraceLine("\tthe reply was cut to fit one message");
        rc.SetWarning(1);
    }
    return rc;
}
