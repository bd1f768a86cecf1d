// The statements of the engine's DDL dialect as plain structs: what
// parseStatement (sqlfront.h) reads and toCanonicalText writes back. Both
// executors walk them, the page store's and the SQL store's.
//
// Names are folded as the engine folds them: an ordinary identifier
// upper-cased, a delimited one as it stands without its quotes. A schema
// left empty was not given; the executor supplies its default. Where a
// clause has a default that the engine fixes (CHAR is CHAR(1), DECIMAL is
// DECIMAL(5,0), a foreign key's rules are NO ACTION), the parser writes it
// in, so that an executor never has to know it; where the clause was simply
// left out (no table space, no buffer pool), the field stays empty.
//
// A statement and its pieces (names, types, columns, constraints, clauses,
// expression nodes) carry the offset in the text they were read from, for
// an executor's messages. Positions take no part in comparisons: two
// statements are equal when they say the same thing, whatever text they
// were read from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kvt::sqlfront {

struct SourcePos {
    uint32_t offset = 0;  // bytes from the start of the statement's text
    friend constexpr bool operator==(SourcePos, SourcePos) { return true; }
};

// A part of the statement as its user wrote it, for the catalog's TEXT. It
// takes no part in comparing trees: a reprint writes the same tree another way.
struct WrittenText {
    std::string text;
    friend bool operator==(const WrittenText&, const WrittenText&) { return true; }
};

// [schema.]name
struct ObjectName {
    std::string schema;  // empty: not given
    std::string name;
    SourcePos pos;
    bool operator==(const ObjectName&) const = default;
};

// ---------------------------------------------------------------- types

// A column's type: the value type of tables/valuetypes.def with its length
// forms resolved (CHAR is CHAR(1), DECIMAL(9) is DECIMAL(9,0), FLOAT(10)
// is REAL, BLOB is BLOB(1M)).
struct DataType {
    int32_t valueType = 0;  // the internal code of valuetypes.def
    // Characters for the character and graphic types, bytes for BLOB and
    // CLOB, double-byte characters for DBCLOB (K, M and G multiplied out),
    // the precision of DECIMAL; 0 where the type has no length.
    int64_t length = 0;
    int32_t scale = 0;  // DECIMAL only
    bool forBitData = false;
    // A column of a user-defined type names it here; its valueType is then
    // SQLV_TYPE_STRUCTURED, which the stores refuse naming the column.
    ObjectName userType;
    SourcePos pos;
    bool operator==(const DataType&) const = default;
};

// ---------------------------------------------------------- expressions

enum class ExprKind : uint8_t {
    Literal,          // literal, text
    Null,             // NULL
    SpecialRegister,  // specialRegister
    Column,           // names: [qualifier...,] column
    Unary,            // op (Negate, Not), operands[0]
    Binary,           // op, operands[0] and [1]
    IsNull,           // operands[0] IS [NOT] NULL
    Between,          // operands[0] [NOT] BETWEEN operands[1] AND operands[2]
    InList,           // operands[0] [NOT] IN (operands[1...])
    Like,             // operands[0] [NOT] LIKE operands[1] [ESCAPE operands[2]]
    Function,         // names: [schema,] function; operands: the arguments
    SimpleCase,       // CASE operands[0] WHEN a THEN b ... ELSE last END
    SearchedCase,     // CASE WHEN a THEN b ... ELSE last END
    Cast,             // CAST(operands[0] AS castType)
};

enum class LiteralKind : uint8_t {
    Integer,  // text: the digits as written, "-" in front when negative
    Decimal,  // text: as written ("1.50" keeps its scale), "-" in front when negative
    Float,    // text: as written, the exponent's E upper-cased
    String,   // text: the characters, quotes undoubled
    Hex,      // text: the hexadecimal digits, upper-cased (X'...')
    Graphic,  // text: the characters (G'...' or N'...')
};

enum class ExprOp : uint8_t {
    None,
    Negate,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    Concat,  // || or CONCAT
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
};

