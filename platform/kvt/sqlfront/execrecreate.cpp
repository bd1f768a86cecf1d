// RECREATE VIEW ... RESOLVE CONSERVATIVE [CASCADED]: a user view, valid or
// inoperative, made again on the back end from its text in SYSCAT.VIEWS,
// in one unit with its catalog rows (VIEWDEP read anew, VALID 'Y'). A text
// that no longer runs answers the back end's code and leaves everything as
// it was. A recorded view of a catalog schema has no back-end object: it is
// checked and kept.
#include "sqlfront.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

std::string viewText(Executor& ex, const std::string& schema, const std::string& name) {
    constexpr std::string_view kColumns[] = {"TEXT"};
    std::string text;
    for (const StoreRow& r :
         ex.catalog().select(Id::CATALOG_VIEWS, kColumns, {{"VIEWSCHEMA", schema}, {"VIEWNAME", name}}, "SEQNO"))
        text += textOf(r[0]);
    return text;
}

}  // namespace

void recreateView(Executor& ex, const RecreateView& s) {
    const std::string schema = ex.schemaOf(s.view);
    const std::optional<TableRow> view = ex.table(schema, s.view.name);
    if (!view || view->type != 'V') refuse(KVT_STORE_NOT_FOUND, {schema + "." + s.view.name, "VIEW"});
    if (isCatalogSchema(schema)) return;
    const std::string text = viewText(ex, schema, s.view.name);
    const ParseResult parsed = parseStatement(text);
    const CreateView* body = parsed ? std::get_if<CreateView>(&*parsed.statement) : nullptr;
    if (!body) refuse(KVT_PARSE_SYNTAX, {schema + "." + s.view.name, "", "the view's CREATE VIEW in SYSCAT.VIEWS"});
    CreateView remade = *body;
    remade.view.name = s.view.name;
    remakeBackendView(ex, schema, remade, view->status != 'X');
}

}  // namespace kvt::sqlfront
