// The parameter list of the host utility programs: the arguments of the host
// database's utility procedure, in its order, under their own names, with
// no description and no default.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

constexpr ParmRow kKYLARParms[] = {
    {.order = 1, .name = fixed("UTILITY_ID")},
    {.order = 2, .name = fixed("RESTART")},
    {.order = 3, .name = fixed("UTSTMT")},
    {.order = 4, .name = fixed("RETCODE")},
    {.order = 5, .name = fixed("UTILITY_NAME")},
    {.order = 6, .name = fixed("RECDSN")},
    {.order = 7, .name = fixed("RECDEVT")},
    {.order = 8, .name = fixed("RECSPACE")},
    {.order = 9, .name = fixed("DISCDSN")},
    {.order = 10, .name = fixed("DISCDEVT")},
    {.order = 11, .name = fixed("DISCSPACE")},
    {.order = 12, .name = fixed("PNCHDSN")},
    {.order = 13, .name = fixed("PNCHDEVT")},
    {.order = 14, .name = fixed("PNCHSPACE")},
    {.order = 15, .name = fixed("COPYDSN1")},
    {.order = 16, .name = fixed("COPYDEVT1")},
    {.order = 17, .name = fixed("COPYSPACE1")},
    {.order = 18, .name = fixed("COPYDSN2")},
    {.order = 19, .name = fixed("COPYDEVT2")},
    {.order = 20, .name = fixed("COPYSPACE2")},
    {.order = 21, .name = fixed("RCPYDSN1")},
    {.order = 22, .name = fixed("RCPYDEVT1")},
    {.order = 23, .name = fixed("RCPYSPACE1")},
    {.order = 24, .name = fixed("RCPYDSN2")},
    {.order = 25, .name = fixed("RCPYDEVT2")},
    {.order = 26, .name = fixed("RCPYSPACE2")},
    {.order = 27, .name = fixed("WORKDSN1")},
    {.order = 28, .name = fixed("WORKDEVT1")},
    {.order = 29, .name = fixed("WORKSPACE1")},
    {.order = 30, .name = fixed("WORKDSN2")},
    {.order = 31, .name = fixed("WORKDEVT2")},
    {.order = 32, .name = fixed("WORKSPACE2")},
    {.order = 33, .name = fixed("MAPDSN")},
    {.order = 34, .name = fixed("MAPDEVT")},
    {.order = 35, .name = fixed("MAPSPACE")},
    {.order = 36, .name = fixed("ERRDSN")},
    {.order = 37, .name = fixed("ERRDEVT")},
    {.order = 38, .name = fixed("ERRSPACE")},
    {.order = 39, .name = fixed("FILTRDSN")},
    {.order = 40, .name = fixed("FILTRDEVT")},
    {.order = 41, .name = fixed("FILTRSPACE")},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateKYLARParms", .build = populateKYLARParms, .rows = kKYLARParms},
};

}  // namespace

std::span<const ParmListTable> hostUtilityParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateKYLARParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kKYLARParms, list);
}
