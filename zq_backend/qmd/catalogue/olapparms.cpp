// The parameter lists of the OLAP programs: data loads, outline updates and
// calculations. Every list holds the five parameters that reach the OLAP
// server (the fifth is its password), at orders 1 to 5 or, in the free-text
// load, 2 to 6.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

// The OLAP server, application, database, user ID and password: orders 1 to
// 5 of every list but the free-text load's.
constexpr ParmRow kOlapServer[] = {
    {.order = 1, .name = msg(45259), .description = msg(45259)},
    {.order = 2, .name = msg(45260), .description = msg(45260)},
    {.order = 3, .name = msg(45261), .description = msg(45261)},
    {.order = 4, .name = msg(45262), .description = msg(45262)},
    {.order = 5, .name = msg(45263), .description = msg(45263), .type = PASSWORD},
};

// The complete list, passed to the builder without a head. kOlapServer cannot go in front of it,
// because its rows carry fixed order numbers from 1 and order 1 is taken here by the &STBNS
// parameter; the same five messages are therefore written out one order higher.
constexpr ParmRow kEssData1Parms[] = {
    {.order = 1, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 2, .name = msg(45259), .description = msg(45259)},
    {.order = 3, .name = msg(45260), .description = msg(45260)},
    {.order = 4, .name = msg(45261), .description = msg(45261)},
    {.order = 5, .name = msg(45262), .description = msg(45262)},
    {.order = 6, .name = msg(45263), .description = msg(45263), .type = PASSWORD},
};

// These rows follow kOlapServer, so they begin at order 6: nothing renumbers them, and the
// finished list runs from 1 to 10.
constexpr ParmRow kEssData2Parms[] = {
    {.order = 6, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 7, .name = msg(45264), .description = msg(45265)},
    {.order = 8, .name = msg(45266), .description = msg(45267)},
    {.order = 9, .name = msg(45268), .description = msg(45269)},
    {.order = 10, .name = msg(45270), .description = msg(45270)},
};

// Differs from kEssData2Parms only at orders 6 and 7, which default to &SUID and &SPWD; orders 8
// to 10 are the same rows.
constexpr ParmRow kEssData3Parms[] = {
    {.order = 6, .name = msg(45035), .description = msg(45035), .data = "&SUID"},
    {.order = 7, .name = msg(45036), .description = msg(45036), .data = "&SPWD"},
    {.order = 8, .name = msg(45266), .description = msg(45267)},
    {.order = 9, .name = msg(45268), .description = msg(45269)},
    {.order = 10, .name = msg(45270), .description = msg(45270)},
};

// Message 45270 sits at order 8 here but at order 10 in kEssData2Parms and kEssData3Parms, so an
// order number identifies a parameter only within its own list.
constexpr ParmRow kEssData4Parms[] = {
    {.order = 6, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 7, .name = msg(45264), .description = msg(45265)},
    {.order = 8, .name = msg(45270), .description = msg(45270)},
};

// The rows of kEssData2Parms without its last, which makes nine parameters with the head.
constexpr ParmRow kEssOtl1Parms[] = {
    {.order = 6, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 7, .name = msg(45264), .description = msg(45265)},
    {.order = 8, .name = msg(45266), .description = msg(45267)},
    {.order = 9, .name = msg(45268), .description = msg(45269)},
};

// The first four rows of kEssData3Parms, held separately, so a change to one table does not reach
// the other.
constexpr ParmRow kEssOtl2Parms[] = {
    {.order = 6, .name = msg(45035), .description = msg(45035), .data = "&SUID"},
    {.order = 7, .name = msg(45036), .description = msg(45036), .data = "&SPWD"},
    {.order = 8, .name = msg(45266), .description = msg(45267)},
    {.order = 9, .name = msg(45268), .description = msg(45269)},
};

// Neither row sets default data or a type, so both parameters get empty data and stay CHARACTER.
constexpr ParmRow kEssCalc2Parms[] = {
    {.order = 6, .name = msg(45272), .description = msg(45273)},
    {.order = 7, .name = msg(45274), .description = msg(45275)},
};

// Repeats what the populate functions below pass to buildParmList, so a table exchanged in one
// place must be exchanged in the other. The two entries without a head, for essdata1 and esscalc1,
// have their whole list in rows.
constexpr ParmListTable kLists[] = {
    {.builder = "populateEssData1Parms", .build = populateEssData1Parms, .rows = kEssData1Parms},
    {.builder = "populateEssData2Parms",
     .build = populateEssData2Parms,
     .head = kOlapServer,
     .rows = kEssData2Parms},
    {.builder = "populateEssData3Parms",
     .build = populateEssData3Parms,
     .head = kOlapServer,
     .rows = kEssData3Parms},
    {.builder = "populateEssData4Parms",
     .build = populateEssData4Parms,
     .head = kOlapServer,
     .rows = kEssData4Parms},
    {.builder = "populateEssOtl1Parms",
     .build = populateEssOtl1Parms,
     .head = kOlapServer,
     .rows = kEssOtl1Parms},
    {.builder = "populateEssOtl2Parms",
     .build = populateEssOtl2Parms,
     .head = kOlapServer,
     .rows = kEssOtl2Parms},
    {.builder = "populateEssCalc1Parms", .build = populateEssCalc1Parms, .rows = kOlapServer},
    {.builder = "populateEssCalc2Parms",
     .build = populateEssCalc2Parms,
     .head = kOlapServer,
     .rows = kEssCalc2Parms},
};

}  // namespace

// The span views a constant array of static storage, so it stays valid after the return.
std::span<const ParmListTable> olapParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateEssData1Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kEssData1Parms, list);
}

// The head goes in first, and when one of its setters fails the rows are not tried. The list is
// not cleared: a call on one that already holds parameters adds ten more behind them.
ZQRC populateEssData2Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssData2Parms, list);
}

ZQRC populateEssData3Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssData3Parms, list);
}

ZQRC populateEssData4Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssData4Parms, list);
}

ZQRC populateEssOtl1Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssOtl1Parms, list);
}

ZQRC populateEssOtl2Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssOtl2Parms, list);
}

// Uses the overload without a head, since kOlapServer is the whole list here: five parameters.
ZQRC populateEssCalc1Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, list);
}

// Appends orders 1 to 5, then the two rows of kEssCalc2Parms as 6 and 7.
ZQRC populateEssCalc2Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kOlapServer, qmd::kEssCalc2Parms, list);
}
