/*
 * Finds the connect string of a file source by going from the step to its first source table and
 * from there to the table's resource, then hands it to takeConnection. Each stage needs the object
 * found by the one before, and a failed stage ends the build under its own message number.
 */
#include "ZQConnectToFFSourceCommand.h"

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "steptables.h"

ZQConnectToFFSourceCommand::ZQConnectToFFSourceCommand(int executionType, int isEssential)
    : ZQConnectToSourceCommand(executionType, isEssential) {
    KernelTrace trace("ZQConnectToFFSourceCommand::Constructor");
}

ZQConnectToFFSourceCommand::~ZQConnectToFFSourceCommand() {
    KernelTrace trace("ZQConnectToFFSourceCommand::Destructor");
}

ZQRC ZQConnectToFFSourceCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQConnectToFFSourceCommand::Build";
    KernelTrace trace(kMethod);
    // Has to come first: it sets the editionNumber that the connect string is made with.
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    // A null step yields a null table and so ends in the same report as an unreadable one.
    DataResource* table = step ? firstSourceTable(*step, rc) : nullptr;
    if (rc != 0 || !table) {
        report(logQMDError, rc, kMethod, srvcode::kFirstSourceTableNotRead);
        return rc;
    }
    InformationResource* source = table->sync_getInformationResource(rc);
    if (rc != 0 || !source) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    const ZQSTRING connect = source->sync_getFFLANODBCConnectString(table, editionNumber, rc);
    if (rc != 0) {
        report(logQMDError, rc, kMethod, srvcode::kFileConnectStringNotMade);
        return rc;
    }
    // Reached only when every stage succeeded, so a failed build stores no connection here.
    takeConnection(*source, connect, WebSubType::AsStored);
    return rc;
}
