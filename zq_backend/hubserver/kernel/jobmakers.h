// The kernel's table from a job command to the maker of its job. Each job
// class adds its own row from its own source file, and a command without a
// row has no job: the kernel answers it as a job that cannot be created.
//
// A maker builds the job from the kernel's address for the job (the kernel's
// host, port 0), the request's fields that its constructor takes, and the
// reply channel (null when no reply is wanted), which the job then owns. It
// returns null when it builds nothing; the caller keeps the channel then.
//
// SQL_PIPE has two rows: a request whose select flag is not 0 samples a
// table (select true), one with the flag 0 runs DDL.
//
// The fields a job command's constructor takes are fixed by its command
// (JobFields, jobFieldsOf): a job class adds its row with
//
//   const bool registered = registerJobClass<ZQReplaceTreeJob, REPLACE_BV>();
//
// whose maker passes those fields in their order, so that no job class can
// read its request differently from the others of its kind. zq_server is a
// static library: a program keeps a job class's object file, and so its
// row, only when something else of that file is linked too, or when it
// links the library whole.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ZQAddress.h"
#include "ZQKernelMessage.h"
#include "ZQRequest.h"
#include "ZQabsJob.h"
#include "commandcodes.h"

struct JobRow {
    int command = 0;
    bool select = false;  // SQL_PIPE only

    constexpr bool operator<(const JobRow& other) const {
        return command != other.command ? command < other.command : select < other.select;
    }
};

using JobMaker =
    std::function<std::unique_ptr<ZQabsJob>(const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply)>;

// The request fields that a job's constructor takes between the kernel's
// address and the reply channel, in this order ("step" is the request's
// step name, for the process commands the process name; "edition" its
// edition number; "resource" its information resource, "resource id" and
// "data resource id" the object ids).
enum class JobFields {
    Population,         // step, edition, row limit, parent id, parent edition, process step edition
    ProcessPopulation,  // step, edition, row limit, parent id, parent edition
    StepEdition,        // step, edition
    Step,               // step
    StepAlias,          // step, alias name
    TableNames,         // resource, table list, replication table list, filter flag
    Columns,            // resource, table list
    PrimaryKeys,        // resource, primary-key list
    ForeignKeys,        // resource, foreign-key list
    Sample,             // resource id, data resource id, data rows requested, SQL statement 1
    Ddl,                // resource id, SQL statement 1, commit flag
    Resource,           // resource
    ViewFile,           // data resource id, data rows requested
    ReplicationTables,  // resource, replication table list, filter flag
    DataResource,       // data resource id
    Transformer,        // resource, transformer create type
    BusinessObjects,    // resource, business-object names
    ColumnInfo,         // resource, table list, filter flag
};

// The fields of the row's job; none for a command that is no job command.
constexpr std::optional<JobFields> jobFieldsOf(JobRow row) {
    using F = JobFields;
    switch (row.command) {
    case POPULATE_BV: case POPULATE_BE: return F::Population;
    case POPULATE_PROCESS: return F::ProcessPopulation;
    case REPLACE_BV: case REPLACE_BE: case PURGE_BE: case QUERY_ROW_COUNT: return F::StepEdition;
    case CREATE_BV_TABLE: case DROP_BV_TABLE: case ACTIVATE_BV_SCHEDULES: case SUSPEND_BV_SCHEDULES:
    case REISSUE_BV_GRANTS: case ALTER_BV_TABLE: case DELETE_JR_SUBSCRIPTION: case ACTIVATE_PROCESS_SCHEDULES:
    case DEACTIVATE_PROCESS_SCHEDULES: return F::Step;
    case CREATE_BV_ALIAS: case DROP_BV_ALIAS: return F::StepAlias;
    case IMPORT_TABLE_NAMES: return F::TableNames;
    case IMPORT_COLUMNS: return F::Columns;
    case IMPORT_PRIMARY_KEY: return F::PrimaryKeys;
    case IMPORT_FOREIGN_KEYS: return F::ForeignKeys;
    case SQL_PIPE: return row.select ? F::Sample : F::Ddl;
    case GET_DB_INFO: case IMPORT_SAP_BONAMES: case IMPORT_YXN_DATA: case IMPORT_CAPTURE_SCHEMAS: return F::Resource;
    case VIEW_FILE: return F::ViewFile;
    case IMPORT_JRTABLE_NAMES: return F::ReplicationTables;
    case ALTER_TABLE: return F::DataResource;
    case INSTALL_TRANSFORMER: return F::Transformer;
    case IMPORT_SAP_BODETAILS: return F::BusinessObjects;
    case IMPORT_COLUMN_INFO: return F::ColumnInfo;
    default: return std::nullopt;
    }
}

