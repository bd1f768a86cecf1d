// CREATE FUNCTION and CREATE PROCEDURE. The store runs no routines: a
// routine is a catalog definition (SYSCAT.ROUTINES, its whole text kept),
// made in any schema, the catalog's own included, with no object of the
// back end. A specific name the schema has already is -456, a routine of
// the same name, kind and parameter types -454.
#include "ddlprinter.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// The parameter types as the printer writes them, joined by commas: the
// routine's signature.
std::string signatureOf(const CreateRoutine& s) {
    std::string out;
    for (const RoutineParameter& p : s.parameters) {
        Printer printer;
        printer.dataType(p.type);
        out += (out.empty() ? "" : ",") + printer.take();
    }
    return out;
}

char routineType(const CreateRoutine& s) { return s.kind == RoutineKind::Function ? 'F' : 'P'; }

}  // namespace

void createRoutine(Executor& ex, const CreateRoutine& s) {
    const std::string schema = ex.schemaOf(s.routine);
    const std::string specific = s.specific.empty() ? ex.generatedName() : s.specific;
    if (ex.catalog().exists(Id::CATALOG_ROUTINES, {{"ROUTINESCHEMA", schema}, {"SPECIFICNAME", specific}}))
        refuse(KVT_STORE_SPECIFIC_EXISTS, {specific, schema});
    const std::string signature = signatureOf(s);
    if (ex.catalog().exists(Id::CATALOG_ROUTINES, {{"ROUTINESCHEMA", schema},
                                                   {"ROUTINENAME", s.routine.name},
                                                   {"ROUTINETYPE", std::string(1, routineType(s))},
                                                   {"PARM_SIGNATURE", signature}}))
        refuse(KVT_STORE_SIGNATURE_EXISTS, {s.routine.name, schema});
    CatalogValues row = {{"ROUTINESCHEMA", schema},
                         {"SPECIFICNAME", specific},
                         {"ROUTINENAME", s.routine.name},
                         {"DEFINER", ex.definer()},
                         {"ROUTINETYPE", std::string(1, routineType(s))},
                         {"LANGUAGE", s.language},
                         {"PARM_COUNT", int64_t(s.parameters.size())},
                         {"PARM_SIGNATURE", signature},
                         {"PARAMETER_STYLE", s.parameterStyle},
                         {"IMPLEMENTATION", s.externalName},
                         {"TEXT", std::string(ex.text())}};
    if (s.kind == RoutineKind::Function) row.emplace_back("FUNCTIONTYPE", std::string(s.returnsTable ? "T" : "S"));
    ex.catalog().insert(Id::CATALOG_ROUTINES, row);
}

}  // namespace kvt::sqlfront
