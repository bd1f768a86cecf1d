// The partitioned load's pipe names for the user-exit input.
#include "sqluPartFileNames.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "sqleagent.h"
#include "sqluMppLoad.h"
#include "sqluPipe.h"
#include "sqluint.h"
#include "sqlumedianames.h"

namespace {

// Points straight into the section entry, nothing is copied. sizeList and writeList measure the
// name with strnlen up to SQLU_MEDIA_TEXT, so a name that fills its field needs no terminator.
const char* inputName(const sqluMediaSection* inputs, int32_t i) {
    return reinterpret_cast<const char*>(inputs->entry(i) + SQLU_MEDIA_NAME_OFFSET);
}

// The index counts from 0, so k 2 is the header's text 3. A null input or text reads as an empty
// string, which lets the callers use strlen without a test.
const char* textOf(const sqluMppLoadInput* input, int k) {
    return input && input->texts[k] ? input->texts[k] : "";
}

// A null list or a negative count is taken as 0: the loops do not run and the list carries "0" as
// its number.
int32_t inputCount(const sqluPartFileNamesSource* source) {
    return source->inputs && source->inputs->count > 0 ? source->inputs->count : 0;
}

// Step 2: the list sized from the exact lengths of all its parts, so that
// no text can run past it.
int sizeList(const sqluPartFileNamesSource* source, sqluPartFileNames* names, const char* directory,
             const char* pipeName) {
    // Each part counts its length plus a terminator, and the last 1 is the closing empty string.
    // With empty texts, directory "/tmp", a 5-character pipe name and inputs "a" and "bc" this is
    // 1+5+1+6+2+1 = 16, and the loop adds 2+3 for 21. A part added in writeList must be added here
    // too.
    size_t size = strlen(textOf(source->mppInput, 1)) + 1 + strlen(directory) + 1 +
                  strlen(textOf(source->mppInput, 0)) + 1 + strlen(pipeName) + 1 +
                  std::to_string(inputCount(source)).size() + 1 + 1;
    for (int32_t i = 0; i < inputCount(source); ++i) size += strnlen(inputName(source->inputs, i), SQLU_MEDIA_TEXT) + 1;
    // The list of an earlier pass is given back first. Pointer and length are reset before the
    // allocation, so that after a failure iTermMembers does not free the old block again.
    if (names->nameList) (void)sqlofmblkEx(names->nameList);
    names->nameList = nullptr;
    names->nameListLength = 0;
    void* block = nullptr;
    if (const int rc = sqlogmblk(names->pool(), size, SQLO_MEM_CLEAR, &block)) return rc;
    names->nameList = static_cast<char*>(block);
    names->nameListLength = uint32_t(size);
    return 0;
}

// Step 6: the five fixed positions, every input name, the empty string.
void writeList(const sqluPartFileNamesSource* source, sqluPartFileNames* names, const char* directory,
               const char* pipeName) {
    char* at = names->nameList;
    // Copies n bytes and sets the terminator itself, since an input name may have none. "ab" at
    // offset 0 fills 0 and 1, ends at 2, and the next text starts at 3.
    auto put = [&](const char* text, size_t n) {
        memcpy(at, text, n);
        at[n] = '\0';
        at += n + 1;
    };
    put(textOf(source->mppInput, 1), strlen(textOf(source->mppInput, 1)));
    put(directory, strlen(directory));
    put(textOf(source->mppInput, 0), strlen(textOf(source->mppInput, 0)));
    put(pipeName, strlen(pipeName));
    const std::string count = std::to_string(inputCount(source));
    put(count.c_str(), count.size());
    for (int32_t i = 0; i < inputCount(source); ++i)
        put(inputName(source->inputs, i), strnlen(inputName(source->inputs, i), SQLU_MEDIA_TEXT));
    *at = '\0';
}

// Steps 4 and 5: the pipe list named after the transfer pipe, the pipe
// object made and its pipes created.
int makePipes(const sqluPartFileNamesSource* source, sqluPartFileNames* names, const char* pipeName, bool first,
              sqluPipe** made) {
    *made = nullptr;
    if (first) {
        if (const int rc = names->pipes.initList('P', inputCount(source))) return rc;
        for (int32_t i = 0; i < inputCount(source); ++i)
            if (const int rc = sqluMakeNumberedFileName(i, pipeName,
                                                        reinterpret_cast<char*>(names->pipes.entry(i) + SQLU_MEDIA_NAME_OFFSET)))
                return rc;
    }
    // The object lives in the source's pool, the name list in that of the names. Being built in
    // place, it must end through sqluFreePipeObject and not through delete.
    void* storage = nullptr;
    if (const int rc = sqlogmblk(source->pool, sizeof(sqluPipe), 0, &storage)) return rc;
    auto* pipe = new (storage) sqluPipe;
    // The pipe object keeps the address of names->pipes, and create reads the names from there, so
    // the entries must be filled by now.
    int rc = pipe->allocArray(&names->pipes, 128, source->pool, nullptr, 0);
    if (rc == 0) rc = pipe->create(SQLU_MEDIA_ALL_UNTIL_FAILURE, 128, -1);
    if (rc != 0) {
        // The destructor's release closes the pipes that were created before the failure.
        sqluFreePipeObject(pipe);
        return rc;
    }
    *made = pipe;
    return 0;
}

}  // namespace

int sqluPartFileNames::iTermMembers() {
    // Clearing the pointer lets a second call pass without freeing the list twice.
    if (nameList) (void)sqlofmblkEx(nameList);
    nameList = nullptr;
    nameListLength = 0;
    return pipes.term();
}

void sqluFreePipeObject(sqluPipe* pipe) {
    if (!pipe) return;
    // The destructor comes first, because it reaches the entries and handles through members
    // inside the block being freed.
    pipe->~sqluPipe();
    (void)sqlofmblkEx(pipe);
}

int sqluBuildPartFileNames(const sqluPartFileNamesSource* source, sqluPartFileNames* names,
                           sqle_agent_privatecb* agent, sqluPipe** pipeOut) {
    *pipeOut = nullptr;
    char directory[SQLU_TEMP_PATH_SIZE + 1] = {};
    strncpy(directory, textOf(source->mppInput, 2), SQLU_TEMP_PATH_SIZE);
    // Only a failure of makePipes leads to the second pass, which takes the directory asked for
    // below; any other failure returns at once. Pipe name and list size are worked out anew in
    // each pass, as their lengths may differ.
    for (int pass = 1; pass <= 2; ++pass) {
        char pipeName[256] = {};
        if (const int rc = sqluMakeTransferPipeName(0, pipeName)) return rc;
        if (const int rc = sizeList(source, names, directory, pipeName)) return rc;
        sqluPipe* pipe = nullptr;
        const int rc = makePipes(source, names, pipeName, pass == 1, &pipe);
        if (rc == 0) {
            // Written once the pipes exist, from the same strings sizeList measured. Changing one
            // of them in between would break the size.
            writeList(source, names, directory, pipeName);
            names->mppInput = source->mppInput;
            names->loadWord = agent ? agent->utilityState : 0;
            *pipeOut = pipe;
            return 0;
        }
        if (pass == 2) return rc;
        const char* path = source->tempFilesPath;
        if (const int temp = sqluGetLoadTempPath(&path, 1, nullptr, agent, directory, source->poolId,
                                                 source->objectId, 1)) {
            (void)sqluReportErrToDiag("Failed to determine temp path", temp, 0, __LINE__, "sqlureqdesc");
            return temp;
        }
    }
    return 0;
}
