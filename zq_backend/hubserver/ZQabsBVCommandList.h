// ZQabsBVCommandList: the lists that work on one step and one of its
// editions (population, purges, replication, aliases, grants). Build takes
// the step's agent site as the list's site and builds every command from
// the step and edition, stopping at the first failure: 7023 when the site
// cannot be read, 7354 when the step has none, 7352 (the failing command's
// own result kept) when a command cannot be built.
#pragma once

#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQabsCommandList.h"

class BusinessView;

class ZQabsBVCommandList : public ZQabsCommandList {
public:
    ZQabsBVCommandList();
    ~ZQabsBVCommandList() override;

    virtual ZQRC Build(BusinessView* step, ZQBusinessEdition* edition);

    // The editions whose rows a population or replacement deletes.
    using EditionList = ZQLIST<ZQBusinessEdition>;

protected:
    // One deletion (essential, main path) per edition of the list, in its
    // order; with showEach, a line per edition in the server's log
    // whatever the trace level.
    void appendDeletions(const EditionList& editions, bool showEach = false);
    // The deletion of the rows of the edition being populated.
    void appendDeleteCurrent();
};
