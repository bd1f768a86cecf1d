// What differs between the SQL store's two back ends when the executor
// writes their DDL: how an engine name becomes a back-end name and when two
// meet in one, the column types, defaults, identity and generated columns,
// expressions, and the limits. Every name written into a statement passes
// the one identifier check (sqlidentifier.h) here; nothing else writes one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ddlast.h"
#include "storesession.h"

namespace kvt::sqlfront {

// How an expression's column names are written: the back-end column of
// an engine column name, or nullopt for a name the context does not know
// (the statement is then refused with -205).
using ColumnWriter = std::function<std::optional<std::string>(const std::vector<std::string>& names)>;

class StoreDialect {
public:
    static const StoreDialect& of(StoreKind kind);
    virtual ~StoreDialect() = default;

    virtual StoreKind kind() const = 0;
    // "sqlite" or "pg", as data sources name the store.
    virtual const char* storeName() const = 0;

    // The back-end name of an engine name (folded as the parser folds).
    virtual std::string backendName(std::string_view engineName) const = 0;
    // Whether two engine names meet in one back-end name.
    virtual bool meet(std::string_view a, std::string_view b) const = 0;
    // The longest back-end name the store keeps whole.
    virtual size_t maxNameBytes() const = 0;

    // A back-end name written into a statement: delimited, the one check
    // passed. Throws Refusal for a name the check refuses.
    std::string quoted(std::string_view backend) const;
    // The engine name as a quoted back-end name.
    std::string name(std::string_view engineName) const { return quoted(backendName(engineName)); }
    std::string table(std::string_view schema, std::string_view name) const;

    // A column's type; throws Refusal (-270) for one the store cannot hold.
    virtual std::string columnType(const DataType& type) const = 0;
    // An expression, written for the store; `columns` writes its column
    // names (null: an expression of constants).
    std::string expression(const Expr& e, const ColumnWriter& columns) const;
    // A text as a string constant, in a form whose meaning no setting of the
    // store changes.
    virtual std::string stringConstant(std::string_view characters) const = 0;
    // The value that a bare WITH DEFAULT gives a column of the type, as the
    // engine writes it (for the catalog) and as an expression tree.
    static Expr typeDefault(const DataType& type);

    // The clause after a column's type for identity and generated columns;
    // `primaryKeyAlone`: the column is the table's whole primary key;
    // `expression`: a generated column's expression, written for the store.
    virtual std::string generation(const ColumnDefinition& column, bool primaryKeyAlone,
                                   const std::string& expression) const = 0;
    // Whether the store writes an identity column as its table's key inline
    // (SQLite's INTEGER PRIMARY KEY), so that the key is not written again.
    virtual bool identityIsKey() const = 0;
    // The check that the store keeps for a varying text's length where it
    // does not enforce it itself; empty when it does.
    virtual std::string lengthCheck(const ColumnDefinition& column) const = 0;

    // Whether the store keeps a foreign key whose parent is in another
    // schema.
    virtual bool foreignKeysAcrossSchemas() const = 0;

    // The back end's CREATE INDEX of back-end index `index` in the table's
    // schema, its key and include lists written ("(...)"; include empty
    // when there is none). A store that has no include columns makes the
    // index of the key alone: they change no result, only how it is found.
    virtual std::string createIndex(bool unique, std::string_view schema, std::string_view index,
                                    std::string_view table, const std::string& keys,
                                    const std::string& include) const = 0;

protected:
    virtual std::string literal(const Expr& e) const = 0;
    virtual std::string specialRegister(SpecialRegister r) const = 0;
    virtual std::string function(std::string_view name) const = 0;
};

// A back-end name for an object of the back end's own namespace that the
// catalog does not name directly (a constraint, an index, a trigger): the
// kind's prefix and a hash of the engine names, the same whatever the
// store, never a table's name.
std::string derivedName(std::string_view prefix, std::string_view schema, std::string_view table,
                        std::string_view name);

}  // namespace kvt::sqlfront
