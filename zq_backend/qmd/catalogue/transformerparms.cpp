// The parameter lists of the thirteen transformer programs. Names and
// descriptions are message texts; the default data are system keywords and
// the edition token "&cur_edtn", stored as text and replaced when a step runs.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

// The target table with its table space and its index table space: one
// default of 41 characters.
constexpr const char* kTargetWithSpaces = "&TTBN,&TARGETTABLESPACE,&TARGETTABLEINDEX";

// Orders are written out, not taken from the position in the array, so a row inserted in the
// middle means renumbering those after it. Rows without .data keep the default of ParmRow; here
// just orders 1 and 3 set one. From order 4 on, one message serves as both name and description.
constexpr ParmRow kPeriodParms[] = {
    {.order = 1, .name = msg(45031), .description = msg(45135), .data = "&TTBN"},
    {.order = 2, .name = msg(45136), .description = msg(45137)},
    {.order = 3, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 4, .name = msg(45281), .description = msg(45281)},
    {.order = 5, .name = msg(45282), .description = msg(45282)},
    {.order = 6, .name = msg(45283), .description = msg(45283)},
    {.order = 7, .name = msg(45284), .description = msg(45284)},
    {.order = 8, .name = msg(45285), .description = msg(45285)},
    {.order = 9, .name = msg(45286), .description = msg(45286)},
    {.order = 10, .name = msg(45287), .description = msg(45287)},
    {.order = 11, .name = msg(45288), .description = msg(45288)},
    {.order = 12, .name = msg(45289), .description = msg(45289)},
    {.order = 13, .name = msg(45290), .description = msg(45290)},
    {.order = 14, .name = msg(45291), .description = msg(45291)},
    {.order = 15, .name = msg(45292), .description = msg(45292)},
};

// Orders 2 and 3 are the same as in kPeriodParms, but order 1 is described by its own name text
// 45031 instead of 45135. The two tables therefore can't share that row without changing a stored
// description.
constexpr ParmRow kKeyTableParms[] = {
    {.order = 1, .name = msg(45031), .description = msg(45031), .data = "&TTBN"},
    {.order = 2, .name = msg(45136), .description = msg(45137)},
    {.order = 3, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 4, .name = msg(45293), .description = msg(45293)},
    {.order = 5, .name = msg(45294), .description = msg(45294)},
    {.order = 6, .name = msg(45295), .description = msg(45295)},
    {.order = 7, .name = msg(45296), .description = msg(45296)},
    {.order = 8, .name = msg(45297), .description = msg(45297)},
    {.order = 9, .name = msg(45298), .description = msg(45298)},
};

// The source default "&STBNS" takes order 1, which moves the target to 2 and the edition to 4, one
// later than in the two tables above. As in kKeyTableParms, message 45031 is both name and
// description of the target.
constexpr ParmRow kStatisticsParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45031), .data = "&TTBN"},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45140), .description = msg(45140)},
    {.order = 6, .name = msg(45299), .description = msg(45299)},
};

// The first four rows differ from kStatisticsParms in the target's description alone, 45135 here.
// Order 5 reuses the name 45140 but has a description of its own, 45141, where the statistics list
// repeats the name.
constexpr ParmRow kCorrelationParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = "&TTBN"},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45140), .description = msg(45141)},
    {.order = 6, .name = msg(45142), .description = msg(45143)},
};

// There is no "&STBNS" row, so the target is order 1 and the edition order 3. The target has the
// text pair 45144 and 45145, which kMovingAverageParms uses as well; a change to those messages
// shows in both lists.
constexpr ParmRow kSubtotalParms[] = {
    {.order = 1, .name = msg(45144), .description = msg(45145), .data = "&TTBN"},
    {.order = 2, .name = msg(45136), .description = msg(45137)},
    {.order = 3, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 4, .name = msg(45146), .description = msg(45147)},
    {.order = 5, .name = msg(45142), .description = msg(45143)},
    {.order = 6, .name = msg(45148), .description = msg(45149)},
};