enum class SpecialRegister : uint8_t {
    None,
    CurrentDate,
    CurrentTime,
    CurrentTimestamp,
    CurrentTimezone,
    CurrentSchema,
    CurrentServer,
    CurrentPath,
    User,
    SessionUser,
    SystemUser,
};

// One node of an expression tree. Which fields a node uses depends on its
// kind (see ExprKind); the others keep their initial values. A CASE without
// ELSE is read with ELSE NULL, as the engine reads it; parentheses and a
// unary plus leave no node.
struct Expr {
    ExprKind kind = ExprKind::Null;
    ExprOp op = ExprOp::None;
    LiteralKind literal = LiteralKind::Integer;
    SpecialRegister specialRegister = SpecialRegister::None;
    bool negated = false;  // IS NOT NULL, NOT BETWEEN, NOT IN, NOT LIKE
    std::string text;
    std::vector<std::string> names;
    std::vector<Expr> operands;
    DataType castType;
    SourcePos pos;
    bool operator==(const Expr&) const = default;
};

// ---------------------------------------------------------------- columns

// WITH DEFAULT [value]: a constant, a special register, NULL, or a cast
// function of constants; no value gives the type's own default.
struct DefaultValue {
    std::optional<Expr> value;
    SourcePos pos;
    bool operator==(const DefaultValue&) const = default;
};

// The attributes of an identity column: signed integer texts (an identity
// may be DECIMAL(31,0)), no leading zeros; absent ones are the engine's.
struct IdentityOptions {
    std::optional<std::string> startWith;
    std::optional<std::string> incrementBy;
    std::optional<int32_t> cache;  // CACHE n
    bool noCache = false;          // NO CACHE
    bool operator==(const IdentityOptions&) const = default;
};

// GENERATED ALWAYS | BY DEFAULT AS IDENTITY [(...)] | AS (expression)
struct Generation {
    bool always = true;  // false: BY DEFAULT
    bool identity = false;
    IdentityOptions identityOptions;
    std::optional<Expr> expression;  // AS (expression)
    WrittenText expressionText;      // the expression between the parentheses, as written
    SourcePos pos;
    bool operator==(const Generation&) const = default;
};

enum class LinkControl : uint8_t { None, File };  // NO LINK CONTROL (LINKTYPE URL alone), FILE LINK CONTROL
enum class ReadPermission : uint8_t { Fs, Db };
enum class WritePermission : uint8_t { Fs, Blocked };
enum class OnUnlink : uint8_t { Restore, Delete };

// LINKTYPE URL [NO LINK CONTROL | FILE LINK CONTROL [INTEGRITY ALL READ
// PERMISSION ... WRITE PERMISSION ... RECOVERY ... ON UNLINK ... | MODE
// KVTOPTIONS]]
struct DatalinkOptions {
    LinkControl control = LinkControl::None;
    bool integrityAll = false;  // with FILE LINK CONTROL: the four options below; else MODE KVTOPTIONS
    ReadPermission readPermission = ReadPermission::Fs;
    WritePermission writePermission = WritePermission::Fs;
    bool recovery = false;
    OnUnlink onUnlink = OnUnlink::Restore;
    SourcePos pos;
    bool operator==(const DatalinkOptions&) const = default;
};

// ------------------------------------------------------------ constraints

enum class ConstraintKind : uint8_t { PrimaryKey, Unique, ForeignKey, Check };
enum class ReferentialAction : uint8_t { NoAction, Restrict, Cascade, SetNull };

struct Constraint {
    std::string name;  // empty: the engine names it
    ConstraintKind kind = ConstraintKind::PrimaryKey;
    std::vector<std::string> columns;  // the key, or the foreign key's columns
    ObjectName references;                        // FOREIGN KEY
    std::vector<std::string> referencedColumns;  // empty: the parent's primary key
    ReferentialAction onDelete = ReferentialAction::NoAction;
    ReferentialAction onUpdate = ReferentialAction::NoAction;
    std::optional<Expr> check;  // CHECK
    SourcePos pos;
    bool operator==(const Constraint&) const = default;
};

