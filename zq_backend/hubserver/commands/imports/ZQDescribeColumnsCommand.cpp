#include "ZQDescribeColumnsCommand.h"

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ZQPSORTEDLIST.h"
#include "commandcodes.h"
#include "commandcolumns.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "steptables.h"

namespace {

// The code of a column listing that has no more rows.
constexpr int kNoMoreRows = 3142;

}  // namespace

ZQDescribeColumnsCommand::ZQDescribeColumnsCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQDescribeColumnsCommand::Constructor");
}

ZQDescribeColumnsCommand::ZQDescribeColumnsCommand(int executionType, int isEssential, const ZQSTRING& tableId)
    : ZQabsIRCommand(executionType, isEssential), tableId(tableId) {
    KernelTrace trace("ZQDescribeColumnsCommand::Constructor");
}

ZQDescribeColumnsCommand::~ZQDescribeColumnsCommand() { KernelTrace trace("ZQDescribeColumnsCommand::Destructor"); }

int ZQDescribeColumnsCommand::GetCommandType() const { return AGENT_DESCRIBE_COLUMNS; }

ZQRC ZQDescribeColumnsCommand::appendColumn(const Attribute& column) {
    ZQAttributeData record;
    record.SetTableName(column.getDRName());
    record.SetColumnName(column.getName());
    record.Offset = column.getOffset();
    ZQRC rc = typedColumnRecord(column, record);
    if (rc == 0) columnList.append(std::move(record));
    return rc;
}

void ZQDescribeColumnsCommand::takeFileFields(const DataResource& table) {
    agentMessage.FlatFileType = static_cast<std::int32_t>(table.getFileType());
    agentMessage.FlatFileFlag = table.getFirstLineNames();
}

ZQRC ZQDescribeColumnsCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQDescribeColumnsCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    DataResource* table = step ? firstSourceTable(*step, rc) : nullptr;
    if (rc != 0 || !table) {
        report(logQMDError, rc, kMethod, srvcode::kFirstSourceTableNotRead);
        return rc;
    }
    ZQPSORTEDLIST<Attribute>* columns = table->sync_getSortedAttributeList(rc);
    if (rc != 0 || !columns) {
        report(logQMDError, rc, kMethod, srvcode::kColumnsNotRead);
        return rc;
    }
    // The file fields follow each column: a table without columns leaves them.
    for (std::size_t i = 0; i < columns->entries(); ++i) {
        if (rc = appendColumn(*(*columns)[i]); rc != 0) {
            report(logQMDError, rc, kMethod, srvcode::kColumnsNotRead);
            return rc;
        }
        takeFileFields(*table);
    }
    return rc;
}

ZQRC ZQDescribeColumnsCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQDescribeColumnsCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0) return rc;
    DataResource table;
    DIRId id(tableId);
    rc = table.sync_retrieveId(id);
    if (rc == 0) {
        Attribute column;
        rc = column.sync_listFirstDR(&table);
        while (rc == 0) {
            if (rc = appendColumn(column); rc != 0) break;
            rc = column.sync_listNext();
        }
        if (rc.GetCode() == kNoMoreRows) rc = ZQRC();
    }
    if (rc != 0) {
        report(logQMDError, rc, kMethod, srvcode::kColumnsNotRead);
        return rc;
    }
    takeFileFields(table);
    return rc;
}

ZQRC ZQDescribeColumnsCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQDescribeColumnsCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.InputDataList = columnList;
    agentMessage.SetSubCommand(AGENT_DESCRIBE_COLUMNS);
    return rc;
}
