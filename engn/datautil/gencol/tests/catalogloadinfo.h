// A table's catalog information as a load's catalog step gathers it (its
// identity and generated columns, their section), for a load through the
// table driver that computes them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LdReqDesc.h"
#include "catalogtestutil.h"
#include "sqluCatalog.h"
#include "sqluTableInfo.h"

namespace gencoltest {

// Calls `use` with the information of KVTOWNER.`name`, freed afterwards.
inline void withCatalogInfo(sqle_agent_privatecb* agent, const std::string& name,
                            const std::function<void(sqluTableInfo*)>& use) {
    cattest::Pool p;
    auto* d = p.make<LdReqDesc>();
    ASSERT_EQ(d->reset(p.pool, 0), 1);
    ASSERT_EQ(d->createTableInfo(), 0);
    ASSERT_EQ(d->createMembers(), 0);
    std::string table = name, schema = "KVTOWNER";
    d->table = table.data();
    d->schema = schema.data();
    sqluTableInfo* info = d->tableInfo;
    sqlca cat{};
    EXPECT_EQ(info->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &cat), 0) << cat.sqlcode;
    EXPECT_EQ(sqluGetCatalogInfo(info, agent, d->table, 0, 0, nullptr, d, &cat), 0) << cat.sqlcode;
    if (cat.sqlcode >= 0) use(info);
    d->table = d->schema = nullptr;
    p.drop(d);
}

}  // namespace gencoltest
