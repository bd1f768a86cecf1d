// The printer behind toCanonicalText: one spelling for every statement, so
// that the text parses back to the same statement. Each clause appends
// itself with the blank in front of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ddlast.h"

namespace kvt::sqlfront {

// Builds the canonical text in one string, m_out, which take() hands over at the end. The call
// operators, one for each kind of statement or alteration, give the class the shape that
// std::visit needs, so a printer can be passed as the visitor of a variant. The public pieces for
// names, constants and types serve the statements in common, while the private ones write clauses.
// Since the text is built by appending, the order of calls is the order of the words.
class Printer {
public:
    // Moves the buffer out, so it is called once, last: afterwards m_out is valid but its content
    // is unspecified.
    std::string take() { return std::move(m_out); }

    void statement(const Statement& s);
    // The default 0 lies below every precedence in kOperatorSpellings, where OR is lowest with 1.
    // A sum (5) that is an operand of a product (6) needs parentheses to parse back to the same
    // tree.
    void expression(const Expr& e, int minPrecedence = 0);
    void dataType(const DataType& t);

    // The pieces that the statements share.
    void text(std::string_view words) { m_out += words; }
    void name(std::string_view name);
    void objectName(const ObjectName& n);
    void names(const std::vector<std::string>& names, std::string_view separator = ", ");
    void nameList(const std::vector<std::string>& names);  // ("A", "B")
    // The token reader takes a doubled quote for one character, so a quote among the characters
    // reads back only if it is written twice.
    void quoted(std::string_view characters, char quote = '\'');
    void integer(int64_t n);
    // The token reader refuses a number of more than 64 characters, which bounds what can be read
    // back.
    void number(double n);
    void partitions(const std::vector<PartitionRange>& ranges);
    void pageSize(int64_t bytes);

    void operator()(const CreateTable& s);
    void operator()(const CreateSummaryTable& s);
    void operator()(const AlterTable& s);
    void operator()(const CreateIndex& s);
    void operator()(const CreateTableSpace& s);
    void operator()(const AlterTableSpace& s);
    void operator()(const CreateBufferPool& s);
    void operator()(const AlterBufferPool& s);
    void operator()(const CreatePartitionGroup& s);
    void operator()(const CreateSchema& s);
    void operator()(const CreateView& s);
    void operator()(const CreateTrigger& s);
    void operator()(const CreateType& s);
    void operator()(const CommentOn& s);
    void operator()(const Rename& s);
    void operator()(const GrantRevoke& s);
    void operator()(const SetIntegrity& s);
    void operator()(const Drop& s);
    void operator()(const EndUnitOfWork& s);
    void operator()(const CreateRoutine& s);
    void operator()(const RecreateView& s);

    void operator()(const AddColumn& a);
    void operator()(const AddConstraint& a);
    void operator()(const DropConstraint& a);
    void operator()(const AlterColumn& a);
    void operator()(const SetDataCapture& a);
    void operator()(const SetVolatile& a);
    void operator()(const ActivateNotLoggedInitially& a);
    void operator()(const SetPercentFree& a);
    void operator()(const SetAppend& a);
    void operator()(const SetLockSize& a);
    void operator()(const SetSummary& a);
    void operator()(const ChangeContainers& a);
    void operator()(const SetTableSpaceOption& a);

private:
    void column(const ColumnDefinition& c);
    void columnOptions(const ColumnOptions& o);
    // The default words begin with a blank because a clause brings its own; other words passed
    // here need one too.
    void defaultValue(const DefaultValue& d, std::string_view words = " WITH DEFAULT");
    void generation(const Generation& g);
    void datalink(const DatalinkOptions& d);
    void constraint(const Constraint& c, bool ofColumn);
    void references(const Constraint& c);
    void copyOptions(const CopyOptions& o);
    void tableOptions(const TableOptions& o);
    void dataCapture(DataCapture d);
    void queryOptimization(const std::optional<bool>& enabled);
    void containerGroup(const ContainerGroup& g);
    void storageSize(const StorageSize& s);
    void literal(const Expr& e);
    void operands(const std::vector<Expr>& list, size_t from, size_t to);

    std::string m_out;
};

}  // namespace kvt::sqlfront