// Order 2 packs three comma-separated keywords into one parameter, so the table space and index
// space take no orders of their own and the edition stays at 4. The second output default,
// "&UDPMPUTS", comes last, at order 9.
constexpr ParmRow kChiSquareParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = kTargetWithSpaces},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45150), .description = msg(45151)},
    {.order = 6, .name = msg(45152), .description = msg(45153)},
    {.order = 7, .name = msg(45154), .description = msg(45154)},
    {.order = 8, .name = msg(45156), .description = msg(45157)},
    {.order = 9, .name = msg(45158), .description = msg(45158), .data = "&UDPMPUTS"},
};

// These five rows are also the first five of kNewCleanParms. The arrays are separate, so an edit
// meant for both has to be made twice.
constexpr ParmRow kCleanParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = "&TTBN"},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45160), .description = msg(45161)},
};

// Keeps orders 1 to 5 as in kCleanParms and adds 6 and 7 behind them, so an order up to 5 means
// the same parameter in both lists. The added rows have no default and use one message for name
// and description.
constexpr ParmRow kNewCleanParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = "&TTBN"},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45160), .description = msg(45161)},
    {.order = 6, .name = msg(45521), .description = msg(45521)},
    {.order = 7, .name = msg(45522), .description = msg(45522)},
};

// Two output parameters with defaults stand before the edition: the three-keyword target at order
// 2 and "&UDPMPUTS" at order 3. That puts the edition at order 5, not 4 as in the other lists that
// have a source and one target. Name 45150 is shared with kChiSquareParms, but its description
// here is 45166.
constexpr ParmRow kAnovaParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45162), .description = msg(45163), .data = kTargetWithSpaces},
    {.order = 3, .name = msg(45164), .description = msg(45165), .data = "&UDPMPUTS"},
    {.order = 4, .name = msg(45136), .description = msg(45137)},
    {.order = 5, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 6, .name = msg(45150), .description = msg(45166)},
    {.order = 7, .name = msg(45142), .description = msg(45143)},
};

// Starts with the same three rows as kSubtotalParms. Name 45148 occurs in both lists too, at order
// 5 here and 6 there, with description 45169 in place of 45149, so the name text alone does not
// settle the description.
constexpr ParmRow kMovingAverageParms[] = {
    {.order = 1, .name = msg(45144), .description = msg(45145), .data = "&TTBN"},
    {.order = 2, .name = msg(45136), .description = msg(45137)},
    {.order = 3, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 4, .name = msg(45167), .description = msg(45168)},
    {.order = 5, .name = msg(45148), .description = msg(45169)},
};

// Orders 1 to 4 are the same rows as in kCorrelationParms; the four after them have no default.
// The last pair, 45176 and 45177, returns as order 6 of kInvertDataParms.
constexpr ParmRow kPivotParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = "&TTBN"},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45170), .description = msg(45171)},
    {.order = 6, .name = msg(45172), .description = msg(45173)},
    {.order = 7, .name = msg(45174), .description = msg(45175)},
    {.order = 8, .name = msg(45176), .description = msg(45177)},
};

// Three output rows follow the source, so the edition moves to order 6. Only the first of them,
// order 2, has a default. Order 3 has the texts 45162 and 45163 that kAnovaParms gives its order
// 2, but here without the three-keyword default.
constexpr ParmRow kRegressionParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45178), .description = msg(45179), .data = kTargetWithSpaces},
    {.order = 3, .name = msg(45162), .description = msg(45163)},
    {.order = 4, .name = msg(45180), .description = msg(45181)},
    {.order = 5, .name = msg(45136), .description = msg(45137)},
    {.order = 6, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 7, .name = msg(45182), .description = msg(45183)},
    {.order = 8, .name = msg(45184), .description = msg(45185)},
};

