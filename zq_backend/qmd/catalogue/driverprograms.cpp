/*
 * Turns a constant table of programs into stored definitions, one family per call. A row's texts
 * and parameter list are loaded first; then its rule may refresh a definition found by bean class
 * or program name, and only when that finds nothing is the program created. A creation refused as
 * a duplicate key falls back to the rule for the definition that holds the display name. One
 * program type object is carried from row to row, so neighbouring rows of the same type share a
 * lookup. Corrections are kept in two lists per row, one for the definition's parameters and one
 * for its instances'.
 */
#include "driverprograms.h"

#include "definitionrefresh.h"
#include "parmlistbuilders.h"
#include "sqlerrors.h"

namespace qmd {
namespace {

using F = DriverFamily;
using R = StoredRule;

// Parameter repairs: the midrange loads' sources, target and work file; the
// transformers' sources, blank values, target table spaces and
// program-managed output tables.
constexpr ParmCorrection kLoadFixes[] = {kSourceTablesToken, kTargetTableToken};
// Only the definition of the midrange insert gets the work file correction; its row gives
// kLoadFixes for the instances, so a work file stored in an instance is not touched.
constexpr ParmCorrection kLoadInsertFixes[] = {kEditionWorkFile, kSourceTablesToken,
                                               kTargetTableToken};
// For transformers whose source and target parameters need no correction, such as PERIODTABLE and
// SUBTOTAL; the same list serves the definition and its instances.
constexpr ParmCorrection kBlankFixes[] = {kBlankToEmpty};
constexpr ParmCorrection kSourceBlankFixes[] = {kSourceTablesToken, kBlankToEmpty};
// Goes with the instance list below: the definition takes outputTablesToken, the instances
// linkedOutputTablesToken, both with 9. A change of that number has to be made in both lists.
// ANOVA passes 3, so the two programs cannot share their lists.
constexpr ParmCorrection kChiSquareFixes[] = {kSourceTablesToken, outputTablesToken(9),
                                              kTargetWithSpaces, kBlankToEmpty};
constexpr ParmCorrection kChiSquareInstanceFixes[] = {
    kSourceTablesToken, linkedOutputTablesToken(9), kTargetWithSpaces, kBlankToEmpty};
constexpr ParmCorrection kAnovaFixes[] = {kSourceTablesToken, outputTablesToken(3),
                                          kTargetWithSpaces, kBlankToEmpty};
constexpr ParmCorrection kAnovaInstanceFixes[] = {
    kSourceTablesToken, linkedOutputTablesToken(3), kTargetWithSpaces, kBlankToEmpty};
// The definition's target is corrected here, but the PIVOTDATA row names kSourceBlankFixes for the
// instances, which leaves their targets as they are.
constexpr ParmCorrection kPivotFixes[] = {kSourceTablesToken, kTargetAlone, kBlankToEmpty};
// Shared by the definitions of REGRESSION and INVERTDATA. Their instances have lists of their own,
// so a correction added here does not reach the instances.
constexpr ParmCorrection kSpacesFixes[] = {kSourceTablesToken, kTargetWithSpaces, kBlankToEmpty};
// Unlike the definition's list, this one has no source tables correction, so the sources in
// regression instances stay as stored.
constexpr ParmCorrection kRegressionInstanceFixes[] = {kTargetWithSpaces, kBlankToEmpty};
constexpr ParmCorrection kInvertInstanceFixes[] = {kTargetWithSpaces, kSourceTablesToken,
                                                   kBlankToEmpty};

// Table order is writing order within a family, and it matters for the clean-data pair. The CLEAN
// row gives a stored definition of that program name the display name of message 45531 before
// CLEAN81 is created under message 45119. Were the rows swapped and the old definition still held
// 45119, CLEAN81 would be refused as a duplicate and, having no rule, skipped. Rows that name no
// rule (SAP, web traffic, notification, CLEAN81) leave a stored definition of their display name
// untouched. Keep rows of one type together, as each change of type costs a lookup.
constexpr DriverProgram kPrograms[] = {
    {.family = F::SapExtract,
     .program = {.name = msg(45497), .description = msg(45498), .programName = "sapdextr",
                 .beanClass = "SAPDataExtract", .build = populateSAPParms},
     .type = 10, .group = SAP_GROUP},
    {.family = F::WebTraffic,
     .program = {.name = msg(45512), .description = msg(45513), .programName = "java",
                 .beanClass = "WebTrafficPoll", .build = populateWEBParms},
     .type = 11, .group = WEB_GROUP},
    {.family = F::HostUtilities,
     .program = {.name = msg(45417), .description = msg(45418), .programName = "SYSPROC.MEDRAXUL",
                 .beanClass = "KVTWGXRunstats", .build = populateKYLARParms},
     .type = 4, .group = KVTKWB_UDPGROUP, .stored = R::ByBeanClass},
    {.family = F::HostUtilities,
     .program = {.name = msg(45419), .description = msg(45420), .programName = "SYSPROC.MEDRAXUL",
                 .beanClass = "KVTWGXReorg", .build = populateKYLARParms},
     .type = 4, .group = KVTKWB_UDPGROUP, .stored = R::ByBeanClass},
    {.family = F::HostUtilities,
     .program = {.name = msg(45492), .description = msg(45493), .programName = "SYSPROC.MEDRAXUL",
                 .beanClass = "KVTWGXUtility", .build = populateKYLARParms},
     .type = 4, .group = KVTKWB_UDPGROUP, .stored = R::ByBeanClassOnly},
    {.family = F::HostUtilities,
     .program = {.name = msg(45421), .description = msg(45422), .programName = "SYSPROC.MEDRAXUL",
                 .beanClass = "KVTWGXLoad", .build = populateKYLARParms},
     .type = 4, .group = KVTKWB_UDPGROUP, .stored = R::ByBeanClass},
    {.family = F::MidrangeLoads,
     .program = {.name = msg(45359), .description = msg(45360), .programName = "QRZT/ZQPLOADR",
                 .beanClass = "HUVEKLoadReplace", .build = populateHUVEKLOADRParms},
     .type = 2, .group = KVTJWV_UDPGROUP, .stored = R::MidrangeReplace,
     .definitionFixes = kLoadFixes, .instanceFixes = kLoadFixes},
    {.family = F::MidrangeLoads,
     .program = {.name = msg(45367), .description = msg(45368), .programName = "QRZT/ZQPLOADI",
                 .beanClass = "HUVEKLoadInsert", .build = populateHUVEKLOADIParms},
     .type = 2, .group = KVTJWV_UDPGROUP, .stored = R::MidrangeInsert,
     .definitionFixes = kLoadInsertFixes, .instanceFixes = kLoadFixes},
    // "  kvt": two blanks, then the command, for the four database scripts.
    {.family = F::DatabaseScripts,
     .program = {.name = msg(45330), .description = msg(45331), .programName = "  kvt",
                 .beanClass = "KVTXJWDataExport", .build = populateXJWScriptParms},
     .type = 8, .group = KVTXJW_UDPGROUP, .stored = R::Script},
    {.family = F::DatabaseScripts,
     .program = {.name = msg(45334), .description = msg(45335), .programName = "  kvt",
                 .beanClass = "KVTXJWRunstats", .build = populateXJWScriptParms},
     .type = 9, .group = KVTXJW_UDPGROUP, .stored = R::Script},
    {.family = F::DatabaseScripts,
     .program = {.name = msg(45336), .description = msg(45337), .programName = "  kvt",
                 .beanClass = "KVTXJWReorg", .build = populateXJWScriptParms},
     .type = 9, .group = KVTXJW_UDPGROUP, .stored = R::Script},
    {.family = F::DatabaseScripts,
     .program = {.name = msg(45338), .description = msg(45339), .programName = "  kvt",
                 .beanClass = "KVTXJWLoad", .build = populateXJWScriptParms},
     .type = 9, .group = KVTXJW_UDPGROUP, .stored = R::Script},
    // Type 6: linked to no group, whatever group it is given.
    {.family = F::Notification,
     .program = {.name = fixed("Notification Step - EMail"),
                 .description = fixed("Notification Step - EMail"), .programName = "zqpnotes",
                 .build = populateNotificationParms},
     .type = 6, .group = WARE_TRAMS},
    {.family = F::Transformers,
     .program = {.name = msg(45106), .description = msg(45107), .programName = "PERIODTABLE",
                 .form = "frmPeriodTable", .beanClass = "GeneratePeriodTable",
                 .build = populatePeriodParms},
     .type = 4, .group = WARE_TRAMS, .stored = R::Transformer, .definitionFixes = kBlankFixes,
     .instanceFixes = kBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45109), .description = msg(45110), .programName = "KEYTABLE",
                 .form = "frmKeyTable", .beanClass = "GenerateKeyTable",
                 .build = populateKeyTableParms},
     .type = 4, .group = WARE_TRAMS, .stored = R::Transformer, .definitionFixes = kBlankFixes,
     .instanceFixes = kBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45111), .description = msg(45112), .programName = "STATISTICS",
                 .form = "frmStatistics", .beanClass = "CalculateStatistics",
                 .build = populateStatisticsParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kSourceBlankFixes, .instanceFixes = kSourceBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45113), .description = msg(45114), .programName = "CORRELATION",
                 .form = "frmCorrelation", .beanClass = "Correlation",
                 .build = populateCorrelationParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kSourceBlankFixes, .instanceFixes = kSourceBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45115), .description = msg(45116), .programName = "SUBTOTAL",
                 .form = "frmSubTotal", .beanClass = "CalculateSubtotals",
                 .build = populateSubtotalParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kBlankFixes, .instanceFixes = kBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45117), .description = msg(45118), .programName = "CHISQUARE",
                 .form = "frmChiSquare", .beanClass = "ChiSquare",
                 .build = populateChiSquareParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kChiSquareFixes, .instanceFixes = kChiSquareInstanceFixes},
    // The earlier clean-data transformer, kept apart in the type-5 group.
    {.family = F::Transformers,
     .program = {.name = msg(45531), .description = msg(45120), .programName = "CLEAN",
                 .form = "frmClean", .beanClass = "TKLv72CleanData", .build = populateCleanParms},
     .type = 4, .group = KVT_OLD_KVTPROGRAMS, .stored = R::EarlierClean,
     .definitionFixes = kSourceBlankFixes, .instanceFixes = kSourceBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45119), .description = msg(45533), .programName = "CLEAN81",
                 .beanClass = "CleanData", .build = populateNewCleanParms},
     .type = 4, .group = WARE_TRAMS},
    {.family = F::Transformers,
     .program = {.name = msg(45121), .description = msg(45122), .programName = "ANOVA",
                 .form = "frmANOVA", .beanClass = "ANOVA", .build = populateAnovaParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kAnovaFixes, .instanceFixes = kAnovaInstanceFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45123), .description = msg(45124), .programName = "MOVINGAVERAGE",
                 .form = "frmMovingAvg", .beanClass = "MovingAverage",
                 .build = populateMovingAverageParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kBlankFixes, .instanceFixes = kBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45125), .description = msg(45126), .programName = "PIVOTDATA",
                 .form = "frmPivot", .beanClass = "PivotData", .build = populatePivotParms},
     .type = 4, .group = WARE_TRAMS, .stored = R::Transformer, .definitionFixes = kPivotFixes,
     .instanceFixes = kSourceBlankFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45127), .description = msg(45128), .programName = "REGRESSION",
                 .form = "frmRegression", .beanClass = "Regression",
                 .build = populateRegressionParms},
     .type = 4, .group = ZQP_STATS_GROUP, .stored = R::Transformer,
     .definitionFixes = kSpacesFixes, .instanceFixes = kRegressionInstanceFixes},
    {.family = F::Transformers,
     .program = {.name = msg(45129), .description = msg(45130), .programName = "INVERTDATA",
                 .form = "frmInvertData", .beanClass = "InvertData",
                 .build = populateInvertDataParms},
     .type = 4, .group = WARE_TRAMS, .stored = R::Transformer, .definitionFixes = kSpacesFixes,
     .instanceFixes = kInvertInstanceFixes},
};

