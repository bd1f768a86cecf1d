// The recursive-descent parser behind parseStatement: one member function
// per rule of the grammar, spread over the parse*.cpp files by statement
// family. A rule that meets a token it cannot take throws Failed; run()
// turns the first failure into the ParseError of the result.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ddlast.h"
#include "ddltokens.h"
#include "sqlfront.h"

namespace kvt::sqlfront {

struct TypeSpelling;

class Parser {
public:
    explicit Parser(std::string_view text);
    ParseResult run();

    // An expression with the depth of its tree, which bounds the recursion
    // of everything that walks it.
    struct Node {
        Expr expr;
        int depth = 1;
    };

private:
    struct Failed {
        ParseError error;
    };
    // One more level of nested rules while it lives; beyond kMaxNesting the
    // statement is refused as too complex.
    struct Deeper {
        explicit Deeper(Parser& parser);
        ~Deeper() { --m_parser.m_nesting; }
        Parser& m_parser;
    };

    // ------------------------------------------------------------ cursor
    const Token& peek(size_t ahead = 0) const;
    SourcePos here() const { return {peek().offset}; }
    std::string_view textOf(const Token& token) const { return tokenText(m_text, token); }
    bool isWord(std::string_view keyword, size_t ahead = 0) const;
    bool isWords(std::initializer_list<std::string_view> keywords) const;
    bool isSymbol(std::string_view symbol, size_t ahead = 0) const;
    bool accept(std::string_view keyword);
    bool acceptWords(std::initializer_list<std::string_view> keywords);
    bool acceptSymbol(std::string_view symbol);
    void expect(std::string_view keyword);
    void expectWords(std::initializer_list<std::string_view> keywords);
    void expectSymbol(std::string_view symbol);
    [[noreturn]] void fail(std::string_view expected, int32_t sqlCode = 0) const;
    void once(bool seen, std::string_view clause, size_t start);

    // ---------------------------------------------- names and constants
    bool isName(size_t ahead = 0) const;
    std::string name();
    ObjectName objectName();
    std::vector<std::string> nameList();  // ( name, ... )
    std::vector<std::string> dottedName(size_t maxParts);
    int64_t integer(int64_t max, int64_t min = 0);
    std::string integerText();      // signed, no leading zeros
    double unsignedNumber();
    std::string stringConstant();
    std::string textToEnd();        // the rest of the statement, as written
    std::string parenthesisedText();  // ( text ), the text between as written

    // -------------------------------------------------------------- types
    DataType dataType();
    DataType columnType();  // a built-in type or a user-defined type's name
    const TypeSpelling* typeSpellingAhead(size_t* foundWords) const;
    int64_t lobLength();

    // -------------------------------------------------------- expressions
    Expr expression();
    Node orExpression();
    Node andExpression();
    Node notExpression();
    Node predicate();
    Node additive();
    Node multiplicative();
    Node unary();
    Node primary();
    Node literal();
    Node caseExpression();
    Node castExpression();
    Node namedPrimary();
    Node combine(ExprKind kind, ExprOp op, SourcePos pos, std::vector<Node> operands);
    bool specialRegister(Node& out);
    std::optional<Expr> defaultConstant();

    // ------------------------------------------------------------- tables
    Statement createRoutine(SourcePos pos, RoutineKind kind);
    RoutineParameter routineParameter(RoutineKind kind);
    void routineOptions(CreateRoutine& r);
    Statement recreateView(SourcePos pos);
    Statement createTable(SourcePos pos);
    Statement createSummaryTable(SourcePos pos);
    void tableElements(CreateTable& table);
    void typedTableBody(CreateTable& table);
    ColumnDefinition columnDefinition();
    void columnOptions(ColumnOptions& options, const std::string& column);
    bool columnConstraint(const std::string& column, std::vector<Constraint>& constraints);
    DefaultValue defaultValue();
    Generation generation();
    IdentityOptions identityOptions();
    DatalinkOptions datalinkOptions();
    bool isConstraintStart() const;
    Constraint tableConstraint();
    void referencesClause(Constraint& c);
    CopyOptions copyOptions();
    TableOptions tableOptions();
    DataCapture dataCaptureClause();
    bool appendClause();
    LockSize lockSizeClause();
    RefreshMode refreshClause();
    std::optional<bool> queryOptimization();
    Statement alterTable(SourcePos pos);
    TableAlteration tableAlteration();
    TableAlteration addAlteration();
    TableAlteration dropAlteration(SourcePos pos);
    TableAlteration alterColumn(SourcePos pos);
    TableAlteration setSummary(SourcePos pos);

    // ------------------------------------------- table spaces and pools
    Statement createTableSpace(SourcePos pos, TableSpaceKind kind);
    ContainerGroup containerGroup(bool database, bool either);
    Container container(bool database, bool either);
    StorageSize storageSize();
    std::vector<PartitionRange> partitionClause();
    bool droppedTableRecovery();
    Statement alterTableSpace(SourcePos pos);
    TableSpaceAlteration tableSpaceAlteration();
    Statement createBufferPool(SourcePos pos);
    Statement alterBufferPool(SourcePos pos);
    Statement createPartitionGroup(SourcePos pos);
    int64_t pageSize();
    std::optional<bool> immediateOrDeferred();

    // ------------------------------------------------------ other objects
    Statement create();
    Statement createIndex(SourcePos pos, bool unique);
    Statement createSchema(SourcePos pos);
    Statement createView(SourcePos pos);
    Statement createTrigger(SourcePos pos);
    Statement createType(SourcePos pos, bool distinct);
    Statement commentOn(SourcePos pos);
    Statement rename(SourcePos pos);
    Statement grantRevoke(SourcePos pos, bool revoke);
    std::vector<Privilege> privileges();
    void grantObject(GrantRevoke& g);
    std::vector<Grantee> grantees();
    Statement setIntegrity(SourcePos pos);
    Statement drop(SourcePos pos);
    Statement statement();

    std::string_view m_text;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    int m_nesting = 0;  // parentheses and rules open inside an expression
};

}  // namespace kvt::sqlfront