// The target takes the three-keyword default, as in the chi-square list, while the edition keeps
// order 4. Orders 5 and 6 are left without a default.
constexpr ParmRow kInvertDataParms[] = {
    {.order = 1, .name = msg(45133), .description = msg(45134), .data = "&STBNS"},
    {.order = 2, .name = msg(45031), .description = msg(45135), .data = kTargetWithSpaces},
    {.order = 3, .name = msg(45136), .description = msg(45137)},
    {.order = 4, .name = msg(45138), .description = msg(45139), .data = "&cur_edtn"},
    {.order = 5, .name = msg(45186), .description = msg(45187)},
    {.order = 6, .name = msg(45176), .description = msg(45177)},
};

// Ties the name of a builder to its function and to the rows that function passes on, so code can
// walk the lists without calling the builders by name. The head of a table is not set here, so the
// rows stand for the complete list. A new list needs an entry here and a function below, both
// naming the same array; otherwise the table and the built list drift apart.
constexpr ParmListTable kLists[] = {
    {.builder = "populatePeriodParms", .build = populatePeriodParms, .rows = kPeriodParms},
    {.builder = "populateKeyTableParms", .build = populateKeyTableParms, .rows = kKeyTableParms},
    {.builder = "populateStatisticsParms",
     .build = populateStatisticsParms,
     .rows = kStatisticsParms},
    {.builder = "populateCorrelationParms",
     .build = populateCorrelationParms,
     .rows = kCorrelationParms},
    {.builder = "populateSubtotalParms", .build = populateSubtotalParms, .rows = kSubtotalParms},
    {.builder = "populateChiSquareParms", .build = populateChiSquareParms, .rows = kChiSquareParms},
    {.builder = "populateCleanParms", .build = populateCleanParms, .rows = kCleanParms},
    {.builder = "populateNewCleanParms", .build = populateNewCleanParms, .rows = kNewCleanParms},
    {.builder = "populateAnovaParms", .build = populateAnovaParms, .rows = kAnovaParms},
    {.builder = "populateMovingAverageParms",
     .build = populateMovingAverageParms,
     .rows = kMovingAverageParms},
    {.builder = "populatePivotParms", .build = populatePivotParms, .rows = kPivotParms},
    {.builder = "populateRegressionParms",
     .build = populateRegressionParms,
     .rows = kRegressionParms},
    {.builder = "populateInvertDataParms",
     .build = populateInvertDataParms,
     .rows = kInvertDataParms},
};

}  // namespace

// The span refers to the static array, so it stays valid for the whole run and nothing is copied.
std::span<const ParmListTable> transformerParmLists() { return kLists; }

}  // namespace qmd

// The builders stand outside the qmd namespace, while their rows are private to it and to this
// source. This one and those below differ just in the array they pass; the code of buildParmList
// is returned as it comes.
ZQRC populatePeriodParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kPeriodParms, list);
}

ZQRC populateKeyTableParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kKeyTableParms, list);
}

ZQRC populateStatisticsParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kStatisticsParms, list);
}

ZQRC populateCorrelationParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kCorrelationParms, list);
}

ZQRC populateSubtotalParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kSubtotalParms, list);
}

ZQRC populateChiSquareParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kChiSquareParms, list);
}

ZQRC populateCleanParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kCleanParms, list);
}

// Passes its own seven rows and does not call populateCleanParms first, so the shared five are not
// added twice.
ZQRC populateNewCleanParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kNewCleanParms, list);
}

ZQRC populateAnovaParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kAnovaParms, list);
}

ZQRC populateMovingAverageParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kMovingAverageParms, list);
}

ZQRC populatePivotParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kPivotParms, list);
}

ZQRC populateRegressionParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kRegressionParms, list);
}

// Uses the same array as its entry in kLists, so a row added there reaches both.
ZQRC populateInvertDataParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kInvertDataParms, list);
}
