// ZQImportJRTableNamesCommand (code 39, "importJRTableNames"): asks the
// agent for the registered replication sources of a source: SQLStmt1
// carries the register query for the filters of the replication table list
// and the whole filter flag, SQLStmt2 its capture schema (registerquery.h).
// The reply's replication table list stays in the command's message.
#pragma once

#include <cstdint>

#include "RWTValSlist.h"
#include "ZQJRTableNameData.h"
#include "ZQabsIRCommand.h"

class ZQImportJRTableNamesCommand : public ZQabsIRCommand {
public:
    ZQImportJRTableNamesCommand(const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag,
                                int executionType, int isEssential);
    ~ZQImportJRTableNamesCommand() override;

    using ZQabsIRCommand::Build;
    // The base's build, then the register query (7316 for a flat-file source).
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, code 39 and the two statements.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetRegisterQuery() const { return registerQuery; }
    const ZQSTRING& GetCaptureSchema() const { return captureSchema; }
    std::int32_t GetFilterFlag() const { return filterFlag; }

protected:
    RWTValSlist<ZQJRTableNameData> replicationTableList;
    ZQSTRING registerQuery;
    ZQSTRING captureSchema;
    std::int32_t filterFlag;
};
