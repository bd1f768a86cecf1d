#include "ZQConnectCommand.h"

#include "ComponentEnum.h"
#include "ControlWork.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQConnectCommand::ZQConnectCommand(int executionType, int isEssential) : ZQabsIRCommand(executionType, isEssential) {
    agentCancellable = 1;
}

ZQConnectCommand::~ZQConnectCommand() {
    for (char16_t& unit : password) unit = u'\0';
}

ZQRC ZQConnectCommand::Build(InformationResource* from) {
    static constexpr const char* kMethod = "ZQConnectCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(from);
    if (rc != 0) return rc;
    if (!from) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    takeConnection(*from, odbcConnectString(*from), WebSubType::Real);
    return rc;
}

ZQSTRING ZQConnectCommand::odbcConnectString(InformationResource& from) {
    return from.sync_getODBCConnectString(0);
}

void ZQConnectCommand::takeConnection(InformationResource& from, const ZQSTRING& connect, WebSubType web) {
    connectString = connect;
    dbSubType = from.getSubdbType();
    if (web == WebSubType::Real && dbSubType == IR_SDBTYPE_WEB) dbSubType = from.getRealDBType();
    dbName = from.getDbName();
    userId = from.getUserId();
    password = from.getPassword();
    codePage = from.getCodePage();
    resource = &from;
}

void ZQConnectCommand::putSourceConnection() {
    agentMessage.SourceDBConnectString = connectString;
    agentMessage.SourceDBType = dbSubType;
    agentMessage.SourceDBName = dbName;
    agentMessage.SourceDBUserid = userId;
    agentMessage.SourceDBPassword = password;
    agentMessage.SourceDBCodePage = codePage;
    agentMessage.SetSubCommand(AGENT_CONNECT_TO_SOURCE);
}

void ZQConnectCommand::putTargetConnection(const ZQSTRING& qualifier) {
    agentMessage.TargetDBConnectString = connectString;
    agentMessage.TargetDBType = dbSubType;
    agentMessage.TargetDBName = dbName;
    agentMessage.TargetDBUserid = userId;
    agentMessage.TargetDBPassword = password;
    agentMessage.TargetDBCodePage = codePage;
    agentMessage.ControlDBQualifier = qualifier;
    agentMessage.SetSubCommand(AGENT_CONNECT_TO_TARGET);
}

ZQRC ZQConnectCommand::readControlQualifier(ZQSTRING& qualifier, const char* method, bool forStep) const {
    ZQRC rc;
    qualifier = ZQConfiguration::getValueString(COMP_QMD, "prefix", rc);
    if (rc == 0) return rc;
    logQMDError(rc, ZQSTRING(method), srvcode::kKernelConfigMissing, forStep ? stepName : ZQSTRING(),
                forStep ? static_cast<int>(editionNumber) : 0, {ZQSTRING("prefix")});
    return rc;
}

void ZQConnectCommand::storeReported(const ZQSTRING& version, const ZQSTRING& serverName,
                                     const ZQSTRING& delimiter, const char* method) {
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) {
        // The setters' results are dropped: a value the object refuses stays
        // as it was, and the row is written with the others.
        (void)resource->setDBVersion(version);
        (void)resource->setDBMSServerName(serverName);
        (void)resource->setDefaultDelimiter(delimiter);
        rc = resource->update();
    }
    if (rc == 0) rc = work.commit();
    if (rc != 0 && kernelTraceLevel() >= 1)
        kernelTraceLine(std::string(method) + ": the row of " + resource->getName().toAscii() +
                            " was not updated, code ",
                        rc.GetCode());
}
