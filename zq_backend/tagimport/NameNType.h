// The names of a tag file's object types and relation kinds, and the numbers
// the metadata library uses for them: two constant tables, searched in their
// order, the first matching row winning. Names compare exactly (case
// counts). The writer names a number by the first row that carries it.
#pragma once

#include <span>

#include "DIRBase.h"
#include "ZQSTRING.h"

// One row of the object-type table.
struct ObjectTypeName {
    const char* name;
    DIRBase::objectType type;
};

class NameNType {
public:
    // The object type of the first row named name; 0 when no row is (as for
    // "PROGRAMS", whose row carries 0).
    static DIRBase::objectType objTypeFromTypeName(const ZQSTRING& name);
    // The name of the first row carrying type ("TABLES" for 5); "None" when
    // no row does.
    static ZQSTRING objTypeToTypeName(int type);
    // The type names whose object instances the import skips: "SYSTEM",
    // "INFORES" and "PROGRAMS".
    static bool skippedOnImport(const ZQSTRING& name);
    // The 28 rows, in search order.
    static std::span<const ObjectTypeName> rows();
};

// One row of the relation-kind table: the kind and the object type of the
// class that owns the role.
struct RelationKindName {
    const char* name;
    int kind;
    DIRBase::objectType owner;
};

class NameNType2 {
public:
    // The relation kinds: the roles through which one object refers to another.
    enum relobjType {
        NoRelation = 128,
        BVPARENT = 129,
        BVOUTTBL = 130,
        BVINPTBL = 131,
        BVUDPOUT = 132,
        BVPREBV = 133,
        BVPOSTBV = 134,
        BVFAILBV = 135,
        BVNTFYSG = 136,
        BVHIDTBL = 137,
        MAPINCOL = 138,
        MAPOTCOL = 139,
        SCGSRCIR = 140,
        SCGTARIR = 141,
        ATLATTR1 = 142,
        ATLATTR2 = 143,
        MAPPCOL = 144,
        MAPFCOL = 145,
        BVSRCIR = 146,
        BVTARIR = 147,
        PRPOSTBV = 148,
        PRFAILBV = 149,
        PRPOSTPR = 150,
        PRFAILPR = 151,
        PRUCONPR = 152,
        CTRLINFO = 153,
    };

    // The kind of the first row named name; NoRelation (128) when no row is.
    static int relobjTypeFromTypeName(const ZQSTRING& name);
    // The name of the first row of that kind; "None" when no row is.
    static ZQSTRING relobjTypeToTypeName(int kind);
    // The object type of the class that owns the role; 0 for CTRLINFO and
    // for a number that is no relation kind.
    static DIRBase::objectType DIRBaseFromRelType(int kind);
    // The 25 rows, in search order.
    static std::span<const RelationKindName> rows();
};
