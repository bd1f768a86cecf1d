/*
 * Translates the type and relation names of the tag language to the import's numbers and back. Two
 * constant tables hold the pairs, and each lookup goes through rowNamed or rowNumbered, which scan
 * from the top and stop at the first match, so the order of rows matters where a number occurs
 * twice. A lookup that finds nothing answers NoType, NoRelation or "None" and raises no error, so
 * callers must test for these values.
 */
#include "NameNType.h"

#include <algorithm>
#include <string_view>

namespace {

using T = DIRBase;

// Several names may share a type, but a type gives back only its first name: YKWTABLE reads as
// DataResourceType, which is written as TABLES. Moving TABLES below the other three would change
// the name that objTypeToTypeName returns. The fields of a row must keep the order in which the
// struct declares them.
constexpr ObjectTypeName kObjectTypes[] = {
    {.name = "RZTSAVU", .type = T::BusinessViewType},
    {.name = "RZTBVALI", .type = T::BVAliasType},
    {.name = "RZTSCHED", .type = T::BVScheduleType},
    {.name = "DATABASE", .type = T::InformationResourceType},
    {.name = "TABLES", .type = T::DataResourceType},
    {.name = "QORBTABL", .type = T::DataResourceType},
    {.name = "YKWTABLE", .type = T::DataResourceType},
    {.name = "BLOBTABL", .type = T::DataResourceType},
    {.name = "COLUMN", .type = T::AttributeType},
    {.name = "RZTATLNK", .type = T::AttributeLinkType},
    {.name = "RZTBVMAP", .type = T::MapType},
    {.name = "RZTAGGRF", .type = T::AggreFuncType},
    {.name = "RZTUFUNC", .type = T::UserFunctionType},
    {.name = "RZTSCGRP", .type = T::SecurityGroupType},
    {.name = "RZTUSER", .type = T::ZQUserType},
    {.name = "RZTAGENT", .type = T::AgentSiteType},
    {.name = "RZTUDPGR", .type = T::UDPGroupingType},
    {.name = "RZTPROGF", .type = T::ProgFuncType},
    {.name = "RZTPARM", .type = T::ProgParmType},
    {.name = "INFOGRPS", .type = T::SubjectType},
    {.name = "RZTPKEY", .type = T::PrimaryKeyType},
    {.name = "RZTFKEY", .type = T::ForeignKeyType},
    {.name = "RZTKYMAP", .type = T::KeyMapType},
    {.name = "PROCESS", .type = T::ProcessType},
    {.name = "STARSCHM", .type = T::StarSchemaType},
    {.name = "CORRELNM", .type = T::DRCorrelationType},
    {.name = "OLAPCUBE", .type = T::OLAPCubeType},
    {.name = "PROGRAMS", .type = T::NoType},
};

// SYSTEM and INFORES have no row in kObjectTypes, and PROGRAMS has one with NoType, so
// objTypeFromTypeName answers NoType for all three, just as for an unknown name. Only this list
// tells them apart.
constexpr const char* kSkippedTypes[] = {"SYSTEM", "INFORES", "PROGRAMS"};

using R = NameNType2;

// The owner is the object type that DIRBaseFromRelType reports for the relation. CTRLINFO has
// NoType there, the same answer as for an unknown kind, so that answer alone does not show that a
// kind is missing.
constexpr RelationKindName kRelationKinds[] = {
    {.name = "BVPARENT", .kind = R::BVPARENT, .owner = T::BusinessViewType},
    {.name = "BVOUTTBL", .kind = R::BVOUTTBL, .owner = T::BusinessViewType},
    {.name = "BVINPTBL", .kind = R::BVINPTBL, .owner = T::BusinessViewType},
    {.name = "BVUDPOUT", .kind = R::BVUDPOUT, .owner = T::BusinessViewType},
    {.name = "MAPINCOL", .kind = R::MAPINCOL, .owner = T::MapType},
    {.name = "MAPOTCOL", .kind = R::MAPOTCOL, .owner = T::MapType},
    {.name = "BVPREBV", .kind = R::BVPREBV, .owner = T::BusinessViewType},
    {.name = "BVPOSTBV", .kind = R::BVPOSTBV, .owner = T::BusinessViewType},
    {.name = "BVFAILBV", .kind = R::BVFAILBV, .owner = T::BusinessViewType},
    {.name = "SCGSRCIR", .kind = R::SCGSRCIR, .owner = T::SecurityGroupType},
    {.name = "SCGTARIR", .kind = R::SCGTARIR, .owner = T::SecurityGroupType},
    {.name = "ATLATTR1", .kind = R::ATLATTR1, .owner = T::AttributeLinkType},
    {.name = "ATLATTR2", .kind = R::ATLATTR2, .owner = T::AttributeLinkType},
    {.name = "MAPPCOL", .kind = R::MAPPCOL, .owner = T::KeyMapType},
    {.name = "MAPFCOL", .kind = R::MAPFCOL, .owner = T::KeyMapType},
    {.name = "BVSRCIR", .kind = R::BVSRCIR, .owner = T::BusinessViewType},
    {.name = "BVTARIR", .kind = R::BVTARIR, .owner = T::BusinessViewType},
    {.name = "PRPOSTBV", .kind = R::PRPOSTBV, .owner = T::ProcessType},
    {.name = "PRFAILBV", .kind = R::PRFAILBV, .owner = T::ProcessType},
    {.name = "PRPOSTPR", .kind = R::PRPOSTPR, .owner = T::ProcessType},
    {.name = "PRFAILPR", .kind = R::PRFAILPR, .owner = T::ProcessType},
    {.name = "PRUCONPR", .kind = R::PRUCONPR, .owner = T::ProcessType},
    {.name = "BVNTFYSG", .kind = R::BVNTFYSG, .owner = T::BusinessViewType},
    {.name = "BVHIDTBL", .kind = R::BVHIDTBL, .owner = T::BusinessViewType},
    {.name = "CTRLINFO", .kind = R::CTRLINFO, .owner = T::NoType},
};

// The first row named name; null when none is.
template <class Row>
const Row* rowNamed(std::span<const Row> rows, const ZQSTRING& name) {
    // Row is deduced from the span, so callers pass rows() and not the bare array, for which
    // deduction would fail. The result points into a constant table and stays valid for the whole
    // run.
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& r) { return name == ZQSTRING(r.name); });
    return found == rows.end() ? nullptr : &*found;
}

