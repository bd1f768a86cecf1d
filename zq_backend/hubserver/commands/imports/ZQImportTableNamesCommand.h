// ZQImportTableNamesCommand (code 18, "importTableNames"): asks the agent
// for the tables of a source's catalogue. The request carries the table
// filter list (the tables asked for, as the requester wrote them) and the
// filter flag, which the agent reads: bit 1 tables, bit 4 views, and bit
// 0x40000000 the registered replication sources as well, for which the
// command sends the register query in SQLStmt1 and its capture schema in
// SQLStmt2 (registerquery.h). Without that bit both statements are empty,
// whatever the source.
//
// The view filter is the flag's first two bits (1 and 4), the selection of
// the register query. A flat-file source has no register: with the bit,
// Build refuses it (7316) and nothing is sent.
//
// The reply replaces the request: its table list (and, with the bit, its
// replication table list) stays in the command's message, where the list
// reads it.
#pragma once

#include <cstdint>

#include "RWTValSlist.h"
#include "ZQJRTableNameData.h"
#include "ZQTableNameData.h"
#include "ZQabsIRCommand.h"

class ZQImportTableNamesCommand : public ZQabsIRCommand {
public:
    static constexpr std::int32_t kTables = 0x1;
    static constexpr std::int32_t kViews = 0x4;
    static constexpr std::int32_t kRegisteredSources = 0x40000000;

    ZQImportTableNamesCommand(const RWTValSlist<ZQTableNameData>& tableFilters,
                              const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag,
                              int executionType, int isEssential);
    ~ZQImportTableNamesCommand() override;

    using ZQabsIRCommand::Build;
    // The base's build; with the register bit the register query (7316 for
    // a flat-file source).
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, code 18, the filter list and flag, the statements.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    // The flag's bits 1 and 4.
    static std::int32_t ViewFilter(std::int32_t filterFlag) { return filterFlag & (kTables | kViews); }

    std::int32_t GetFilterFlag() const { return filterFlag; }
    std::int32_t GetViewFilter() const { return viewFilter; }
    const ZQSTRING& GetRegisterQuery() const { return registerQuery; }
    const ZQSTRING& GetCaptureSchema() const { return captureSchema; }

protected:
    RWTValSlist<ZQTableNameData> tableFilterList;
    RWTValSlist<ZQJRTableNameData> replicationTableList;
    std::int32_t filterFlag;
    ZQSTRING registerQuery;
    ZQSTRING captureSchema;
    std::int32_t viewFilter;
};