// What follows a column's type (or WITH OPTIONS in a typed table), in any
// order, each at most once.
struct ColumnOptions {
    bool notNull = false;
    std::optional<DefaultValue> defaultValue;
    std::optional<Generation> generated;
    std::optional<bool> logged;   // LOGGED / NOT LOGGED
    std::optional<bool> compact;  // COMPACT / NOT COMPACT
    std::optional<DatalinkOptions> datalink;
    // The column's own constraints (PRIMARY KEY, UNIQUE, REFERENCES, CHECK),
    // a key or foreign key on the column alone.
    std::vector<Constraint> constraints;
    bool operator==(const ColumnOptions&) const = default;
};

struct ColumnDefinition {
    std::string name;
    DataType type;
    ColumnOptions options;
    SourcePos pos;
    bool operator==(const ColumnDefinition&) const = default;
};

// ------------------------------------------------------------------ tables

enum class DataCapture : uint8_t { Unspecified, None, Changes, ChangesIncludeLongvar };

enum class LockSize : uint8_t { Row, Table };

// The clauses after a table's body, in any order, each at most once.
struct TableOptions {
    DataCapture dataCapture = DataCapture::Unspecified;
    std::string tableSpace;      // IN
    std::string indexTableSpace; // INDEX IN
    std::string longTableSpace;  // LONG IN
    std::vector<std::string> partitioningKey;
    bool usingHashing = false;
    std::vector<std::vector<std::string>> dimensions;  // ORGANIZE BY DIMENSIONS, one group per dimension
    bool valueCompression = false;
    bool notLoggedInitially = false;
    std::optional<int32_t> percentFree;  // PCTFREE n
    std::optional<bool> append;          // APPEND ON | OFF
    std::optional<bool> isVolatile;      // [NOT] VOLATILE [CARDINALITY]
    std::optional<LockSize> lockSize;    // LOCKSIZE ROW | TABLE
    bool operator==(const TableOptions&) const = default;
};

// INCLUDING / EXCLUDING COLUMN DEFAULTS and IDENTITY COLUMN ATTRIBUTES.
struct CopyOptions {
    std::optional<bool> includingColumnDefaults;
    std::optional<bool> includingIdentity;
    bool operator==(const CopyOptions&) const = default;
};

// column WITH OPTIONS ... of a typed table.
struct ColumnWithOptions {
    std::string name;
    ColumnOptions options;
    SourcePos pos;
    bool operator==(const ColumnWithOptions&) const = default;
};

enum class TableForm : uint8_t { Columns, Like, Typed };

// CREATE TABLE name (elements) | LIKE source [copy] | OF type [...]; then
// the table options.
struct CreateTable {
    ObjectName table;
    TableForm form = TableForm::Columns;
    std::vector<ColumnDefinition> columns;
    std::vector<Constraint> constraints;  // the table's own, in the order written
    ObjectName likeTable;
    CopyOptions copyOptions;
    ObjectName ofType;
    ObjectName underTable;      // UNDER ... INHERIT SELECT PRIVILEGES
    ObjectName hierarchy;       // HIERARCHY
    std::string refIsColumn;    // REF IS column USER GENERATED
    std::vector<ColumnWithOptions> withOptions;
    TableOptions options;
    SourcePos pos;
    bool operator==(const CreateTable&) const = default;
};

enum class RefreshMode : uint8_t { Deferred, Immediate };

// CREATE SUMMARY TABLE name [(columns)] AS (query) DATA INITIALLY DEFERRED
// REFRESH ... | DEFINITION ONLY [copy options]; the query is kept as its
// text, from its first token to its last.
struct CreateSummaryTable {
    ObjectName table;
    std::vector<std::string> columns;
    std::string query;
    bool definitionOnly = false;
    CopyOptions copyOptions;
    RefreshMode refresh = RefreshMode::Deferred;
    std::optional<bool> queryOptimization;  // ENABLE / DISABLE QUERY OPTIMIZATION
    TableOptions options;
    SourcePos pos;
    bool operator==(const CreateSummaryTable&) const = default;
};

