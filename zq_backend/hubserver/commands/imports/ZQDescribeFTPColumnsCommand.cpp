#include "ZQDescribeFTPColumnsCommand.h"

#include "kerneltrace.h"

ZQDescribeFTPColumnsCommand::ZQDescribeFTPColumnsCommand(int executionType, int isEssential)
    : ZQDescribeColumnsCommand(executionType, isEssential) {
    KernelTrace trace("ZQDescribeFTPColumnsCommand::Constructor");
}

ZQDescribeFTPColumnsCommand::ZQDescribeFTPColumnsCommand(const ZQSTRING& tableId, std::uint32_t tempFileNumber)
    : ZQDescribeColumnsCommand(kWhileNoneFailed, 1, tableId), ftpTableId(tableId), tempFileNumber(tempFileNumber) {
    KernelTrace trace("ZQDescribeFTPColumnsCommand::Constructor");
}

ZQDescribeFTPColumnsCommand::~ZQDescribeFTPColumnsCommand() {
    KernelTrace trace("ZQDescribeFTPColumnsCommand::Destructor");
}

ZQSTRING ZQDescribeFTPColumnsCommand::TempFileName(std::uint32_t number) {
    return "ZQ" + ZQSTRING::number(static_cast<long>(number)) + ".TMP";
}

void ZQDescribeFTPColumnsCommand::nameTheCopy(std::uint32_t number) {
    const ZQSTRING name = TempFileName(number);
    for (std::size_t i = 0; i < columnList.entries(); ++i) columnList[i].SetTableName(name);
}

ZQRC ZQDescribeFTPColumnsCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQDescribeFTPColumnsCommand::Build");
    const ZQRC rc = ZQDescribeColumnsCommand::Build(step, edition);
    if (rc == 0) nameTheCopy(editionNumber);
    return rc;
}

ZQRC ZQDescribeFTPColumnsCommand::Build(InformationResource* resource) {
    KernelTrace trace("ZQDescribeFTPColumnsCommand::Build");
    tableId = ftpTableId;
    const ZQRC rc = ZQDescribeColumnsCommand::Build(resource);
    if (rc == 0) nameTheCopy(tempFileNumber);
    return rc;
}
