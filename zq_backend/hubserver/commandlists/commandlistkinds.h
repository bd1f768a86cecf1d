// The kind number and short name of every command list class, once. The
// classes answer GetCommandListType and GetShortName from this table; kinds
// and short names may repeat across classes.
#pragma once

#include <string_view>

// One row of the table. The entries name their members in the initializers, which must follow the
// order of declaration here, so moving a member means rewriting every entry. The two strings are
// plain pointers to literals; a copy of the row therefore stays valid for the whole run of the
// program.
struct CommandListKind {
    int kind;
    const char* shortName;
    const char* className;
};

// Only className identifies an entry. Kind 31 stands for both flat file samples and kind 21 for
// both column imports, and ImpColDatCmdLst is the short name of kinds 21 and 28, so code that
// needs the exact class can't work back from either value. The entries are grouped by purpose, not
// sorted by kind; of the numbers 0 to 47 only 32 has no entry. The short names end in CmdLst,
// CmdList or neither, so copy them exactly: they are the names under which Execute writes its
// start, end and warning records.
inline constexpr CommandListKind kCommandListKinds[] = {
    // Resources.
    {.kind = 46, .shortName = "ImpCapSchemasCmdLst", .className = "ZQImportCaptureSchemasCommandList"},
    {.kind = 45, .shortName = "ImpYXNDataCmdLst", .className = "ZQImportYXNDataCommandList"},
    {.kind = 44, .shortName = "ImpSAPBoNodesCmdLst", .className = "ZQImportSAPBODetailsCommandList"},
    {.kind = 43, .shortName = "ImpSAPBoNmsCmdLst", .className = "ZQImportSAPBONamesCommandList"},
    {.kind = 42, .shortName = "InstTransfmr", .className = "ZQInstallTransformerCommandList"},
    {.kind = 36, .shortName = "ViewFilFFFTPCmdLst", .className = "ZQViewFileFlatFileFTPCommandList"},
    {.kind = 35, .shortName = "ViewFilFFCmdLst", .className = "ZQViewFileFlatFileCommandList"},
    {.kind = 34, .shortName = "ExecDDL", .className = "ZQExecDDLCommandList"},
    {.kind = 33, .shortName = "GetDbInf", .className = "ZQGetDatabaseReleaseCommandList"},
    {.kind = 31, .shortName = "SampDatFFFTPCmdLst", .className = "ZQSampleDataFlatFileFTPCommandList"},
    {.kind = 31, .shortName = "SampDatFFCmdLst", .className = "ZQSampleDataFlatFileCommandList"},
    {.kind = 30, .shortName = "SampDatODBCCmdLst", .className = "ZQSampleDataODBCCommandList"},
    {.kind = 37, .shortName = "ImpJRTblNmsCmdLst", .className = "ZQImportJRTableNamesCommandList"},
    {.kind = 29, .shortName = "ImpPrimKyCmdLst", .className = "ZQImportPrimaryKeyCommandList"},
    {.kind = 28, .shortName = "ImpColDatCmdLst", .className = "ZQImportForeignKeyCommandList"},
    {.kind = 21, .shortName = "ImpColDatCmdLst", .className = "ZQImportColumnInfoCommandList"},
    {.kind = 21, .shortName = "ImpColDatCmdLst", .className = "ZQImportColumnDataCommandList"},
    {.kind = 47, .shortName = "DeleteJRSubscriptionCmdList", .className = "ZQDeleteJRSubscriptionCommandList"},
    // Population, replication and purge.
    {.kind = 0, .shortName = "PopCmdLst", .className = "ZQODBCCommandList"},
    {.kind = 1, .shortName = "PopSamIRCmdLst", .className = "ZQCompositeCommandList"},
    {.kind = 3, .shortName = "PopLocFFCmdList", .className = "ZQFlatFileCommandList"},
    {.kind = 4, .shortName = "PopFTPFFCmdLst", .className = "ZQFTPCommandList"},
    {.kind = 5, .shortName = "RepCmdLst", .className = "ZQReplaceCommandList"},
    {.kind = 6, .shortName = "RepSamIRCmdLst", .className = "ZQReplaceCompositeCommandList"},
    {.kind = 8, .shortName = "RepLocFFCmdLst", .className = "ZQReplaceFlatFileCommandList"},
    {.kind = 9, .shortName = "RepFTPFFCmdList", .className = "ZQReplaceFTPCommandList"},
    {.kind = 16, .shortName = "PrgBusView", .className = "ZQPurgeBVCommandList"},
    {.kind = 38, .shortName = "PromReplBusView", .className = "ZQPromoteJRCommandList"},
    {.kind = 39, .shortName = "PrgReplBusView", .className = "ZQPurgeJRCommandList"},
    {.kind = 40, .shortName = "RunJRSub", .className = "ZQRunJRSubscriptionCommandList"},
    // Step maintenance.
    {.kind = 18, .shortName = "AddBusViewAlias", .className = "ZQAddAliasCommandList"},
    {.kind = 19, .shortName = "RemBusViewAl", .className = "ZQRemoveAliasCommandList"},
    {.kind = 17, .shortName = "GrntBVPriv", .className = "ZQGrantCommandList"},
    {.kind = 41, .shortName = "AltTgtTbl", .className = "ZQAlterTableCommandList"},
    {.kind = 10, .shortName = "PrgCmdLst", .className = "ZQPurgeCommandList"},
    {.kind = 26, .shortName = "AltLocFFBusView", .className = "ZQAlterFlatFileCommandList"},
    // Program steps.
    {.kind = 2, .shortName = "PopUDPCmdLst", .className = "ZQUDPCommandList"},
    {.kind = 7, .shortName = "RepUDPCmdLst", .className = "ZQReplaceUDPCommandList"},
    {.kind = 13, .shortName = "PromUDPBusView", .className = "ZQPromoteUDPCommandList"},
    {.kind = 25, .shortName = "AltUDPBusView", .className = "ZQAlterUDPCommandList"},
    // Promotion and alteration by kind of source.
    {.kind = 11, .shortName = "PromBusView", .className = "ZQPromoteCommandList"},
    {.kind = 12, .shortName = "PromSamIRCmdLst", .className = "ZQPromoteCompositeCommandList"},
    {.kind = 14, .shortName = "PromLocFFBusView", .className = "ZQPromoteFlatFileCommandList"},
    {.kind = 15, .shortName = "PromFTPFFBusView", .className = "ZQPromoteFTPCommandList"},
    {.kind = 23, .shortName = "AltBusView", .className = "ZQAlterCommandList"},
    {.kind = 24, .shortName = "AltSamIRCmdLst", .className = "ZQAlterCompositeCommandList"},
    {.kind = 27, .shortName = "AltFTPFFBusView", .className = "ZQAlterFTPCommandList"},
    // The table-name import and a step's triggered program.
    {.kind = 20, .shortName = "ImpTblNamCmdLst", .className = "ZQImportTableNameCommandList"},
    {.kind = 22, .shortName = "RunCondCascCmdList", .className = "ZQConditionalCascadeCommandList"},
};

// The entry of a class; a class missing from the table does not compile.
consteval CommandListKind commandListKind(std::string_view className) {
    // The string_view makes this a comparison of the full text, case included, not of pointers.
    // ZQFTPCommandList passes the entries above it and returns kind 4 with PopFTPFFCmdLst. Should
    // a class name be entered twice, the upper entry wins and the lower one is never found,
    // without any complaint from the compiler.
    for (const CommandListKind& k : kCommandListKinds)
        if (className == k.className) return k;
    // Never thrown at run time: the function is consteval, so each call is evaluated by the
    // compiler, and reaching a throw there makes the call an error. A misspelt name on either side
    // ends here just as a forgotten entry does. For the same reason the class name must be a
    // constant, and a name known only at run time cannot be looked up with this function.
    throw "a command list class without a kind";
}
