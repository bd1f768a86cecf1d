/* The compression library the installation ships ("kvtcompr.dll", the file
 * bin/libkvtcompr.so): it speaks the entry-point ABI of sqlucompr.h over
 * zstd, or over zlib's deflate when built with KC_ZLIB. Each handle owns one
 * compression and one decompression context. Compress writes one frame of
 * the whole source (a partial source in whole pages when "partial=1" and
 * the target is too small); Decompress checks that the frame fills exactly
 * what it says.
 *
 * The options text is "key=value" pairs separated by ';':
 *   level=N        the compression level (default 3; zlib 1-9)
 *   checksum=1     Compress and Decompress write a CRC-32 of the
 *                  uncompressed bytes into the checksum slot
 *   partial=1      COMPR_PIINFO's partial flag, and partial sources
 *   sizefirst=1    COMPR_PIINFO's size-first flag
 *   fault=<f>,...  faults for the tests, never set by default:
 *                  segv:<entry>     the entry point faults (SIGSEGV)
 *                  grow             Compress produces more than it consumed
 *                  r101zero         Compress answers 101 having consumed nothing
 *                  r100             Compress answers 100
 *                  flag2            InitCompression answers a partial flag of 2
 *                  consume:<n>      Compress reports n bytes consumed
 *                  produce-over     Compress reports one byte more than the target
 *                  rc:<entry>:<n>   the entry point answers n
 * Built a third time without Decompress (KC_NO_DECOMPRESS). */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#ifndef KC_ZLIB
#include <zstd.h>
#endif

#include "sqlucompr.h"

#define KC_EXPORT __attribute__((visibility("default")))
#define KC_SAVED_BLOCK 32
#define KC_ENTRY 32

typedef struct kc_handle {
    int level;
    int checksum, partial, sizeFirst;
    char segv[KC_ENTRY];
    char rcEntry[KC_ENTRY];
    int rcValue;
    int grow, r101zero, r100, flag2, produceOver;
    int64_t consume; /* -1: report what was consumed */
    double ratio;    /* consumed / produced of the last frame: a partial call's first guess */
#ifdef KC_ZLIB
    int unused;
#else
    ZSTD_CCtx* cctx;
    ZSTD_DCtx* dctx;
#endif
} kc_handle;

/* The value of `key` in the options text, copied terminated into `out`;
 * 0 when absent or too long. The text is not terminated. */
static int kc_option(const char* text, size_t length, const char* key, char* out, size_t size) {
    size_t keyLength = strlen(key);
    const char* end = text + length;
    for (const char* at = text; at && at < end;) {
        const char* stop = memchr(at, ';', (size_t)(end - at));
        size_t n = stop ? (size_t)(stop - at) : (size_t)(end - at);
        while (n > 0 && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at, --n;
        while (n > 0 && (at[n - 1] == ' ' || at[n - 1] == '\n' || at[n - 1] == '\r' || at[n - 1] == '\t')) --n;
        if (n > keyLength && strncmp(at, key, keyLength) == 0 && at[keyLength] == '=') {
            size_t value = n - keyLength - 1;
            if (value >= size) return 0;
            memcpy(out, at + keyLength + 1, value);
            out[value] = 0;
            return 1;
        }
        at = stop ? stop + 1 : NULL;
    }
    return 0;
}

static int kc_flag(const char* text, size_t length, const char* key) {
    char value[8];
    return kc_option(text, length, key, value, sizeof value) && strcmp(value, "1") == 0;
}

static void kc_faults(kc_handle* h, const char* text, size_t length) {
    char faults[256];
    h->consume = -1;
    if (!kc_option(text, length, "fault", faults, sizeof faults)) return;
    char* save = NULL;
    for (char* f = strtok_r(faults, ",", &save); f; f = strtok_r(NULL, ",", &save)) {
        if (strncmp(f, "segv:", 5) == 0) snprintf(h->segv, sizeof h->segv, "%s", f + 5);
        else if (strcmp(f, "grow") == 0) h->grow = 1;
        else if (strcmp(f, "r101zero") == 0) h->r101zero = 1;
        else if (strcmp(f, "r100") == 0) h->r100 = 1;
        else if (strcmp(f, "flag2") == 0) h->flag2 = 1;
        else if (strcmp(f, "produce-over") == 0) h->produceOver = 1;
        else if (strncmp(f, "consume:", 8) == 0) h->consume = strtoll(f + 8, NULL, 10);
        else if (strncmp(f, "rc:", 3) == 0) {
            const char* colon = strchr(f + 3, ':');
            if (!colon || (size_t)(colon - f - 3) >= sizeof h->rcEntry) continue;
            memcpy(h->rcEntry, f + 3, (size_t)(colon - f - 3));
            h->rcEntry[colon - f - 3] = 0;
            h->rcValue = atoi(colon + 1);
        }
    }
}

/* A fault the options ask of this entry point: 0 to go on, else its result. */
static int kc_fault(const kc_handle* h, const char* entry) {
    if (strcmp(h->segv, entry) == 0) raise(SIGSEGV); /* as a fault inside the library would */
    if (h->rcEntry[0] && strcmp(h->rcEntry, entry) == 0) return h->rcValue;
    return 0;
}

static kc_handle* kc_open(const COMPR_KVTINFO* info) {
    if (!info || info->version != COMPR_RECORD_VERSION) return NULL;
    kc_handle* h = calloc(1, sizeof *h);
    if (!h) return NULL;
    const char* text = info->optionsText ? info->optionsText : "";
    size_t length = info->optionsText ? info->optionsLength : 0;
    char level[16];
    h->level = kc_option(text, length, "level", level, sizeof level) ? atoi(level) : 3;
#ifdef KC_ZLIB
    if (h->level < 1 || h->level > 9) h->level = 6;
#endif
    h->checksum = kc_flag(text, length, "checksum");
    h->partial = kc_flag(text, length, "partial");
    h->sizeFirst = kc_flag(text, length, "sizefirst");
    kc_faults(h, text, length);
    return h;
}

static void kc_free(kc_handle* h) {
#ifndef KC_ZLIB
    ZSTD_freeCCtx(h->cctx);
    ZSTD_freeDCtx(h->dctx);
#endif
    free(h);
}

static uint32_t kc_crc(const char* data, uint32_t length) {
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef*)data, length);
}

