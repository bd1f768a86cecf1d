// Values of an object held in a side file beside the tag file: a length
// parameter announces the value's size ("SAPPARML" of a table, "RZTSQLEN"
// of a step or a process), a later parameter of the same tag set names the
// side file by its number ("SAPPARM", "RZTSQL").
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Euit_Parm.h"

class ZQ_Obj;

// Keeps the announced length (a number) in the import object.
void keepSideLength(ZQ_Obj& import_obj, const Euit_Parm& parm);

// The bytes of the side file that parm names, read through readSideData
// with the announced length; nothing when no length above 0 was announced.
// Raises 13222 for a number that is no decimal number and 13001 for a file
// that cannot be read whole (module "EUIZQOBJ", the rule's method).
std::optional<std::vector<std::byte>> readSideValue(const ZQ_Obj& import_obj, const Euit_Parm& parm,
                                                    const char* method);
