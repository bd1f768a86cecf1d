// Test support: messages with a value in every field, for the tests and
// benchmarks that pack, send, store or print them. The values differ from
// field to field, so that one landing in another field shows; texts beyond
// ASCII and negative numbers are among them. Needs basert.
#pragma once

#include "ZQAgentMessage.h"
#include "ZQAttributeData.h"
#include "ZQCfgParm.h"
#include "ZQForeignKeyData.h"
#include "ZQJRTableNameData.h"
#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQPrimaryKeyData.h"
#include "ZQTableNameData.h"

namespace zqtest {

// Catalogue records with a few fields set, for the kernel and agent lists.
inline ZQTableNameData sampleTable() {
    ZQTableNameData table;
    table.TableName = "ORDERS";
    table.Qualifier = "SALES";
    table.Number = 3;
    return table;
}
inline ZQAttributeData sampleColumn(const ZQSTRING& name) {
    ZQAttributeData column;
    column.TableName = "ORDERS";
    column.ColumnName = name;
    column.SQLType = 12;
    column.PrecDigits = 40;
    return column;
}
inline ZQPrimaryKeyData samplePrimaryKey() {
    ZQPrimaryKeyData key;
    key.Table_Name = "ORDERS";
    key.Column_Name = "ID";
    key.Key_Seq = 1;
    return key;
}
inline ZQForeignKeyData sampleForeignKey() {
    ZQForeignKeyData key;
    key.PKTable_Name = "CUSTOMERS";
    key.FKTable_Name = "ORDERS";
    key.FKColumn_Name = "CUSTOMER";
    key.Key_Seq = 1;
    return key;
}
inline ZQJRTableNameData sampleJRTable() {
    ZQJRTableNameData table;
    table.SourceTableName = "ORDERS";
    table.CDTableName = "CD_ORDERS";
    table.SourceViewQual = 2;
    return table;
}

// A log entry of the kind from step "Step one", edition 42, host
// "serverhost", executed at 1600000000, event 12001. Its return code is 7155
// (secondary -204, domain WhsQMD) with host, executable, method, SQLSTATE,
// system message, comment and one token.
inline ZQLogMessage filledLogMessage(int kind) {
    ZQLogMessage m;
    m.LogMessageType = kind;
    m.LogIsUpdate = 1;
    m.SetBVName("Step one");
    m.SetBENumber(42);
    m.SetOriginQueueHost("serverhost");
    ZQRC rc(7155, -204, ZQRC::WhsQMD);
    rc.SetHostname("rchost");
    rc.SetExecutableName("hubserver");
    rc.SetMethodName("ZQKernel::Run");
    rc.SetSQLState("42704");
    rc.SetSystemMessage("system text");
    rc.SetComment("a comment");
    rc.SetZQMessage("token one");
    m.SetRC(rc);
    m.EventID = 12001;
    m.EventMessage = u"Schritt l\u00e4uft";
    m.BuildUser = "user";
    m.BuildAction = "action";
    m.BuildSubAction = "sub";
    m.BuildObjectType = "type";
    m.BuildObjectName = "name";
    m.BuildMessage = "build message";
    m.JobSource = "source";
    m.CLCommand = "command";
    m.TreeLeafCount = 1;
    m.TreeLevelCount = 2;
    m.TreeRetryCount = 3;
    m.TreeRetryDelay = -4;
    m.CLType = "cltype";
    m.SourceDBType = "srctype";
    m.SourceDBName = "srcdb";
    m.TargetDBType = "tgttype";
    m.TargetDBName = "tgtdb";
    m.CLSubCommand = "subcommand";
    m.BERowCountSoFar = 5;
    m.BEByteCountSoFar = 6;
    m.CLStepTime = 7;
    m.CLTotalTime = 8;
    m.ExecTS = TimeStamp(1600000000);
    m.StepGroupType = 9;
    m.ProcessName = "process";
    return m;
}

// A catalogue import (command 31) for user "admin" with the password
// "s3cret": every field of the kernel part, one record in each list.
inline ZQKernelMessage filledKernelMessage() {
    ZQKernelMessage m;
    m.SetCommand(31);
    m.InformationResource = u"Quelle \u00fc";
    m.AliasName = "alias";
    m.TableList.append(sampleTable());
    m.DataList.append(sampleColumn("AMOUNT"));
    m.PrimaryKeyList.append(samplePrimaryKey());
    m.ForeignKeyList.append(sampleForeignKey());
    m.RowCount = -1;
    m.ByteCount = 2;
    m.RowLimit = 3;
    m.ScheduleMode = 1;
    m.Userid = "admin";
    m.Password = "s3cret";
    m.Qualifier = "RZT";
    m.ControlDatabaseID = "ctl";
    ZQCfgParm parm;
    parm.CfgName = "TRACELVL";
    parm.CfgComp = "Kernel";
    parm.CfgValType = "N";
    parm.CfgValInt = 4;
    m.CfgParmList.append(parm);
    m.DatabaseRelease = "8.1";
    m.ParentID = "P";
    m.ParentBVEdition = 4;
    m.SelectFlag = 1;
    m.InfoResourceID = "ir";
    m.DataResourceID = "dr";
    m.JRTableList.append(sampleJRTable());
    m.DefaultDelimiter = ",";
    m.ExternalTriggerFlag = 0;
    m.TransformerCreateType = 6;
    m.CaptureSchemaList.append("ASN");
    m.ProcessStepEdition = 7;
    return m;
}

// Every field of the agent part: texts their own names, numbers 1 to 16 in
// wire order, one record in each list. Its secrets are the passwords
// "Srcpass1", "Tgtpass2" and "Agentpass3" and those of the connect strings,
// "srcpw" and "tgtpw".
inline ZQAgentMessage filledAgentMessage() {
    ZQAgentMessage m;
    m.BERowCountSoFar = 1;
    m.BEByteCountSoFar = 2;
    m.BEInsertDone = 3;
    m.StatusMsg = "StatusMsg";
    m.SourceFileName = "SourceFileName";
    m.SourceBinaryFlag = 4;
    m.SourceFTPServer = "SourceFTPServer";
    m.SourceMountString = "SourceMountString";
    m.SourceMountPoint = "SourceMountPoint";
    m.SourceDBConnectString = "DSN=src;UID=u;PWD=srcpw";
    m.SourceDBName = "SourceDBName";
    m.SourceDBType = 5;
    m.SourceDBVersion = "SourceDBVersion";
    m.SourceDBUserid = "SourceDBUserid";
    m.SourceDBPassword = "Srcpass1";
    m.SourceDBCodePage = 6;
    m.TargetDBConnectString = "DSN=tgt;PWD=tgtpw";
    m.TargetDBName = "TargetDBName";
    m.TargetDBType = 7;
    m.TargetDBVersion = "TargetDBVersion";
    m.TargetDBUserid = "TargetDBUserid";
    m.TargetDBPassword = "Tgtpass2";
    m.TargetDBCodePage = 8;
    m.ControlDBQualifier = "ControlDBQualifier";
    m.DataRequiredFlag = 9;
    m.SourceFetchCount = 4294967295u;  // travels as -1
    m.UDPName = "UDPName";
    m.UDPFunction = "UDPFunction";
    m.UDPType = 10;
    m.UDPArgs = "UDPArgs";
    m.SystemCommand = "SystemCommand";
    m.EditionToDelete = 11;
    m.ProcessId = 12;
    m.SetAgentModuleName("AgentModuleName");
    m.SetAgentPath("AgentPath");
    m.SetAgentArguments("AgentArguments");
    m.SetAgentUserid("AgentUserid");
    m.SetAgentPassword("Agentpass3");
    m.InputDataList.append(sampleColumn("IN"));
    m.OutputDataList.append(sampleColumn("OUT"));
    m.TableList.append(sampleTable());
    m.JRTableList.append(sampleJRTable());
    m.PrimaryKeyList.append(samplePrimaryKey());
    m.ForeignKeyList.append(sampleForeignKey());
    m.FlatFileType = 13;
    m.FlatFileFlag = 14;
    m.SourceDBMSServerName = "SourceDBMSServerName";
    m.TargetDBMSServerName = "TargetDBMSServerName";
    m.DefaultDelimiter = ";";
    m.TransformerCreateType = 16;
    m.CaptureSchemaList.append("ASN");
    return m;
}

}  // namespace zqtest