/* The bound of what `length` source bytes compress to. */
static uint32_t kc_bound(uint32_t length) {
#ifdef KC_ZLIB
    uLong bound = compressBound(length);
#else
    size_t bound = ZSTD_compressBound(length);
#endif
    return bound > UINT32_MAX ? UINT32_MAX : (uint32_t)bound;
}

/* One frame of `length` source bytes into the target: the produced count,
 * or 0 when it does not fit (or the codec failed). */
static uint32_t kc_frame(kc_handle* h, const char* source, uint32_t length, char* target, uint32_t room) {
#ifdef KC_ZLIB
    uLongf produced = room;
    if (compress2((Bytef*)target, &produced, (const Bytef*)source, length, h->level) != Z_OK) return 0;
    return (uint32_t)produced;
#else
    size_t produced = ZSTD_compressCCtx(h->cctx, target, room, source, length, h->level);
    return ZSTD_isError(produced) ? 0 : (uint32_t)produced;
#endif
}

KC_EXPORT int InitCompression(COMPR_KVTINFO* info, COMPR_PIINFO* piInfo, COMPR_HANDLE* handle) {
    kc_handle* h = kc_open(info);
    if (!h || !piInfo || !handle) return (free(h), 1);
    int rc = kc_fault(h, "InitCompression");
    if (rc) return (kc_free(h), rc);
#ifndef KC_ZLIB
    if (!(h->cctx = ZSTD_createCCtx())) return (kc_free(h), 2);
#endif
    piInfo->checksumFlag = (uint32_t)h->checksum;
    piInfo->partialFlag = h->flag2 ? 2u : (uint32_t)h->partial;
    piInfo->sizeFirstFlag = (uint32_t)h->sizeFirst;
    piInfo->savedBlockLength = KC_SAVED_BLOCK;
    *handle = h;
    return SQLUV_OK;
}

KC_EXPORT int GetSavedBlock(COMPR_HANDLE handle, uint32_t blockLength, void* block) {
    kc_handle* h = handle;
    int rc = kc_fault(h, "GetSavedBlock");
    if (rc) return rc;
    if (blockLength < KC_SAVED_BLOCK || !block) return 1;
    char text[KC_SAVED_BLOCK] = {0};
#ifdef KC_ZLIB
    snprintf(text, sizeof text, "kvtcompr deflate level=%d", h->level);
#else
    snprintf(text, sizeof text, "kvtcompr zstd level=%d", h->level);
#endif
    memcpy(block, text, KC_SAVED_BLOCK);
    return SQLUV_OK;
}

KC_EXPORT uint32_t GetMaxCompressedSize(COMPR_HANDLE handle, uint32_t sourceLength) {
    kc_handle* h = handle;
    int rc = kc_fault(h, "GetMaxCompressedSize");
    if (rc) return (uint32_t)rc;
    return kc_bound(sourceLength);
}