// Creates the program, or refreshes the stored one by the row's rule.
ZQRC writeProgram(const DriverProgram& row, const DriverRun& run, ProgType& type) {
    // Loaded before any lookup, because the rules compare the stored definition with these values
    // and the host utility rule may store the freshly built list.
    BuiltinDefinition values;
    // The full program name goes in here, so the rules that search by program name look for the
    // same text that a creation would store.
    ZQRC rc = values.load(row.program, programNameOf(row, run.prefix));
    if (rc != 0) return rc;
    // Holds references to the locals and arguments of this call, so it must not be kept beyond it.
    const StoredProgram program{.row = row, .values = values, .run = run, .type = type};
    bool refreshed = false;
    // A definition that was found but could not be corrected gives both a failure and refreshed
    // set; either one ends the row here, so no second definition is created beside it. Code 0 with
    // refreshed unset means nothing was found, or that the rule acts only on a duplicate, and the
    // creation goes ahead.
    if (rc = refreshBeforeCreate(program, refreshed); rc != 0 || refreshed) return rc;
    rc = values.create(run.site, run.groups->byType(row.group), &type);
    // Only a duplicate key leads to the fallback; success and other failures are returned
    // unchanged. ByBeanClass gets here when no definition has the bean class but the display name
    // is taken. For rules without a duplicate step, such as DuplicateIgnored or EarlierClean,
    // refreshDuplicate gives code 0, so the refusal does not end the family.
    return rc.GetSecondaryCode() == kSqlDuplicateKey ? refreshDuplicate(program) : rc;
}

}  // namespace