// The alterations of ALTER TABLE, in the order written.
struct AddColumn {
    ColumnDefinition column;
    bool operator==(const AddColumn&) const = default;
};
struct AddConstraint {
    Constraint constraint;
    bool operator==(const AddConstraint&) const = default;
};
enum class DropKind : uint8_t { PrimaryKey, Constraint, ForeignKey, Unique, Check };
struct DropConstraint {
    DropKind kind = DropKind::Constraint;
    std::string name;  // empty for PRIMARY KEY
    SourcePos pos;
    bool operator==(const DropConstraint&) const = default;
};
enum class ColumnChange : uint8_t { SetDataType, SetDefault, DropDefault, SetExpression, AddScope };
struct AlterColumn {
    std::string column;
    ColumnChange change = ColumnChange::SetDataType;
    DataType type;                     // SET DATA TYPE
    DefaultValue defaultValue;         // SET DEFAULT
    std::optional<Expr> expression;    // SET EXPRESSION AS (expression)
    ObjectName scope;                  // ADD SCOPE
    SourcePos pos;
    bool operator==(const AlterColumn&) const = default;
};
struct SetDataCapture {
    DataCapture capture = DataCapture::None;
    SourcePos pos;
    bool operator==(const SetDataCapture&) const = default;
};
struct SetVolatile {
    bool isVolatile = true;  // false: NOT VOLATILE
    bool cardinality = false;
    SourcePos pos;
    bool operator==(const SetVolatile&) const = default;
};
struct ActivateNotLoggedInitially {
    bool withEmptyTable = false;
    SourcePos pos;
    bool operator==(const ActivateNotLoggedInitially&) const = default;
};
struct SetPercentFree {
    int32_t percent = 0;
    SourcePos pos;
    bool operator==(const SetPercentFree&) const = default;
};
struct SetAppend {
    bool on = false;
    SourcePos pos;
    bool operator==(const SetAppend&) const = default;
};
struct SetLockSize {
    LockSize size = LockSize::Row;
    SourcePos pos;
    bool operator==(const SetLockSize&) const = default;
};
// SET SUMMARY AS DEFINITION ONLY | AS (query) DATA INITIALLY DEFERRED [REFRESH ...]
struct SetSummary {
    bool definitionOnly = false;
    std::string query;
    std::optional<RefreshMode> refresh;
    std::optional<bool> queryOptimization;
    SourcePos pos;
    bool operator==(const SetSummary&) const = default;
};
using TableAlteration = std::variant<AddColumn, AddConstraint, DropConstraint, AlterColumn, SetDataCapture, SetVolatile,
                                     ActivateNotLoggedInitially, SetPercentFree, SetAppend, SetLockSize, SetSummary>;

struct AlterTable {
    ObjectName table;
    std::vector<TableAlteration> alterations;
    SourcePos pos;
    bool operator==(const AlterTable&) const = default;
};

// ----------------------------------------------------------------- indexes

struct IndexKey {
    std::string column;
    bool descending = false;
    bool operator==(const IndexKey&) const = default;
};

struct CreateIndex {
    bool unique = false;
    ObjectName index;
    ObjectName table;
    std::vector<IndexKey> keys;
    std::vector<std::string> include;
    bool cluster = false;
    std::optional<int32_t> percentFree;
    std::optional<int32_t> minPercentUsed;
    std::optional<bool> allowReverseScans;
    SourcePos pos;
    bool operator==(const CreateIndex&) const = default;
};

// ----------------------------------------------------- table spaces, pools

enum class SizeUnit : uint8_t { Pages, K, M, G };

