// ZQBaseMessage: the printed dump of the header and base part.
#include "ZQBaseMessage.h"
#include "messageprint.h"

void ZQBaseMessage::Print(const ZQSTRING& destination) const {
    MessagePrint out(destination);
    if (!out.usable()) return;
    const auto n = [](long value) { return printed(value); };
    const auto u = [](std::uint32_t value) { return printedUnsigned(value); };
    const auto t = [](const ZQSTRING& text) { return printed(text); };
    const std::string inetAddr = t(OrigInetAddr);

    if (out.console()) out.write("\t======>>>>>>> START of BASE Message Class <<<<<<======\n");
    else out.write("======>>>>>>> START of BASE Message Class <<<<<<======\n");
    out.field("\t        Character Type : ", "        Character Type : %d\n", n(CharacterType));
    out.field("\t             MessageID : ", "             MessageID : %d\n", u(MessageID));
    out.field("\t         Release Level : ", "         Release Level : %s\n", t(ReleaseLevel));
    out.field("\t          Message Type : ", "          Message Type : %d\n", n(MessageType));
    out.field("\t     Origin Queue Name : ", "     Origin Queue Name : %s\n", t(OriginQueueName));
    out.field("\t     Origin Queue Host : ", "     Origin Queue Host : %s\n", t(OriginQueueHost));
    out.field("\t     Origin Queue Port : ", "     Origin Queue Port : %d\n", u(OriginQueuePort));
    if (!out.console()) out.field("", "      Origin Inet Addr : %s\n", inetAddr);
    out.field("\tDestination Queue Name : ", "Destination Queue Name : %s\n", t(DestQueueName));
    out.field("\tDestination Queue Host : ", "Destination Queue Host : %s\n", t(DestQueueHost));
    out.field("\tDestination Queue Port : ", "Destination Queue Port : %d\n", u(DestQueuePort));
    if (out.console()) out.field("\t   Origin Inet address : ", "", inetAddr);
    out.field("\t            Is Request : ", "            Is Request : %d\n", n(IsRequest));
    out.field("\t          Reply Needed : ", "          Reply Needed : %d\n", n(ReplyNeeded));
    out.field("\t               Command : ", "               Command : %d\n", n(Command));
    out.field("\t           Sub Command : ", "           Sub Command : %d\n", n(SubCommand));
    out.field("\t           Debug Flags : ", "           Debug Flags : %d\n", n(DebugFlags));
    out.field("\t           Transmit TS : ", "           Transmit TS : %s\n", t(TransmitTS.toString()));
    out.field("\t               BV Name : ", "               BV Name : %s\n", t(BVName));
    out.field("\t             BE Number : ", "             BE Number : %d\n", u(BENumber));
    if (out.console()) out.write("\n");
    out.field("\t             ZQRC Code : ", "             ZQRC code : %d\n", n(RC.GetCode()));
    out.field("\t   ZQRC Secondary Code : ", "   ZQRC secondary code : %d\n", n(RC.GetSecondaryCode()));
    out.field("\t   ZQRC Is Warning Flg : ", "   ZQRC is warning flg : %d\n", n(RC.GetWarning()));
    if (!out.console()) out.write("\n");
    out.field("\t           ZQRC Domain : ", "           ZQRC Domain : %d\n", n(RC.GetDomain()));
    out.field("\t      ZQRC Method Name : ", "      ZQRC Method Name : %s\n", t(RC.GetMethodName()));
    out.field("\t  ZQRC Executable Name : ", "  ZQRC Executable Name : %s\n", t(RC.GetExecutableName()));
    out.field("\t   ZQRC System Message : ", "   ZQRC System Message : %s\n", t(RC.GetSystemMessage()));
    out.field("\t          ZQRC Comment : ", "          ZQRC Comment : %s\n", t(RC.GetComment()));
    out.field("\t        ZQRC Host Name : ", "        ZQRC Host Name : %s\n", t(RC.GetHostname()));
    out.field("\t           Filter Flag : ", "           Filter Flag: %d\n", n(FilterFlag));
    out.field("\t              SQLStmt1 : ", "             SQLStmt1 : %s\n", t(SQLStmt1));
    out.field("\t              SQLStmt2 : ", "             SQLStmt2 : %s\n",
              carriesSecretStatement2() ? t(maskText(SQLStmt2)) : t(SQLStmt2));
    out.field("\t   Data Rows Requested : ", "  Data Rows Requested : %d\n", n(DataRowsRequested));
    out.field("\t    Data Rows Received : ", "   Data Rows Received : %d\n", n(DataRowsReceived));
    out.field("\t   Number Of DV Columns: ", "  Number Of DV Columns: %d\n", n(static_cast<long>(ColAttrList.entries())));
    out.field("\tNumber Of DV Result Rows: ", "  Number Of DV Result Rows: %d\n", n(static_cast<long>(ResultSet.entries())));
    out.field("\t           Commit Flag : ", "           Commit Flag: %d\n", n(CommitFlag));
    out.field("\t  Number Of SAP BO names: ", "  Number Of SAP BO names: %d\n", n(static_cast<long>(BONameList.entries())));
    out.field("\t  Number Of SAP Business Objects: ", "  Number Of SAP Business Objects: %d\n",
              n(static_cast<long>(BONodeList.entries())));
    out.field("\t  Number Of YXN Data Imports: ", "  Number Of YXN Data Imports: %d\n",
              n(static_cast<long>(YXNDataList.entries())));
    if (out.console()) out.write("\t======>>>>>>> END of BASE Message Class <<<<<<======\n");
    else out.write("======>>>>>>> END of BASE Message Class <<<<<<======\n");
}