// The first row whose member holds number; null when none does.
template <class Row, class Number>
const Row* rowNumbered(std::span<const Row> rows, Number Row::*member, int number) {
    // The member pointer lets one search serve both the type column and the kind column, whose
    // values are compared as integers.
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& r) { return r.*member == number; });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

std::span<const ObjectTypeName> NameNType::rows() { return kObjectTypes; }

DIRBase::objectType NameNType::objTypeFromTypeName(const ZQSTRING& name) {
    const ObjectTypeName* row = rowNamed(rows(), name);
    return row ? row->type : T::NoType;
}

ZQSTRING NameNType::objTypeToTypeName(int type) {
    // Takes a plain int, so a number outside the enumeration is allowed and gives "None".
    const ObjectTypeName* row = rowNumbered(rows(), &ObjectTypeName::type, type);
    return row ? row->name : "None";
}

bool NameNType::skippedOnImport(const ZQSTRING& name) {
    return std::any_of(std::begin(kSkippedTypes), std::end(kSkippedTypes),
                       [&](const char* skipped) { return name == ZQSTRING(skipped); });
}

std::span<const RelationKindName> NameNType2::rows() { return kRelationKinds; }

// The reverse of relobjTypeToTypeName for names in the table: "MAPPCOL" gives MAPPCOL, and that
// kind gives "MAPPCOL" again.
int NameNType2::relobjTypeFromTypeName(const ZQSTRING& name) {
    const RelationKindName* row = rowNamed(rows(), name);
    return row ? row->kind : NoRelation;
}

ZQSTRING NameNType2::relobjTypeToTypeName(int kind) {
    const RelationKindName* row = rowNumbered(rows(), &RelationKindName::kind, kind);
    return row ? row->name : "None";
}

// Finds the row by kind and returns its owner: MAPPCOL gives KeyMapType, while MAPINCOL gives
// MapType.
DIRBase::objectType NameNType2::DIRBaseFromRelType(int kind) {
    const RelationKindName* row = rowNumbered(rows(), &RelationKindName::kind, kind);
    return row ? row->owner : T::NoType;
}
