/*
 * Carries a side-file value across two parameters: the first call parks the length in the import
 * object and the second reads the file with it, so the length has to come first.
 */
#include "sidevalues.h"

#include <cstdint>
#include <string>

#include "Euit_Tagfile.h"
#include "ZQ_Obj.h"
#include "importrun.h"
#include "tagcodes.h"
#include "tagescapes.h"
#include "tagsidefiles.h"

void keepSideLength(ZQ_Obj& import_obj, const Euit_Parm& parm) {
    import_obj.setSideFileLength(std::get<long>(decode_value(parm.value(), ValueForm::Number)));
}

std::optional<std::vector<std::byte>> readSideValue(const ZQ_Obj& import_obj, const Euit_Parm& parm,
                                                    const char* method) {
    // This test comes before the cast to unsigned, where a length of -1 would turn into a huge
    // size.
    if (import_obj.sideFileLength <= 0) return std::nullopt;
    const Euit_Tagfile* reader = import_tagfile();
    return readSideData(reader != nullptr ? reader->tagfile_name() : std::string(), parm.value(),
                        static_cast<std::uint64_t>(import_obj.sideFileLength), tagcode::kObjModule, method);
}