// The view refers to the static table, so it stays valid for the whole run of the process.
std::span<const DriverProgram> driverPrograms() { return kPrograms; }

// With the prefix "abc", the transformer row "CLEAN" gives "ABC.CLEAN", while "sapdextr" comes
// back as it is and "  kvt" keeps its two leading blanks.
ZQSTRING programNameOf(const DriverProgram& row, const ZQSTRING& prefix) {
    const ZQSTRING word(row.program.programName);
    if (row.family != DriverFamily::Transformers) return word;
    // Upper-cased, as the release-8 migration looks the transformers up.
    ZQSTRING upper(prefix);
    // Only the prefix is converted; the words of the transformer rows are already upper case in
    // the table and must be entered that way.
    upper.toUpper();
    return upper + ZQSTRING(".") + word;
}

// Can be run again over a database that already has the programs: stored ones are met by their
// rules and give code 0 unless a lookup or correction fails.
ZQRC createDriverPrograms(DriverFamily family, const DriverRun& run) {
    // Declared outside the loop so that the type read for one row is still there for the next.
    ProgType type;
    for (const DriverProgram& row : kPrograms) {
        if (row.family != family) continue;
        // The validity test comes first, since before the first lookup there is no number to
        // compare. The database scripts have the types 8, 9, 9, 9 and so need two lookups for four
        // programs; the transformers are all of type 4 and need one.
        if (!type.isValid() || type.getProgNum() != row.type) {
            if (ZQRC rc = type.retrieveProgramNum(row.type); rc != 0) return rc;
        }
        // A failure leaves the later rows of the family untried. A duplicate that its rule has
        // dealt with is code 0, and the loop goes on.
        if (ZQRC rc = writeProgram(row, run, type); rc != 0) return rc;
    }
    return ZQRC();
}

}  // namespace qmd
