// A load request of a cursor for the tests: the descriptor of a target
// table with its load parameters (file type '5' or '6', the statement as
// the first media list 'Q', options, partitioned-input and modifier
// sections), and their release.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LdReqDesc.h"
#include "catalogtestutil.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"

namespace xldtest {

inline char* poolText(cattest::Pool& p, const std::string& text) {
    void* b = nullptr;
    EXPECT_EQ(sqlogmblk(p.pool, text.size() + 1, 0, &b), 0);
    std::memcpy(b, text.c_str(), text.size() + 1);
    return static_cast<char*>(b);
}

// The descriptor of `table` (its names owned) with an empty catalog information.
inline LdReqDesc* tableRequest(cattest::Pool& p, const char* table, const char* schema = "KVTOWNER") {
    auto* d = p.make<LdReqDesc>();
    EXPECT_EQ(d->reset(p.pool, 0), 1);
    EXPECT_EQ(d->createTableInfo(), 0);
    EXPECT_EQ(d->createMembers(), 0);
    d->table = poolText(p, table);
    d->schema = poolText(p, schema);
    d->namesOwned = 1;
    return d;
}

// The load parameters of a cursor load of `statement` on `d`.
inline void addCursorParms(cattest::Pool& p, LdReqDesc* d, const std::string& statement, char fileType = '5') {
    EXPECT_EQ(d->createLoadParms(), 0);
    EXPECT_EQ(sqluCreateChild(p.pool, &d->loadParms->options), 0);
    EXPECT_EQ(sqluCreateChild(p.pool, &d->loadParms->mppInput), 0);
    EXPECT_EQ(sqluCreateChild(p.pool, &d->loadParms->media[0]), 0);
    EXPECT_EQ(d->createModifiers(), 0);
    d->loadParms->options->h.restartPhase = 'A';
    d->loadParms->fileType = fileType;
    d->requestWordA = SQLU_OPERATION_LOAD;
    d->action = 'I';
    sqluMediaSection* m = d->loadParms->media[0];
    EXPECT_EQ(m->initList('Q', 1), 0);
    // The entry's text is the section's, from its pool.
    const sqluMediaStatement q{uint32_t(statement.size()), poolText(p, statement)};
    std::memcpy(m->entry(0), &q, sizeof q);
}

inline void releaseRequest(cattest::Pool& p, LdReqDesc* d) {
    for (sqluCSection** s : {reinterpret_cast<sqluCSection**>(&d->loadParms->options),
                             reinterpret_cast<sqluCSection**>(&d->loadParms->mppInput),
                             reinterpret_cast<sqluCSection**>(&d->loadParms->media[0])}) {
        (void)(*s)->term();
        (void)sqlofmblkEx(*s);
        *s = nullptr;
    }
    p.drop(d);
}

}  // namespace xldtest