// A size as written: pages, or bytes with a unit.
struct StorageSize {
    int64_t count = 0;
    SizeUnit unit = SizeUnit::Pages;
    bool operator==(const StorageSize&) const = default;
};

enum class ContainerKind : uint8_t { Path, File, Device };

struct Container {
    ContainerKind kind = ContainerKind::Path;
    std::string name;
    StorageSize size;  // File and Device only
    SourcePos pos;
    bool operator==(const Container&) const = default;
};

// n, or n TO m
struct PartitionRange {
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const PartitionRange&) const = default;
};

// USING (containers) [ON DBPARTITIONNUMS (ranges)]
struct ContainerGroup {
    std::vector<Container> containers;
    std::vector<PartitionRange> partitions;  // empty: every partition
    SourcePos pos;
    bool operator==(const ContainerGroup&) const = default;
};

enum class TableSpaceKind : uint8_t { Regular, Long, SystemTemporary, UserTemporary };

struct CreateTableSpace {
    TableSpaceKind kind = TableSpaceKind::Regular;
    std::string name;
    std::string nodeGroup;  // IN [NODEGROUP] name
    int64_t pageSize = 0;   // bytes; 0: not given
    bool managedByDatabase = false;
    std::vector<ContainerGroup> groups;
    std::optional<StorageSize> extentSize;
    std::optional<StorageSize> prefetchSize;
    std::string bufferPool;
    std::optional<double> overhead;
    std::optional<double> transferRate;
    std::optional<bool> droppedTableRecovery;
    SourcePos pos;
    bool operator==(const CreateTableSpace&) const = default;
};

enum class ContainerChange : uint8_t { Add, Extend, Resize };
struct ChangeContainers {
    ContainerChange change = ContainerChange::Add;
    ContainerGroup group;
    bool operator==(const ChangeContainers&) const = default;
};
// One clause of ALTER TABLESPACE; the clause's own field holds its value.
enum class TableSpaceSetting : uint8_t { PrefetchSize, Overhead, TransferRate, BufferPool, DroppedTableRecovery };
struct SetTableSpaceOption {
    TableSpaceSetting setting = TableSpaceSetting::PrefetchSize;
    StorageSize size;
    double number = 0;
    std::string bufferPool;
    bool on = false;
    SourcePos pos;
    bool operator==(const SetTableSpaceOption&) const = default;
};
using TableSpaceAlteration = std::variant<ChangeContainers, SetTableSpaceOption>;

struct AlterTableSpace {
    std::string name;
    std::vector<TableSpaceAlteration> alterations;
    SourcePos pos;
    bool operator==(const AlterTableSpace&) const = default;
};

struct PartitionSize {
    int32_t partition = 0;
    int64_t pages = 0;
    bool operator==(const PartitionSize&) const = default;
};

// CREATE BUFFERPOOL name [IMMEDIATE|DEFERRED] [ALL DBPARTITIONNUMS |
// NODEGROUP groups] SIZE n [EXCEPT ON DBPARTITIONNUMS (n SIZE m, ...)]
// [NUMBLOCKPAGES n [BLOCKSIZE m]] [PAGESIZE n[K]] [[NOT] EXTENDED STORAGE]
struct CreateBufferPool {
    std::string name;
    std::optional<bool> immediate;
    std::vector<std::string> nodeGroups;  // empty: every partition
    int64_t size = 0;                     // pages
    std::vector<PartitionSize> exceptOn;
    std::optional<int64_t> numBlockPages;
    std::optional<int64_t> blockSize;
    int64_t pageSize = 0;  // bytes; 0: not given
    std::optional<bool> extendedStorage;
    SourcePos pos;
    bool operator==(const CreateBufferPool&) const = default;
};

