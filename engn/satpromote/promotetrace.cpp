/*
 * Pairs each trace function number with a short name and registers the whole table once, from the
 * initializer of a namespace-scope constant.
 */
#include "promotetrace.h"

#include <iterator>

namespace satpromote {

namespace {

// An id holds the component in its upper 16 bits and the function number below, so kFnPromote
// becomes 0x1B4A0001. A new TraceFunction value needs its own row here to get a name.
constexpr sqlt_identifier kNames[] = {
    {functionId(kFnPromote), "promote"},         {functionId(kFnReadParameters), "sprdparm"},
    {functionId(kFnReadTextParameter), "sprdtext"}, {functionId(kFnWriteResults), "spwrparm"},
    {functionId(kFnWriteScriptLine), "spwrline"}, {functionId(kFnPreparePromotion), "spprepar"},
    {functionId(kFnReadMembers), "sprdmbrs"},    {functionId(kFnCheckSqlOutcome), "spchksql"},
    {functionId(kFnBindPackages), "spbindpk"},   {functionId(kFnCopyTrimmed), "spcptrim"},
    {functionId(kFnConnectServer), "spconnec"},  {functionId(kFnFillSqlca), "spclisca"},
    {functionId(kFnReadConnectionInfo), "sprdconi"}, {functionId(kFnBlankSeparatedLogon), "splogonb"},
    {functionId(kFnCountedLogon), "splogonc"},   {functionId(kFnGrowTableList), "spgrotab"},
    {functionId(kFnGrowMemberList), "spgrombr"}, {functionId(kFnOrderMemberList), "spordmbr"},
    {functionId(kFnNewProcessedList), "spnewpol"}, {functionId(kFnAddProcessed), "spaddpob"},
    {functionId(kFnSetProcessedTableSpace), "spsetpts"}, {functionId(kFnFindProcessed), "spfndpob"},
    {functionId(kFnFreeProcessedList), "spfrepol"}, {functionId(kFnRegistrations), "spregist"},
    {functionId(kFnSubscriptionSet), "spsubset"}, {functionId(kFnAppVersion), "spappver"},
    {functionId(kFnMemberLoop), "spmbloop"},
};

// The names are registered when the library loads.
const bool g_registered = [] {
    // The constexpr table is complete before this initializer runs, and std::size picks up added
    // rows.
    sqltRegisterIdentifiers(kNames, std::size(kNames));
    // The value only gives the constant something to hold.
    return true;
}();

}  // namespace

}  // namespace satpromote
