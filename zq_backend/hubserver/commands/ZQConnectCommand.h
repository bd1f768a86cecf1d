// ZQConnectCommand: the base of the commands that open the agent's
// connection to a database: to a step's source (ZQConnectToSourceCommand,
// and for flat files ZQConnectToFFSourceCommand), to its target
// (ZQConnectToTargetCommand, ZQConnectToSPDatabaseCommand for a stored
// procedure's database) or to the replication control server
// (ZQConnectToJRControlCommand). It holds the connection data that Build
// collects and the subclass's FormatMessage puts into the request: connect
// string, database sub-type (11 until Build sets it), database name, user
// id, password, code page, and the resource they came from (the job's, not
// owned; null when they came from elsewhere). The command lists read the
// database name and sub-type of the source and target connects for their
// records.
//
// A cancel of a connect reaches the agent. The password is held as the
// resource gave it (deciphered), goes into the request only, and is wiped
// when the command goes.
#pragma once

#include <cstdint>

#include "ZQabsIRCommand.h"

class ZQConnectCommand : public ZQabsIRCommand {
public:
    ZQConnectCommand(int executionType, int isEssential);
    ~ZQConnectCommand() override;

    using ZQabsIRCommand::Build;
    // The resource's connection data, its sub-type 120 (a web source)
    // replaced by its real sub-type. Without a resource: 7018.
    ZQRC Build(InformationResource* resource) override;

    const ZQSTRING& GetConnectString() const { return connectString; }
    std::int32_t GetDBSubType() const { return dbSubType; }
    const ZQSTRING& GetDBName() const { return dbName; }
    const ZQSTRING& GetUserId() const { return userId; }
    std::int32_t GetCodePage() const { return codePage; }
    InformationResource* GetResource() const { return resource; }
    std::int32_t GetControlDatabaseFlag() const { return controlDatabaseFlag; }

protected:
    // Whether a sub-type 120 is replaced by the resource's real sub-type.
    enum class WebSubType { Real, AsStored };

    // The resource's connection data with the given connect string.
    void takeConnection(InformationResource& from, const ZQSTRING& connect, WebSubType web);
    // The resource's ODBC connect string, under the metadata lock.
    static ZQSTRING odbcConnectString(InformationResource& from);
    // The source fields of the request, and its code 3.
    void putSourceConnection();
    // The target fields with the control tables' qualifier, and code 4.
    void putTargetConnection(const ZQSTRING& qualifier);
    // The schema prefix of the control tables (row "prefix" of component
    // QMD); 7101 (token "prefix") reported under method, with the step and
    // edition when forStep.
    ZQRC readControlQualifier(ZQSTRING& qualifier, const char* method, bool forStep) const;
    // After a successful connect: what the agent reported into the held
    // resource and its row, written and committed as one unit of the control
    // database, rolled back when the row cannot be written. Nothing changes
    // the command's result; a row not written is traced.
    void storeReported(const ZQSTRING& version, const ZQSTRING& serverName, const ZQSTRING& delimiter,
                       const char* method);

    ZQSTRING connectString;
    std::int32_t dbSubType = 11;
    ZQSTRING dbName;
    ZQSTRING userId;
    ZQSTRING password;
    std::int32_t codePage = 0;
    InformationResource* resource = nullptr;
    // The replication control connection's flag, kept, not read.
    std::int32_t controlDatabaseFlag = 0;
};
