// The nine columns of AGENTSITE after the common head, described once, in
// the order a row is written; the selects name them in orders of their own.
// AgentSiteCols_t is the row buffer a select binds.
#pragma once

#include <span>

#include "DIRId.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The names that the failures of agent sites carry: the source module
// (executable-name member) and the class (token 1).
inline constexpr const char* kAgentSiteModule = "QMDPAGST";
inline constexpr const char* kAgentSiteClass = "AgentSite";

namespace agentsitecol {

// The columns, in the order the row is written.
enum Id : int {
    siteOS, siteHostName, siteUserId, sitePassword, ZQdefault, BinarySitePassword, encrypted,
    contact, moduleName,
    kCount
};

using rowcol::Values;  // kCount values, in the write order

std::span<const rowcol::Spec> specs();
// The orders in which the selects name the columns: the loads of one site,
// retrieveDefault's, and the listings'.
std::span<const int> loadOrder();
std::span<const int> defaultOrder();
std::span<const int> listingOrder();

// "prefix.AgentSite" with the configured schema prefix.
ZQSTRING table();

}  // namespace agentsitecol


// The row buffer of a select, bound in the order given.
struct AgentSiteCols_t : rowcol::RowBuffer {
    AgentSiteCols_t() : RowBuffer(agentsitecol::specs()) {}
};
