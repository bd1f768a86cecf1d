// What the tests of a step's validation and promotion checks share: steps
// read anew from the control database (so that their collections see the
// rows written behind them), tables with one column, the persistent flag.
#pragma once

#include <memory>

#include "steplinktesting.h"

namespace steptest {

class StepCheckDatabase : public StepLinkDatabase {
protected:
    // The stored step of the name, read into a new object.
    std::unique_ptr<BusinessView> reread(const char* name) {
        auto bv = std::make_unique<BusinessView>();
        EXPECT_EQ(bv->retrieve(name), 0) << name;
        return bv;
    }
    // A table "schema.table" with one column under the source, transient
    // unless made persistent.
    std::unique_ptr<DataResource> columnTable(InformationResource& ir, const char* qualified,
                                              bool persistent = false) {
        auto dr = table(ir, qualified);
        (void)addColumn(*dr, "C1");
        if (persistent)
            exec("UPDATE " + text(db.table("DataResource")) + " SET persistentFlag = 1 WHERE rztid = '" + idOf(*dr) +
                 "'");
        return dr;
    }
    // A warehouse source that is not a warehouse, or of another sub-type.
    std::unique_ptr<InformationResource> source(const char* name, const char* dbName, const char* host,
                                                sdbType kind, int isWarehouse) {
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->setName(name), 0);
        EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        EXPECT_EQ(ir->setSubdbType(kind), 0);
        EXPECT_EQ(ir->setDbName(dbName), 0);
        EXPECT_EQ(ir->setHostName(host), 0);
        EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
        EXPECT_EQ(ir->create(1), 0) << name;
        return ir;
    }
    using StepDatabase::source;
};

}  // namespace steptest
