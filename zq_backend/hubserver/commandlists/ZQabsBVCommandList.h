// ZQabsBVCommandList: the lists that work on one step and one of its
// editions (population, purges, replication, aliases, grants). Build takes
// the step's agent site as the list's site and builds every command from
// the step and edition, stopping at the first failure: 7023 when the site
// cannot be read, 7354 when the step has none, 7352 (the failing command's
// own result kept) when a command cannot be built.
#pragma once

#include <cstdint>

#include "ZQBusinessEdition.h"
#include "ZQLIST.h"
#include "ZQabsCommandList.h"

class BusinessView;
class ZQFetchAndInsertCommand;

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

    // The opening of the lists that read a file on the network: the
    // source's pre-access command, the file's describe, the target's and
    // the file's connections.
    void appendFlatFileOpening();
    // The opening of the lists that read a file fetched by FTP: the copy,
    // the describe of the local copy, the target's and the file's
    // connections.
    void appendFTPOpening();
    // The data part of a population: with a commit row count and a step
    // type other than 1 the insert first (the agent commits as it inserts,
    // so the old editions go only once the new rows are in) and the
    // deletions after it (each shown with showEach); otherwise the
    // deletions first, all in one unit of work. Returns the insert.
    ZQFetchAndInsertCommand* appendPopulationData(const EditionList& editions, std::uint32_t rowLimit,
                                                  std::int32_t commitRowCount, int stepType, bool showEach);
    // The data part of a replacement: the current edition's rows and the
    // editions' deleted, then the select and the insert without a row limit
    // or commit row count. Returns the insert.
    ZQFetchAndInsertCommand* appendReplacementData(const EditionList& editions);
    // Commit, roll back after a failure, then always disconnect the source
    // and the target.
    void appendSourceTargetClosing();
};