/* The answer of a faulty library the options asked for; -1 when none. */
static int kc_compress_fault(kc_handle* h, const char* source, uint32_t length, char* target, uint32_t room,
                             uint32_t* consumed, uint32_t* produced) {
    if (h->r101zero) return (*consumed = 0, *produced = 0, SQLUV_PARTIAL_BUFFER);
    if (h->r100) return (*consumed = 0, *produced = 0, SQLUV_BUFFER_TOO_SMALL);
    if (h->produceOver) return (*consumed = length, *produced = room + 1, SQLUV_OK);
    if (h->grow) {
        /* The source itself and a tail: more than was consumed, within the target. */
        uint32_t n = length + 64 <= room ? length + 64 : room;
        memset(target, 0x5A, n);
        memcpy(target, source, n < length ? n : length);
        return (*consumed = length, *produced = n, SQLUV_OK);
    }
    return -1;
}

KC_EXPORT int Compress(COMPR_HANDLE handle, const char* source, uint32_t sourceLength, uint32_t pageP2,
                       char* target, uint32_t targetLength, uint32_t* consumed, uint32_t* produced,
                       uint32_t* checksum) {
    kc_handle* h = handle;
    int rc = kc_fault(h, "Compress");
    if (rc) return rc;
    *consumed = 0;
    *produced = 0;
    rc = kc_compress_fault(h, source, sourceLength, target, targetLength, consumed, produced);
    if (rc < 0) {
        uint32_t page = pageP2 < 31 ? 1u << pageP2 : 0;
        uint32_t take = sourceLength;
        if (h->partial && page && h->ratio > 0) {
            /* Guess from the last frame how many whole pages fill the target. */
            double guess = (double)targetLength * h->ratio * 0.85;
            if (guess < (double)sourceLength) take = guess < page ? page : (uint32_t)guess / page * page;
        }
        uint32_t n = kc_frame(h, source, take, target, targetLength);
        /* A partial library shrinks the source in whole pages until the frame fits. */
        while (n == 0 && h->partial && page && take > page) {
            uint64_t scaled = (uint64_t)take * targetLength / kc_bound(take);
            uint32_t next = (uint32_t)(scaled / page * page);
            take = next >= take ? take - page : (next ? next : page);
            n = kc_frame(h, source, take, target, targetLength);
        }
        if (n == 0) return SQLUV_BUFFER_TOO_SMALL;
        h->ratio = (double)take / n;
        *consumed = take;
        *produced = n;
        rc = take == sourceLength ? SQLUV_OK : SQLUV_PARTIAL_BUFFER;
    }
    if (h->checksum && checksum) *checksum = kc_crc(source, *consumed <= sourceLength ? *consumed : sourceLength);
    if (h->consume >= 0) *consumed = (uint32_t)h->consume;
    return rc;
}

KC_EXPORT int TermCompression(COMPR_HANDLE handle) {
    kc_handle* h = handle;
    if (!h) return 1;
    int rc = kc_fault(h, "TermCompression");
    kc_free(h);
    return rc;
}

KC_EXPORT int InitDecompression(COMPR_KVTINFO* info, COMPR_HANDLE* handle) {
    kc_handle* h = kc_open(info);
    if (!h || !handle) return (free(h), 1);
    int rc = kc_fault(h, "InitDecompression");
    if (rc) return (kc_free(h), rc);
#ifndef KC_ZLIB
    if (!(h->dctx = ZSTD_createDCtx())) return (kc_free(h), 2);
#endif
    *handle = h;
    return SQLUV_OK;
}

#ifndef KC_NO_DECOMPRESS
KC_EXPORT int Decompress(COMPR_HANDLE handle, const char* source, uint32_t sourceLength, char* target,
                         uint32_t targetLength, uint32_t* produced, uint32_t* checksum) {
    kc_handle* h = handle;
    int rc = kc_fault(h, "Decompress");
    if (rc) return rc;
    *produced = 0;
#ifdef KC_ZLIB
    uLongf n = targetLength;
    if (uncompress((Bytef*)target, &n, (const Bytef*)source, sourceLength) != Z_OK) return 3;
#else
    /* The frame must say how much it holds, and that must fit the target. */
    unsigned long long announced = ZSTD_getFrameContentSize(source, sourceLength);
    if (announced == ZSTD_CONTENTSIZE_ERROR || announced == ZSTD_CONTENTSIZE_UNKNOWN || announced > targetLength)
        return 3;
    size_t n = ZSTD_decompressDCtx(h->dctx, target, targetLength, source, sourceLength);
    if (ZSTD_isError(n) || n != announced) return 3;
#endif
    *produced = (uint32_t)n;
    if (h->checksum && checksum) *checksum = kc_crc(target, (uint32_t)n);
    return SQLUV_OK;
}
#endif

KC_EXPORT int TermDecompression(COMPR_HANDLE handle) {
    kc_handle* h = handle;
    if (!h) return 1;
    int rc = kc_fault(h, "TermDecompression");
    kc_free(h);
    return rc;
}
