/*
 * Gives the wrapper's trace points their readable names and writes its diagnostic-log records. A
 * static initializer hands the name table to the trace facility, under the same combined
 * identifiers that a Trace object builds from its function number, so trace records and names meet
 * on equal numbers. The two log functions work apart from that table: they pass the component and
 * the bare function number separately. They keep no state and need no earlier call from this code.
 */
#include "drdatrace.h"

#include <iterator>

namespace drda {

namespace {

// Each identifier holds the component in its upper half and the function number in its lower:
// kFnServerFamily is 7, giving 0x19600007, and kFnSqlgnerr is 266, giving 0x1960010A. The rows are
// not sorted by number. A function added to the enumeration needs a row here too; without one it
// is still traced, but no name is registered for it.
constexpr sqlt_identifier kNames[] = {
    {functionId(kFnHook), "drdahook"},        {functionId(kFnWrapperCreate), "drdawrap"},
    {functionId(kFnWrapperDestroy), "drdawdel"}, {functionId(kFnCreateServer), "drdacsrv"},
    {functionId(kFnServerInit), "drdasini"},  {functionId(kFnServerKind), "drdaskin"},
    {functionId(kFnServerFamily), "drdasfam"}, {functionId(kFnCreateUser), "drdacusr"},
    {functionId(kFnInitializeUser), "drdaiusr"}, {functionId(kFnCreateNickname), "drdacnik"},
    {functionId(kFnCreateConnection), "drdaccon"}, {functionId(kFnConnectionCreate), "drdaconn"},
    {functionId(kFnConnectionDestroy), "drdacdel"}, {functionId(kFnConnectValues), "drdacval"},
    {functionId(kFnFoldText), "drdafold"},    {functionId(kFnConnect), "drdacnct"},
    {functionId(kFnDisconnect), "drdadisc"},  {functionId(kFnCommit), "drdacmit"},
    {functionId(kFnRollback), "drdarbck"},    {functionId(kFnTransactionEnded), "drdatend"},
    {functionId(kFnCreateQuery), "drdacqry"}, {functionId(kFnCreateLock), "drdaclck"},
    {functionId(kFnCreateOther), "drdacoth"}, {functionId(kFnStatementCreate), "drdastmt"},
    {functionId(kFnStatementDestroy), "drdasdel"}, {functionId(kFnPrepare), "drdaprep"},
    {functionId(kFnDoPrep), "drdadopr"},      {functionId(kFnOpen), "drdaopen"},
    {functionId(kFnExecute), "drdaexec"},     {functionId(kFnExecuteDirect), "drdaexdi"},
    {functionId(kFnIudPrep), "drdaiudp"},     {functionId(kFnCloseCursor), "drdaclcu"},
    {functionId(kFnTwoPhase), "drda2pc"},     {functionId(kFnQueryOpen), "drdaqopn"},
    {functionId(kFnQueryReopen), "drdaqrop"}, {functionId(kFnQueryFetch), "drdaqfet"},
    {functionId(kFnQueryClose), "drdaqcls"},  {functionId(kFnLock), "drdalock"},
    {functionId(kFnBindPackage), "drdabind"}, {functionId(kFnXaOpen), "drdaxaop"},
    {functionId(kFnXaClose), "drdaxacl"},     {functionId(kFnXaBranch), "drdaxabr"},
    {functionId(kFnXaRecover), "drdaxarc"},   {functionId(kFnReportXaError), "drdaxaer"},
    {functionId(kFnSqlgnerr), "sqlgnerr"},    {functionId(kFnPrintCol), "printCol"},
    {functionId(kFnAllocInput), "drdaaloi"},  {functionId(kFnSubstitute), "drdasubl"},
    {functionId(kFnBindMarkers), "drdabmrk"}, {functionId(kFnBindInput), "drdabinp"},
    {functionId(kFnProcessInput), "drdapinp"}, {functionId(kFnPreparePassthru), "drdapptp"},
    {functionId(kFnAllocOutput), "drdaaloo"}, {functionId(kFnBindOutput), "drdabout"},
    {functionId(kFnBlockFetch), "drdablkf"},  {functionId(kFnProcessOutput), "drdapout"},
    {functionId(kFnFetchLob), "drdaflob"},    {functionId(kFnDescribe), "drdadesc"},
    {functionId(kFnPassthruPrepare), "drdaptpr"}, {functionId(kFnPassthruDescribe), "drdaptds"},
    {functionId(kFnPassthruExecute), "drdaptex"}, {functionId(kFnPassthruOpen), "drdaptop"},
    {functionId(kFnPassthruFetch), "drdaptft"}, {functionId(kFnPassthruClose), "drdaptcl"},
    {functionId(kFnIudCreate), "drdaiudc"},   {functionId(kFnInsertRow), "drdainsr"},
    {functionId(kFnUpdateRow), "drdaupdr"},   {functionId(kFnDeleteRow), "drdadelr"},
    {functionId(kFnSvptCreate), "drdasvpc"},  {functionId(kFnSetSavepoint), "drdasvps"},
    {functionId(kFnReleaseSavepoint), "drdasvpr"}, {functionId(kFnRollbackSavepoint), "drdasvpb"},
    {functionId(kFnRegisterNickname), "drdanreg"}, {functionId(kFnTableInfo), "drdantab"},
    {functionId(kFnColumnInfo), "drdancol"},  {functionId(kFnIndexInfo), "drdanidx"},
    {functionId(kFnViewInfo), "drdanvie"},    {functionId(kFnIndexKeys), "drdankey"},
    {functionId(kFnPrimaryKeys), "drdanpky"}, {functionId(kFnConstraintKeys), "drdancky"},
    {functionId(kFnCreateRemoteTable), "drdarcrt"}, {functionId(kFnAlterRemoteTable), "drdaralt"},
    {functionId(kFnDropRemoteTable), "drdardrp"}, {functionId(kFnRemoteStatement), "drdarstm"},
};

// The names are registered when the library loads.
const bool g_registered = [] {
    // Runs as the initializer of a namespace-scope constant; the constant merely gives the call a
    // place to run. The order against initializers of other source files is not fixed, so code
    // tracing from one of those may run before the names exist. The count comes from the table and
    // follows any added row.
    sqltRegisterIdentifiers(kNames, std::size(kNames));
    return true;
}();

}  // namespace

// A record with text alone: null and 0 stand for its absent data.
void logText(Function function, uint32_t probe, const char* text, int level, uint32_t component) {
    sqlt_logerr_str(component, function, probe, text, nullptr, 0, level);
}

void logValue(Function function, uint32_t probe, const char* text, int32_t value, int level, uint32_t component) {
    // The data is the parameter's own four bytes, in the machine's byte order.
    sqlt_logerr_str(component, function, probe, text, &value, sizeof value, level);
}

}  // namespace drda
