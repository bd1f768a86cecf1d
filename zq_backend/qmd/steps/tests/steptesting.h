// What the control-database tests of steps share: a fresh complete schema
// per test with the set-up program's common tables (the edition,
// statistics and log tables that a rename writes into), and a builder of
// what steps are tied to, each stored through its class: steps, warehouse
// sources with their tables and agent sites, processes holding steps and
// tables, security groups; relationship rows and counts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "Process.h"
#include "QmdDatabase.h"
#include "SecurityGroup.h"
#include "qmdfailure.h"

namespace steptest {

std::string text(const ZQSTRING& s);
// The object's id as text.
std::string idOf(const DIRBase& object);
DIRId idFrom(const std::string& text);

class StepDatabase : public testing::Test {
protected:
    // The test classes of the persistence base claim kinds 1 and 12 for
    // themselves; here a step is the library's BusinessView, an agent site
    // the library's AgentSite.
    void SetUp() override;

    // A stored step of the name and state (kind 2).
    std::unique_ptr<BusinessView> step(const char* name, BusinessView::statusEnum status = BusinessView::Development);
    // A stored warehouse source (kind and sub-kind NQW) of the database on the host.
    std::unique_ptr<InformationResource> warehouse(const char* name, const char* dbName, const char* host);
    // A table "schema.table" under the source.
    std::unique_ptr<DataResource> table(InformationResource& ir, const char* qualified);
    // The step writes (reads) the table: its BV_TO_Output_DR (BV_TO_Input_DR) row.
    void target(const BusinessView& bv, const DataResource& dr);
    void source(const BusinessView& bv, const DataResource& dr);
    // A stored process; the process holds the step (the table).
    std::unique_ptr<Process> process(const char* name);
    void holds(Process& process, BusinessView& bv);
    void holds(Process& process, DataResource& dr);
    // A stored agent site of the operating system; the source knows the site.
    std::unique_ptr<AgentSite> agentSite(const char* name, ostype os = OS_LINUX);
    void knows(const InformationResource& ir, const AgentSite& site);
    std::unique_ptr<SecurityGroup> securityGroup(const char* name);
    // The notification program: a stored definition of program type 6,
    // made on first use.
    ProgFunc& notificationProgram();
    // Makes the step a notification step: its program instance is made from
    // the notification program. The instance's id.
    std::string notifying(const BusinessView& bv);
    void relate(const char* relation, const std::string& source, const std::string& target);
    // The relationship rows of the relation; an empty id matches any.
    long long rows(const char* relation, const std::string& source = "", const std::string& target = "");
    // The relationship rows that name the id on either side.
    long long rowsNaming(const std::string& id);
    // The number a query over "prefix.table rest" answers.
    long long count(const char* table, const std::string& rest = "");
    // A column of the row of the id, as text ("<null>" for NULL, "<no row>").
    std::string column(const char* table, const char* name, const std::string& id);
    void exec(const std::string& sql);

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};

private:
    std::unique_ptr<ProgFunc> mailer;
};

}  // namespace steptest
