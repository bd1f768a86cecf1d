// A media list of a load or unload: files, pipes, devices, library sessions
// or the statement of a load from a cursor, one two-part section. The
// entries of every letter keep the caller's strides: 520 bytes ('A', 'O'),
// 260 ('C', 'I', 'P', 'S'), 220 ('D', 'K', 'L', 'T'), 8 ('Q'); the other
// letters have none.
#pragma once

#include "sqluCSection.h"

#define SQLU_MEDIA_TEXT 256     // a file, pipe or library name
#define SQLU_MEDIA_SHORT_TEXT 216
// The KWF library under the installation path.
#define SQLU_KWF_LIBRARY "bin/libkvtkwf.so"
#define SQLU_SQLCODE_NO_INSTALL_PATH (-1390)
#define SQLU_SQLCODE_INSTALL_PATH_BAD (-1393)

// A 'Q' entry: the statement of a load from a cursor.
struct sqluMediaStatement {
    uint32_t length;
    char* text;  // NUL-terminated
};

class sqluMediaSection final : public sqluCTwoPartSection {
public:
    // The entry stride of a letter: 0 for letters without entries.
    static uint32_t strideOf(char type);

    // Letter, count and a zeroed entry array (and for 'P' the pipe
    // handles): 0 or the pool's code.
    int initList(char type, int32_t count);
    // Entry i's bytes.
    uint8_t* entry(int32_t i) const { return entries + size_t(i) * strideOf(mediaType); }
    uint8_t colonFlag() const { return colonWord[0]; }
    // The entries' texts (letters whose entries hold one at byte 4) as
    // count pointers into the entries, made once and kept with the list:
    // 0, SQLU_SQLCODE_BAD_PARAMETER for a letter without texts or a text
    // that fills its field with no terminator, or the pool's code.
    int texts(const char* const** out);

    void iResetMembers() override;
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;

    char mediaType = 0;
    int32_t count = 0;
    uint8_t* entries = nullptr;
    uint8_t colonWord[4] = {};     // the colon flag, 4 bytes on the wire
    uint32_t* pipeHandles = nullptr;  // 'P': count zero words
    const char** textPointers = nullptr;  // texts(): into the entries
};

namespace sqluMediaName {
// The file names of a 'C' or 'S' list joined onto `directory` ('/' between,
// a name's folder dropped at its last '/' or '\'); any other letter leaves
// the list alone with the diagnostic "Invalid media type!".
void build(sqluMediaSection* section, const char* directory);
}  // namespace sqluMediaName
