// The parameter lists of the replication programs. No parameter has a
// description; the one at order 4 holds the control server's password. The
// replication steps read these parameters by order number.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

// Orders 1 to 9 of both lists: the control server, its user and password,
// the subscription set and the apply options.
constexpr ParmRow kReplicationControl[] = {
    {.order = 1, .name = msg(45376)},
    {.order = 2, .name = msg(45384)},
    {.order = 3, .name = msg(45385)},
    {.order = 4, .name = fixed("CDBPASSWORD"), .type = PASSWORD},
    {.order = 5, .name = fixed("REPL_Subscription_Set")},
    {.order = 6, .name = msg(45387)},
    {.order = 7, .name = msg(45388)},
    {.order = 8, .name = msg(45389), .data = "30"},
    {.order = 9, .name = msg(45390)},
};

constexpr ParmRow kBaseAggregateParms[] = {
    {.order = 10, .name = msg(45523), .data = "JVB"},
    {.order = 11, .name = msg(45524), .data = "0801"},
    {.order = 12, .name = msg(45525), .data = "0801"},
    {.order = 13, .name = msg(45526)},
    {.order = 14, .name = msg(45527)},
    {.order = 15, .name = msg(45528)},
    {.order = 16, .name = msg(45529)},
};

constexpr ParmRow kStagingTableParms[] = {
    {.order = 10, .name = msg(45397), .data = "Y"},
    {.order = 11, .name = msg(45398), .data = "Y"},
    {.order = 12, .name = msg(45399), .data = "N"},
    {.order = 13, .name = msg(45400), .data = "N"},
    {.order = 14, .name = msg(45416), .data = "N"},
    {.order = 15, .name = fixed("Capture Schema"), .data = "JVB"},
    {.order = 16, .name = fixed("Control Server Arch Level"), .data = "0801"},
    {.order = 17, .name = fixed("Source Server Arch Level"), .data = "0801"},
    {.order = 18, .name = fixed("Control Server Create Subscription SQL")},
    {.order = 19, .name = fixed("Source Server Create Subscription SQL")},
    {.order = 20, .name = fixed("Control Server Delete Subscription SQL")},
    {.order = 21, .name = fixed("Source Server Delete Subscription SQL")},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateBaseAggregateParms",
     .build = populateBaseAggregateParms,
     .head = kReplicationControl,
     .rows = kBaseAggregateParms},
    {.builder = "populateStagingTableParms",
     .build = populateStagingTableParms,
     .head = kReplicationControl,
     .rows = kStagingTableParms},
};

}  // namespace

std::span<const ParmListTable> replicationParmLists() { return kLists; }

std::span<const ParmRow> replicationControlParms() {
    return std::span<const ParmRow>(kStagingTableParms).last(7);
}

}  // namespace qmd

ZQRC populateBaseAggregateParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kReplicationControl, qmd::kBaseAggregateParms, list);
}

ZQRC populateStagingTableParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kReplicationControl, qmd::kStagingTableParms, list);
}