// Builds Job from the address, the request's fields of kind F in their
// order, and the reply channel.
template <class Job, JobFields F>
std::unique_ptr<ZQabsJob> buildJob(const ZQAddress& a, const ZQKernelMessage& m, ZQRequest* reply) {
    using enum JobFields;
    const ZQSTRING step = m.GetBVName();
    const int edition = static_cast<int>(m.GetBENumber());
    if constexpr (F == Population)
        return std::make_unique<Job>(a, step, edition, m.RowLimit, m.GetParentID(), m.ParentBVEdition,
                                     m.ProcessStepEdition, reply);
    else if constexpr (F == ProcessPopulation)
        return std::make_unique<Job>(a, step, edition, m.RowLimit, m.GetParentID(), m.ParentBVEdition, reply);
    else if constexpr (F == StepEdition) return std::make_unique<Job>(a, step, edition, reply);
    else if constexpr (F == Step) return std::make_unique<Job>(a, step, reply);
    else if constexpr (F == StepAlias) return std::make_unique<Job>(a, step, m.GetAliasName(), reply);
    else if constexpr (F == TableNames)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.TableList, m.JRTableList, m.GetFilterFlag(), reply);
    else if constexpr (F == Columns) return std::make_unique<Job>(a, m.GetInformationResource(), m.TableList, reply);
    else if constexpr (F == PrimaryKeys)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.PrimaryKeyList, reply);
    else if constexpr (F == ForeignKeys)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.ForeignKeyList, reply);
    else if constexpr (F == Sample)
        return std::make_unique<Job>(a, m.GetInfoResourceID(), m.GetDataResourceID(), m.GetDataRowsRequested(),
                                     m.GetSQLStmt1(), reply);
    else if constexpr (F == Ddl)
        return std::make_unique<Job>(a, m.GetInfoResourceID(), m.GetSQLStmt1(), m.GetCommitFlag(), reply);
    else if constexpr (F == Resource) return std::make_unique<Job>(a, m.GetInformationResource(), reply);
    else if constexpr (F == ViewFile)
        return std::make_unique<Job>(a, m.GetDataResourceID(), m.GetDataRowsRequested(), reply);
    else if constexpr (F == ReplicationTables)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.JRTableList, m.GetFilterFlag(), reply);
    else if constexpr (F == DataResource) return std::make_unique<Job>(a, m.GetDataResourceID(), reply);
    else if constexpr (F == Transformer)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.TransformerCreateType, reply);
    else if constexpr (F == BusinessObjects)
        return std::make_unique<Job>(a, m.GetInformationResource(), m.GetBONameList(), reply);
    else
        return std::make_unique<Job>(a, m.GetInformationResource(), m.TableList, m.GetFilterFlag(), reply);
}

// The maker of Job for its command's row.
template <class Job, int Command, bool Select = false>
JobMaker jobClassMaker() {
    constexpr std::optional<JobFields> fields = jobFieldsOf(JobRow{.command = Command, .select = Select});
    static_assert(fields.has_value(), "the command has no job");
    return &buildJob<Job, *fields>;
}

// The row a request selects.
JobRow jobRowOf(const ZQKernelMessage& request);

// Adds the row, or replaces it; returns the maker it replaced (empty when
// none), so that a test can put it back. An empty maker removes the row.
JobMaker registerJobMaker(JobRow row, JobMaker maker);
// Adds Job's row from its own source file (a static initialiser).
template <class Job, int Command, bool Select = false>
bool registerJobClass() {
    (void)registerJobMaker(JobRow{.command = Command, .select = Select}, jobClassMaker<Job, Command, Select>());
    return true;
}
// The row's maker; empty when the command has no job.
JobMaker findJobMaker(JobRow row);

// The job of the request's row, or null when it has none (reply stays the
// caller's then).
std::unique_ptr<ZQabsJob> makeJob(const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply);
