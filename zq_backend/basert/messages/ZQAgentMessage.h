// ZQAgentMessage: a command from the warehouse server to an agent (or to the
// agent daemon of a remote site) and the agent's answer. The agent command
// travels in the header's SubCommand (the server's shutdown of an agent
// carries 22 in Command), the statement of the select and insert commands
// in SQLStmt1, the answer's result in the carried return code; the agent
// part behind the base part carries the edition's progress, the source and
// target databases with their user ids and passwords, the program or command
// to run, the agent program to start and the column and catalogue lists.
//
// Passwords travel as plain text, as the agents expect them; prints, dumps
// and traces show passwords and connect strings masked.
#pragma once

#include <climits>
#include <cstdint>

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQBaseMessage.h"
#include "ZQForeignKeyData.h"
#include "ZQJRTableNameData.h"
#include "ZQPrimaryKeyData.h"
#include "ZQSTRING.h"
#include "ZQTableNameData.h"
#include "commandcodes.h"

class ZQAgentMessage : public ZQBaseMessage {
public:
    ZQAgentMessage();

    // Texts empty, numbers 0 but UDPType 3, lists empty, type 2 and eye
    // catcher "ZQAgent"; the rest of the header stays.
    void Reset();

    // As every kind sends, except that a reply (IsRequest 0) to a shutdown
    // (Command 22) or to SubCommand 19 or 29 is not sent at all (success).
    ZQRC Send(unsigned int unused = UINT_MAX) override;
    void Print(const ZQSTRING& destination) const override;
    // The bytes of the agent part alone.
    unsigned long CalculateSize() override;
    using ZQBaseMessage::PackMessage;
    int PackMessage(unsigned char* part) const override;
    // Reads base and agent part from the first byte; consumed is not used.
    ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr) override;

    // Select edition (SubCommand 28): the statement in SQLStmt1, its columns
    // in InputDataList. The getter replaces the caller's columns.
    ZQRC SetSelectEditionData(const ZQSTRING& statement, const RWTValSlist<ZQAttributeData>& columns);
    ZQRC GetSelectEditionData(ZQSTRING& statement, RWTValSlist<ZQAttributeData>& columns) const;
    // Prepare insert statement (SubCommand 21): the statement and its
    // columns in OutputDataList. The getter appends to the caller's columns.
    ZQRC SetPrepareInsertStatementData(const ZQSTRING& statement, const RWTValSlist<ZQAttributeData>& columns);
    ZQRC GetPrepareInsertStatementData(ZQSTRING& statement, RWTValSlist<ZQAttributeData>& columns) const;
    // Fetch and insert (SubCommand 15): as prepare insert, with the
    // data-required flag and the fetch count.
    ZQRC SetFetchAndInsertXData(const ZQSTRING& statement, const RWTValSlist<ZQAttributeData>& columns,
                                int dataRequired, unsigned int fetchCount);
    ZQRC GetFetchAndInsertXData(ZQSTRING& statement, RWTValSlist<ZQAttributeData>& columns, int& dataRequired,
                                unsigned int& fetchCount) const;

    ZQSTRING GetStatusMsg() const { return StatusMsg; }
    ZQSTRING GetSourceFileName() const { return SourceFileName; }
    ZQSTRING GetSourceFTPServer() const { return SourceFTPServer; }
    ZQSTRING GetSourceMountString() const { return SourceMountString; }
    ZQSTRING GetSourceMountPoint() const { return SourceMountPoint; }
    ZQSTRING GetSourceDBConnectString() const { return SourceDBConnectString; }
    ZQSTRING GetSourceDBName() const { return SourceDBName; }
    ZQSTRING GetSourceDBVersion() const { return SourceDBVersion; }
    ZQSTRING GetSourceDBUserid() const { return SourceDBUserid; }
    ZQSTRING GetSourceDBPassword() const { return SourceDBPassword; }
    ZQSTRING GetTargetDBConnectString() const { return TargetDBConnectString; }
    ZQSTRING GetTargetDBName() const { return TargetDBName; }
    ZQSTRING GetTargetDBVersion() const { return TargetDBVersion; }
    ZQSTRING GetTargetDBUserid() const { return TargetDBUserid; }
    ZQSTRING GetTargetDBPassword() const { return TargetDBPassword; }
    ZQSTRING GetControlDBQualifier() const { return ControlDBQualifier; }
    ZQSTRING GetUDPName() const { return UDPName; }
    ZQSTRING GetUDPFunction() const { return UDPFunction; }
    ZQSTRING GetUDPArgs() const { return UDPArgs; }
    ZQSTRING GetSystemCommand() const { return SystemCommand; }
    ZQSTRING GetAgentModuleName() const { return AgentModuleName; }
    ZQSTRING GetAgentPath() const { return AgentPath; }
    ZQSTRING GetAgentArguments() const { return AgentArguments; }
    ZQSTRING GetAgentUserid() const { return AgentUserid; }
    ZQSTRING GetAgentPassword() const { return AgentPassword; }
    ZQSTRING GetSourceDBMSServerName() const { return SourceDBMSServerName; }
    ZQSTRING GetTargetDBMSServerName() const { return TargetDBMSServerName; }
    ZQSTRING GetDefaultDelimiter() const { return DefaultDelimiter; }

    // The agent program to start; each returns 1.
    int SetAgentModuleName(ZQSTRING text);
    int SetAgentPath(ZQSTRING text);
    int SetAgentArguments(ZQSTRING text);
    int SetAgentUserid(ZQSTRING text);
    int SetAgentPassword(ZQSTRING text);

    // The requests to an agent daemon: the kind in SubCommand and the agent
    // fields the daemon reads. Spawn (30) starts the module with the
    // arguments under the site's account; shutdown (29) and terminate (19)
    // name the agent by the process id of the spawn reply.
    void SetSpawnRequest(const ZQSTRING& arguments, const ZQSTRING& userId, const ZQSTRING& password,
                         const ZQSTRING& module) {
        SetSubCommand(AGENT_DAEMON_SPAWN);
        SetAgentArguments(arguments);
        SetAgentUserid(userId);
        SetAgentPassword(password);
        SetAgentModuleName(module);
        SetAgentPath(ZQSTRING());
    }
    void SetDaemonShutdownRequest(std::int32_t processId, const ZQSTRING& userId, const ZQSTRING& password) {
        SetDaemonRequest(AGENT_DAEMON_SHUTDOWN, processId, userId, password);
    }
    void SetDaemonTerminateRequest(std::int32_t processId, const ZQSTRING& userId, const ZQSTRING& password) {
        SetDaemonRequest(AGENT_DAEMON_TERMINATE, processId, userId, password);
    }

    // The agent part; its holder reads and writes it directly.
    std::int32_t FlatFileType = 0;
    std::int32_t FlatFileFlag = 0;
    std::int32_t BERowCountSoFar = 0;
    std::int32_t BEByteCountSoFar = 0;
    std::int32_t BEInsertDone = 0;
    ZQSTRING StatusMsg;
    ZQSTRING SourceFileName;
    std::int32_t SourceBinaryFlag = 0;
    ZQSTRING SourceFTPServer;
    ZQSTRING SourceMountString;
    ZQSTRING SourceMountPoint;
    ZQSTRING SourceDBConnectString;
    ZQSTRING SourceDBName;
    std::int32_t SourceDBType = 0;
    ZQSTRING SourceDBVersion;
    ZQSTRING SourceDBUserid;
    ZQSTRING SourceDBPassword;
    std::int32_t SourceDBCodePage = 0;
    ZQSTRING TargetDBConnectString;
    ZQSTRING TargetDBName;
    std::int32_t TargetDBType = 0;
    ZQSTRING TargetDBVersion;
    ZQSTRING TargetDBUserid;
    ZQSTRING TargetDBPassword;
    std::int32_t TargetDBCodePage = 0;
    ZQSTRING ControlDBQualifier;
    std::int32_t DataRequiredFlag = 0;
    std::uint32_t SourceFetchCount = 0;
    ZQSTRING UDPName;
    ZQSTRING UDPFunction;
    std::int32_t UDPType = 3;
    ZQSTRING UDPArgs;
    ZQSTRING SystemCommand;
    std::int32_t EditionToDelete = 0;
    std::int32_t ProcessId = 0;
    ZQSTRING AgentModuleName;
    ZQSTRING AgentPath;
    ZQSTRING AgentArguments;
    ZQSTRING AgentUserid;
    ZQSTRING AgentPassword;
    RWTValSlist<ZQAttributeData> InputDataList;   // columns of the select statement
    RWTValSlist<ZQAttributeData> OutputDataList;  // columns of the insert statement
    RWTValSlist<ZQTableNameData> TableList;
    RWTValSlist<ZQJRTableNameData> JRTableList;
    RWTValSlist<ZQPrimaryKeyData> PrimaryKeyList;
    RWTValSlist<ZQForeignKeyData> ForeignKeyList;
    ZQSTRING SourceDBMSServerName;
    ZQSTRING TargetDBMSServerName;
    ZQSTRING DefaultDelimiter;
    std::int32_t TransformerCreateType = 0;
    RWTValSlist<ZQSTRING> CaptureSchemaList;

protected:
    void PartFields(FieldSizer& v) const override;
    void PartFields(FieldWriter& v) const override;
    void PartFields(FieldReader& v) override;

private:
    template <class Self, class Visitor>
    static void fields(Self& m, Visitor& v);
    void SetDaemonRequest(int kind, std::int32_t processId, const ZQSTRING& userId, const ZQSTRING& password) {
        SetSubCommand(kind);
        ProcessId = processId;
        SetAgentUserid(userId);
        SetAgentPassword(password);
    }
};
