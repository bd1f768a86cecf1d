/*
 * Fills one log message from constants alone, so the fields set here are the same on each call and
 * a test can compare a stored row with known texts and numbers.
 */
#include "logmessages.h"

ZQLogMessage fullLogMessage(int kind) {
    ZQLogMessage m;
    m.LogMessageType = kind;
    m.SetBVName("Step one");
    m.SetBENumber(42);
    m.SetOriginQueueHost("serverhost");
    // The return code is finished before SetRC hands it over, so its texts are in place however
    // the message keeps it.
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
    m.BuildUser = "user";
    m.BuildAction = "action";
    m.BuildSubAction = "sub";
    m.BuildObjectType = "type";
    m.BuildObjectName = "name";
    m.BuildMessage = "build message";
    m.JobSource = "source";
    m.CLCommand = "command";
    // The numbers run from 1 to 9 down to StepGroupType, so two swapped columns show as swapped
    // digits.
    m.TreeLeafCount = 1;
    m.TreeLevelCount = 2;
    m.TreeRetryCount = 3;
    m.TreeRetryDelay = 4;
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
    m.StepGroupType = 9;
    m.ProcessName = "process";
    return m;
}
