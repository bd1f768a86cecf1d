// A step's SELECT, INSERT and DELETE for an edition, with the date and
// edition tokens replaced for the edition's schedule time and the given
// edition number, as the edition commands send them. Producing a statement
// may store (the step's atomic flag when it changed, its generated DELETE),
// so each is produced inside one unit of work on the control database
// (ControlWork), committed when it succeeded and rolled back when it failed:
// nothing is left pending for whichever thread commits next.
#pragma once

#include <cstdint>

#include "ZQRC.h"
#include "ZQSTRING.h"

class BusinessView;
class ZQBusinessEdition;

enum class StepStatement { Select, Insert, Delete };

// The statement in text; the failure in rc (then the text is empty).
ZQSTRING tokenizedStatement(BusinessView& step, StepStatement which, const ZQBusinessEdition& edition,
                            std::int32_t editionNumber, ZQRC& rc);
