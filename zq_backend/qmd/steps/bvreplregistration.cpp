// The rows of a replication step on its source server: the pruning control
// of its subscription member and, for a staging-table target, its
// registration as a source or as the internal staging table of its source.
#include "BusinessView.h"
#include "bvreplication.h"

using bvrepl::literal;
using bvrepl::quoted;

ZQSTRING BusinessView::getCreateJRPruneControlSQL() {
    const ZQSTRING control = getJRControlServerName();
    return bvrepl::insert(
        "JVB.JQZSNAP_PRUNCNTL",
        {"TARGET_SERVER", "TARGET_OWNER", "TARGET_TABLE", "SYNCHTIME", "SYNCHPOINT", "SOURCE_OWNER", "SOURCE_TABLE",
         "SOURCE_VIEW_QUAL", "APPLY_QUAL", "SET_NAME", "CNTL_SERVER", "TARGET_STRUCTURE", "CNTL_ALIAS"},
        {literal(getJRTargetServerName()), literal(getJRxTargetTableSchema()), quoted(getJRxTargetTableName()), "NULL",
         "NULL", literal(getJRxSourceTableSchema()), quoted(getJRxSourceTableName()), getJRxSourceViewQual_Text(),
         literal(getJRApplyQual()), literal(getJRSubscriptionSetName()), literal(control),
         getJRxTargetTableType_Text(), literal(bvrepl::alias(control))});
}

ZQSTRING BusinessView::getCreateJRRegisterTableSQL() {
    if (getJRxTargetTableType() != bvrepl::kStagingTable) return ZQSTRING();
    const int complete = getJRxCCDComplete();
    if (complete == 1 && getJRxRegisterAsExternalSource() == 1) {
        const ZQSTRING schema = literal(getJRxTargetTableSchema());
        const ZQSTRING table = quoted(getJRxTargetTableName());
        return bvrepl::insert(
            "JVB.JQZSNAP_REGISTER",
            {"SOURCE_OWNER", "SOURCE_TABLE", "SOURCE_VIEW_QUAL", "GLOBAL_RECORD", "SOURCE_STRUCTURE",
             "SOURCE_CONDENSED", "SOURCE_COMPLETE", "CD_OWNER", "CD_TABLE", "PHYS_CHANGE_OWNER", "PHYS_CHANGE_TABLE",
             "CD_OLD_SYNCHPOINT", "CD_NEW_SYNCHPOINT", "DISABLE_REFRESH", "CCD_OWNER", "CCD_TABLE",
             "CCD_OLD_SYNCHPOINT", "SYNCHPOINT", "SYNCHTIME", "CCD_CONDENSED", "CCD_COMPLETE", "ARCH_LEVEL",
             "DESCRIPTION", "BEFORE_IMG_PREFIX", "CONFLICT_LEVEL", "PARTITION_KEYS_CHG"},
            {schema, table, "0", literal("N"), getJRxTargetTableType_Text(), literal(getJRxTargetCondensed_Text()),
             literal(getJRxTargetComplete_Text()), "NULL", "NULL", schema, table, "NULL", "NULL", "0", "NULL", "NULL",
             "NULL", "NULL", "NULL", "NULL", "NULL", literal("0201"), "NULL", literal(getJRxBeforeImagePrefix()),
             literal("0"), literal("N")});
    }
    if (complete == 0 && getJRxRegisterAsInternalCCD() == 1) {
        return "UPDATE JVB.JQZSNAP_REGISTER SET CCD_OWNER = " + literal(getJRxTargetTableSchema()) +
               ", CCD_TABLE = " + quoted(getJRxTargetTableName()) +
               ", CCD_CONDENSED = " + literal(getJRxTargetCondensed_Text()) +
               ", CCD_COMPLETE = " + literal(getJRxTargetComplete_Text()) +
               ", CCD_OLD_SYNCHPOINT = NULL WHERE SOURCE_OWNER = " + literal(getJRxSourceTableSchema()) +
               " AND SOURCE_TABLE = " + quoted(getJRxSourceTableName()) +
               " AND CD_OWNER = " + literal(getJRxCDTableSchema()) + " AND CD_TABLE = " + quoted(getJRxCDTableName()) +
               ";";
    }
    return ZQSTRING();
}