enum class BufferPoolChange : uint8_t { Size, ExtendedStorage, AddNodeGroup, BlockPages };
// ALTER BUFFERPOOL name [IMMEDIATE|DEFERRED] [DBPARTITIONNUM n] SIZE n |
// [NOT] EXTENDED STORAGE | ADD NODEGROUP name | NUMBLOCKPAGES n [BLOCKSIZE m]
// CREATE DATABASE PARTITION GROUP name [ON ALL DBPARTITIONNUMS |
// ON DBPARTITIONNUMS (n [TO m], ...)]; NODEGROUP for DATABASE PARTITION GROUP.
struct CreatePartitionGroup {
    std::string name;
    std::vector<PartitionRange> partitions;  // empty: every node of the instance
    SourcePos pos;
    bool operator==(const CreatePartitionGroup&) const = default;
};

struct AlterBufferPool {
    std::string name;
    BufferPoolChange change = BufferPoolChange::Size;
    std::optional<bool> immediate;
    std::optional<int32_t> partition;
    int64_t size = 0;
    bool extendedStorage = false;
    std::string nodeGroup;
    int64_t numBlockPages = 0;
    std::optional<int64_t> blockSize;
    SourcePos pos;
    bool operator==(const AlterBufferPool&) const = default;
};

// ------------------------------------------------------------ other objects

struct CreateSchema {
    std::string name;
    std::string authorization;  // empty: the current user
    SourcePos pos;
    bool operator==(const CreateSchema&) const = default;
};

// CREATE VIEW name [(columns)] AS body
struct CreateView {
    ObjectName view;
    std::vector<std::string> columns;
    std::string body;  // the text after AS, from its first token to its last
    SourcePos pos;
    bool operator==(const CreateView&) const = default;
};

enum class TriggerTime : uint8_t { NoCascadeBefore, After, InsteadOf };
enum class TriggerEvent : uint8_t { Insert, Delete, Update };

// CREATE TRIGGER name time event [OF columns] ON table body
struct CreateTrigger {
    ObjectName trigger;
    TriggerTime time = TriggerTime::After;
    TriggerEvent event = TriggerEvent::Insert;
    std::vector<std::string> updateColumns;
    ObjectName table;
    std::string body;  // REFERENCING ... to the end, as text
    SourcePos pos;
    bool operator==(const CreateTrigger&) const = default;
};

// CREATE [DISTINCT] TYPE name body
struct CreateType {
    bool distinct = false;
    ObjectName type;
    std::string body;  // the text after the name
    SourcePos pos;
    bool operator==(const CreateType&) const = default;
};

enum class ObjectKind : uint8_t {
    Table,
    View,
    Index,
    TableSpace,
    Schema,
    Trigger,
    Package,
    BufferPool,
    Column,
    Constraint,
    Database,
    Function,
    SpecificFunction,
    SpecificMethod,
    SpecificProcedure,
    PartitionGroup,
};

// COMMENT ON kind name IS 'text'. A column or constraint is named by
// [schema.]table.name: names holds every part, the last the object's own.
struct CommentOn {
    ObjectKind kind = ObjectKind::Table;
    std::vector<std::string> names;
    std::string comment;
    SourcePos pos;
    bool operator==(const CommentOn&) const = default;
};

// RENAME [TABLE] | TABLESPACE | INDEX name TO new name
struct Rename {
    ObjectKind kind = ObjectKind::Table;
    ObjectName from;
    std::string to;
    SourcePos pos;
    bool operator==(const Rename&) const = default;
};

struct Privilege {
    std::string name;                  // the keyword: SELECT, CONTROL, CREATETAB, USE, ALL, ...
    std::vector<std::string> columns;  // UPDATE (a, b), REFERENCES (a)
    bool operator==(const Privilege&) const = default;
};

enum class GranteeKind : uint8_t { Unspecified, User, Group, Public };
struct Grantee {
    GranteeKind kind = GranteeKind::Unspecified;
    std::string name;  // empty for PUBLIC
    bool operator==(const Grantee&) const = default;
};

