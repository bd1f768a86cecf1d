// A load of partition files (LOAD_ONLY): each of this node's files must
// begin with the header its writer rendered for this node, the table's
// map and its partitioning key; a file cut for another node (-6101) or
// another map (-6100) is refused before the table is touched.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string.h>
#include <vector>

#include "sqluCSerializableMedia.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlu_header.h"
#include "sqlusFlagsWord.h"
#include "sqlusLoadSA.h"
#include "sqlusPartInfo.h"

namespace {

const char* const kModule = "sqlusLoadSA";
// A header: the node, 4096 map entries, the keys; far less than this.
constexpr size_t kHeaderRoom = 256 * 1024;
constexpr uint32_t kCodePage = 1208;

// The file's first bytes: at most kHeaderRoom.
bool readHead(const char* name, std::vector<char>* out) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out->resize(kHeaderRoom);
    size_t got = 0;
    while (got < out->size()) {
        const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    out->resize(got);
    return true;
}

}  // namespace

bool sqlusLoadSA::loadsPartitionFiles() const {
    const uint16_t word = phases();
    const uint16_t mode = word & SQLUS_MODE_MASK;
    const LdReqDesc* d = request.descriptor;
    return d && d->loadParms && d->loadParms->mppInput && !(word & SQLUS_LOADSA_STREAM_PHASES) &&
           (mode == SQLUS_LOAD_MODE_LOAD_ONLY || mode == SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY);
}

int sqlusLoadSA::verifyHeaders() {
    // Only the partition files of a LOAD_ONLY carry the writer's header; the
    // files of a LOAD_ONLY_VERIFY (IXF among them) have none, and the
    // formatter checks each row's placement instead (27990).
    if (!loadsPartitionFiles() || (phases() & SQLUS_MODE_MASK) != SQLUS_LOAD_MODE_LOAD_ONLY) return 0;
    LdReqDesc* d = request.descriptor;
    sqluMediaSection* media = d->loadParms->media[0];
    if (!d->tableInfo || !media || !media->entries || !sqluMediaSection::strideOf(media->mediaType)) return 0;
    // What the writer rendered for this node: the table's map and key.
    std::unique_ptr<sqlusPartInfo> expected(new (std::nothrow) sqlusPartInfo);
    if (!expected) return SQLU_SQLCODE_NO_MEMORY;
    if (int rc = expected->sqlusReadPartMapFile(nullptr, d->tableInfo, d->loadParms->fileType, nullptr, &ca))
        return rc;
    const sqluHeaderExpect e{int16_t(node), expected->map, expected->mapBytes == 2 ? 1 : SQLUS_PINFO_MAP_ENTRIES,
                             expected->keyCount, expected->keys, expected->names, 'D', nullptr, nullptr};
    std::vector<char> head;
    for (int32_t i = 0; i < media->count; ++i) {
        const char* name = reinterpret_cast<const char*>(media->entry(i) + SQLU_MEDIA_NAME_OFFSET);
        if (!readHead(name, &head)) continue;  // the load reports a file it cannot open
        uint32_t length = 0;
        sqluHeaderTokens tokens{};
        const int rc = sqlu_header_read(head.data(), uint32_t(head.size()), kCodePage, &e, 1, &length, &tokens);
        if (rc == 0) continue;
        const char* texts[2] = {tokens.text[0], tokens.text[1]};
        const uint16_t lengths[2] = {uint16_t(strnlen(tokens.text[0], sizeof tokens.text[0])),
                                     uint16_t(strnlen(tokens.text[1], sizeof tokens.text[1]))};
        (void)sqlulumw(nullptr, rc, tokens.count, lengths, texts, "SQLUSLSA", &ca, 0);
        (void)sqluReportErrToDiag("Partition file header refused", rc, i, __LINE__, kModule);
        return rc;
    }
    return 0;
}
