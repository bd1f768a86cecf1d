/*
 * Applies parameters to star schemas, cubes and correlations, stores them and relates them to
 * tables, steps and column links. Each kind has its own parameter table and the same three stages:
 * set, store, add relations. The relation rules pick a cast by the target's object type and throw
 * whatever failure the chosen tolerance does not cover.
 */
#include "starschemarules.h"

#include "AttributeLink.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "OLAPCube.h"
#include "StarSchema.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "storerule.h"

namespace {

constexpr ParmRow<StarSchema> kStarSchemaParms[] = {
    nameRow<StarSchema>(),
    shortDescriptionRow<StarSchema>(),
    longDescriptionRow<StarSchema>(),
    contactRow<StarSchema>(),
    textRow<&StarSchema::setHostDatabaseName>("HOSTDBNM", ValueForm::Raw),
};

constexpr ParmRow<OLAPCube> kCubeParms[] = {
    nameRow<OLAPCube>(),
    shortDescriptionRow<OLAPCube>(),
    longDescriptionRow<OLAPCube>(),
    contactRow<OLAPCube>(),
};

// There is no shared name row here: "NAME" goes to setCorrelationName instead.
constexpr ParmRow<DRCorrelation> kCorrelationParms[] = {
    textRow<&DRCorrelation::setCorrelationName>("NAME", ValueForm::Text),
};

}  // namespace

void StarSchema_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<StarSchema>(kStarSchemaParms, *this_obj, curr_parm);
}

ZQRC StarSchema_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) { return createOrUpdate<StarSchema>(this_obj, isNew); }

void StarSchema_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& schema = static_cast<StarSchema&>(*this_obj);
    switch (target->objType) {
        case DIRBase::DataResourceType: {
            auto* table = static_cast<DataResource*>(target->this_obj);
            // The savepoint confines a refused row to this one relation, so the schema's earlier
            // tables stay related.
            throwIfFailed(relateTolerant([&] { return schema.addDataResource(table); }));
            break;
        }
        case DIRBase::AttributeLinkType:
            // Called without a savepoint, so a failing statement is not undone on its own and its
            // result is thrown.
            throwIfFailed(schema.addAttributeLink(static_cast<AttributeLink*>(target->this_obj)));
            break;
        default: unhandledTarget("StarSchema_addRel", DIRBase::StarSchemaType, target->objType);
    }
}

void OLAPCube_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<OLAPCube>(kCubeParms, *this_obj, curr_parm);
}

ZQRC OLAPCube_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) { return createOrUpdate<OLAPCube>(this_obj, isNew); }

void OLAPCube_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto* cube = static_cast<OLAPCube*>(this_obj);
    // This has to come before the cast below, since static_cast does not check that the target
    // really is a step.
    if (target->objType != DIRBase::BusinessViewType)
        unhandledTarget("OLAPCube_addRel", DIRBase::OLAPCubeType, target->objType);
    auto& step = static_cast<BusinessView&>(*target->this_obj);
    // The relation is inserted from the step's side, although the cube is the source in the file.
    // A result with secondary code -803 passes, but 3102 is thrown here, while StarSchema_addRel
    // would accept it for a table.
    throwIfFailed(relateTolerant([&] { return step.insertOLAPCube(cube); }, Tolerated::DuplicateRowOnly));
}

void Correlnm_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<DRCorrelation>(kCorrelationParms, *this_obj, curr_parm);
}

ZQRC Correlnm_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    return createOrUpdate<DRCorrelation>(this_obj, isNew);
}

void Correlnm_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& correlation = static_cast<DRCorrelation&>(*this_obj);
    switch (target->objType) {
        case DIRBase::BusinessViewType: {
            auto* step = static_cast<BusinessView*>(target->this_obj);
            // The step and the table are related in separate calls, each with its own savepoint,
            // so a duplicate row in one leaves the other relation intact.
            throwIfFailed(relateTolerant([&] { return correlation.setBusinessViewRel(step); },
                                         Tolerated::DuplicateRowOnly));
            break;
        }
        case DIRBase::DataResourceType: {
            auto* table = static_cast<DataResource*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return correlation.setDataResourceRel(table); },
                                         Tolerated::DuplicateRowOnly));
            break;
        }
        // Throws with both class names, so a target of another type is never cast.
        default: unhandledTarget("Correlnm_addRel", DIRBase::DRCorrelationType, target->objType);
    }
}