// GRANT privileges ON object TO grantees [WITH GRANT OPTION], REVOKE
// privileges ON object FROM grantees; the object is a table, index,
// package, schema, table space (USE OF TABLESPACE), routine or the
// database.
struct GrantRevoke {
    bool revoke = false;
    std::vector<Privilege> privileges;
    ObjectKind objectKind = ObjectKind::Table;
    ObjectName object;  // empty for the database
    std::vector<Grantee> grantees;
    bool withGrantOption = false;
    SourcePos pos;
    bool operator==(const GrantRevoke&) const = default;
};

enum class IntegrityMode : uint8_t { Off, ImmediateChecked, ImmediateUnchecked, DatalinkReconcilePending };
enum class IntegrityCheck : uint8_t { ForeignKey, Check, DatalinkReconcilePending, Summary, GeneratedColumn };
struct ExceptionTable {
    ObjectName table;
    ObjectName exceptionTable;
    bool operator==(const ExceptionTable&) const = default;
};

// SET INTEGRITY FOR tables OFF | IMMEDIATE CHECKED [FORCE GENERATED] [FOR
// EXCEPTION IN t USE e, ...] | [checks] IMMEDIATE UNCHECKED | TO DATALINK
// RECONCILE PENDING
struct SetIntegrity {
    std::vector<ObjectName> tables;
    IntegrityMode mode = IntegrityMode::Off;
    std::vector<IntegrityCheck> unchecked;  // empty: ALL
    bool forceGenerated = false;
    std::vector<ExceptionTable> exceptions;
    SourcePos pos;
    bool operator==(const SetIntegrity&) const = default;
};

// DROP kind names; only DROP TABLESPACE takes several names, and DROP
// SCHEMA is always RESTRICT.
struct Drop {
    ObjectKind kind = ObjectKind::Table;
    std::vector<ObjectName> names;
    SourcePos pos;
    bool operator==(const Drop&) const = default;
};

// COMMIT [WORK] or ROLLBACK [WORK]
struct EndUnitOfWork {
    bool commit = true;
    SourcePos pos;
    bool operator==(const EndUnitOfWork&) const = default;
};

// CREATE FUNCTION or CREATE PROCEDURE: the head parsed (name, parameters,
// what a function returns), the options the catalog records, the rest kept
// as the text of the statement.
enum class RoutineKind : uint8_t { Function, Procedure };
struct RoutineParameter {
    std::string mode;  // IN, OUT, INOUT; empty for a function's
    std::string name;  // empty when the parameter has none
    DataType type;
    bool operator==(const RoutineParameter&) const = default;
};
struct CreateRoutine {
    RoutineKind kind = RoutineKind::Function;
    ObjectName routine;
    std::vector<RoutineParameter> parameters;
    std::optional<DataType> returns;  // a scalar function's type
    bool returnsTable = false;        // RETURNS TABLE (...): a table function
    std::string specific;             // SPECIFIC name; empty when not given
    std::string language;             // upper-cased; empty when not given
    std::string parameterStyle;       // upper-cased
    std::string externalName;         // EXTERNAL NAME 'library!entry'
    std::string body;                 // an SQL body (RETURN ..., BEGIN ... END), as written
    std::string source;               // SOURCE name: the function it is sourced from
    SourcePos pos;
    bool operator==(const CreateRoutine&) const = default;
};

// RECREATE VIEW name RESOLVE CONSERVATIVE [CASCADED]
struct RecreateView {
    ObjectName view;
    bool cascaded = false;
    SourcePos pos;
    bool operator==(const RecreateView&) const = default;
};

using Statement = std::variant<CreateTable, CreateSummaryTable, AlterTable, CreateIndex, CreateTableSpace,
                               AlterTableSpace, CreateBufferPool, AlterBufferPool, CreateSchema, CreateView,
                               CreateTrigger, CreateType, CommentOn, Rename, GrantRevoke, SetIntegrity, Drop,
                               EndUnitOfWork, CreateRoutine, RecreateView, CreatePartitionGroup>;

}  // namespace kvt::sqlfront
