/* A vendor backup library for the tests: it speaks the entry-point ABI of
 * sqluvend.h and keeps each object as a file <dir>/<db>.<alias>.<timestamp>.<seq>
 * in the folder that the options text names ("dir=<path>"). The folder is
 * made 0700, objects 0600, opened without following a link and never over
 * an existing file. Every call is logged, one line each, to <dir>/calls.log:
 *   <entry> obj=<name or -> req=<n> act=<n> rc=<result>
 *
 * The options text is "key=value" pairs separated by ';'. A caller that
 * hands no options (a load's copy and its restore carry none) leaves them
 * to the environment of the process: KVT_TESTVENDOR_OPTIONS.
 *   dir=<path>          the folder of the objects (required)
 *   fault=<f>,<f>...    put16:N  the next N puts answer 16
 *                       eom:B    a put that would take the object past B
 *                                bytes answers 15 and writes nothing
 *                       get22    the first get answers 22 with nothing
 *                       get23    the first get answers 23 with its data
 *                       int24    sqluvint answers 24 (and opens the object)
 *                       segv:<entry>  the entry point faults (SIGSEGV)
 *                       rc:<entry>:<result>  the entry point answers result
 *   desc=<text>         the description every failure carries
 * Built a second time without sqluvend (TV_NO_END), as a library that lacks
 * an entry point. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sqluvend.h"

#define TV_EXPORT __attribute__((visibility("default")))
#define TV_PATH 1024

typedef struct tv_session {
    char dir[TV_PATH];
    char stem[TV_PATH / 2];  /* <db>.<alias>.<timestamp> */
    char object[2 * TV_PATH + 16];  /* the open object's full name */
    char description[36];
    int writing;
    int fd;
    int openNumber;         /* the object number open for reading, -1 none */
    uint64_t bytes;         /* written to the object so far */
    int put16;              /* puts left that answer 16 */
    uint64_t eom;           /* 0: no end of media */
    int get22, get23, int24;
    char segv[16];
    char rcCall[16];
    int rcResult;
    SQLU_VENDOR_OBJECTS objects;
} tv_session;

static void tv_log(const char* dir, const char* entry, const char* object, long requested, long actual, int rc) {
    char path[TV_PATH + 16];
    snprintf(path, sizeof path, "%s/calls.log", dir);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[TV_PATH + 128];
    const char* slash = object ? strrchr(object, '/') : NULL;
    int n = snprintf(line, sizeof line, "%s obj=%s req=%ld act=%ld rc=%d\n", entry,
                     object && *object ? (slash ? slash + 1 : object) : "-", requested, actual, rc);
    if (n > 0) (void)!write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    close(fd);
}

static int tv_fail(tv_session* s, SQLU_VENDOR_RETURN* rc, int result) {
    rc->code = result;
    memcpy(rc->description, s->description, sizeof rc->description);
    return result;
}

/* Copies the value of `key` out of the options text; 0 when absent. */
static int tv_option(const char* options, const char* key, char* out, size_t size) {
    size_t keyLength = strlen(key);
    for (const char* at = options; at && *at;) {
        const char* end = strchr(at, ';');
        size_t length = end ? (size_t)(end - at) : strlen(at);
        if (length > keyLength && strncmp(at, key, keyLength) == 0 && at[keyLength] == '=') {
            size_t value = length - keyLength - 1;
            if (value >= size) return 0;
            memcpy(out, at + keyLength + 1, value);
            out[value] = 0;
            return 1;
        }
        at = end ? end + 1 : NULL;
    }
    return 0;
}

static void tv_faults(tv_session* s, const char* options) {
    char faults[256];
    if (!tv_option(options, "fault", faults, sizeof faults)) return;
    for (char* f = strtok(faults, ","); f; f = strtok(NULL, ",")) {
        if (strncmp(f, "put16:", 6) == 0) s->put16 = atoi(f + 6);
        else if (strncmp(f, "eom:", 4) == 0) s->eom = strtoull(f + 4, NULL, 10);
        else if (strcmp(f, "get22") == 0) s->get22 = 1;
        else if (strcmp(f, "get23") == 0) s->get23 = 1;
        else if (strcmp(f, "int24") == 0) s->int24 = 1;
        else if (strncmp(f, "segv:", 5) == 0) snprintf(s->segv, sizeof s->segv, "%s", f + 5);
        else if (strncmp(f, "rc:", 3) == 0) {
            char* colon = strchr(f + 3, ':');
            if (!colon) continue;
            *colon = 0;
            snprintf(s->rcCall, sizeof s->rcCall, "%s", f + 3);
            s->rcResult = atoi(colon + 1);
        }
    }
}

/* A fault the options ask of this entry point: 0 to go on, else its result. */
static int tv_forced(tv_session* s, const char* entry) {
    if (strcmp(s->segv, entry) == 0) raise(SIGSEGV);  /* as a fault inside the library would */
    if (strcmp(s->rcCall, entry) == 0) return s->rcResult;
    return 0;
}

static const char* tv_text(const SQLU_VENDOR_INFO* info, int slot) {
    const char* text = info->slot[slot].text;
    return text ? text : "";
}

/* One name part: letters, digits, '_' and '-', at least one. */
static int tv_part(const char* text) {
    if (!*text) return 0;
    for (; *text; ++text)
        if (!((*text >= 'A' && *text <= 'Z') || (*text >= 'a' && *text <= 'z') || (*text >= '0' && *text <= '9') ||
              *text == '_' || *text == '-'))
            return 0;
    return 1;
}

/* The objects of the image: the names <stem>.<digits> in the folder. */
static int tv_count(const tv_session* s) {
    DIR* d = opendir(s->dir);
    if (!d) return 0;
    size_t stem = strlen(s->stem);
    int count = 0;
    for (struct dirent* e; (e = readdir(d));) {
        if (strncmp(e->d_name, s->stem, stem) != 0 || e->d_name[stem] != '.') continue;
        const char* digits = e->d_name + stem + 1;
        if (*digits && strspn(digits, "0123456789") == strlen(digits)) ++count;
    }
    closedir(d);
    return count;
}

static int tv_setup(tv_session* s, SQLU_VENDOR_INIT_IN* in) {
    s->fd = -1;
    s->openNumber = -1;
    const char* options = in->options && *in->options ? in->options : getenv("KVT_TESTVENDOR_OPTIONS");
    if (!options) options = "";
    char desc[36] = {0};
    if (tv_option(options, "desc", desc, sizeof desc)) memcpy(s->description, desc, sizeof desc);
    tv_faults(s, options);
    if (!tv_option(options, "dir", s->dir, sizeof s->dir) || s->dir[0] != '/') return KVT_VENDOR_BAD_OPTIONS;
    if (mkdir(s->dir, 0700) != 0 && errno != EEXIST) return KVT_VENDOR_INIT_FAILED;
    const SQLU_VENDOR_INFO* info = in->info;
    const char* db = tv_text(info, SQLU_VSLOT_DATABASE);
    const char* alias = tv_text(info, SQLU_VSLOT_ALIAS);
    const char* stamp = tv_text(info, SQLU_VSLOT_TIMESTAMP);
    if (!tv_part(db) || !tv_part(alias) || !tv_part(stamp)) return KVT_VENDOR_BAD_NAME;
    snprintf(s->stem, sizeof s->stem, "%s.%s.%s", db, alias, stamp);
    s->writing = tv_text(info, SQLU_VSLOT_ACTION)[0] == 'W';
    memcpy(s->objects.product, "kvttestvendor", 14);
    return 0;
}

TV_EXPORT int sqluvint(SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc) {
    tv_session* s = calloc(1, sizeof *s);
    if (!s) return KVT_VENDOR_UNEXPECTED;
    int result = tv_setup(s, in);
    if (result == 0) result = tv_forced(s, "sqluvint");
    if (result == 0 && s->writing) {
        const char* seq = tv_text(in->info, SQLU_VSLOT_SEQUENCE);
        if (!*seq || strspn(seq, "0123456789") != strlen(seq)) result = KVT_VENDOR_BAD_NAME;
        else {
            snprintf(s->object, sizeof s->object, "%s/%s.%s", s->dir, s->stem, seq);
            s->fd = open(s->object, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (s->fd < 0) result = errno == EEXIST ? KVT_VENDOR_SESSION_EXISTS : KVT_VENDOR_IO_FAILED;
        }
    } else if (result == 0) {
        s->objects.objectCount = tv_count(s);
        if (s->objects.objectCount == 0) result = KVT_VENDOR_NO_OBJECT;
    }
    if (result == 0 && s->int24) result = KVT_VENDOR_SESSION_LIMIT;
    tv_log(s->dir[0] ? s->dir : "/nonexistent", "sqluvint", s->object, 0, s->objects.objectCount, result);
    if (result != 0 && result != KVT_VENDOR_SESSION_LIMIT) {
        if (s->fd >= 0) close(s->fd);
        tv_fail(s, rc, result);
        free(s);
        return result;
    }
    out->objects = &s->objects;
    out->handle = s;
    return result;
}

/* Opens the object of `number` (0-based) for reading. */
static int tv_open_read(tv_session* s, int number) {
    if (s->openNumber == number) return 0;
    if (s->fd >= 0) close(s->fd);
    s->openNumber = -1;
    snprintf(s->object, sizeof s->object, "%s/%s.%d", s->dir, s->stem, number + 1);
    s->fd = open(s->object, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (s->fd < 0) return KVT_VENDOR_NO_OBJECT;
    s->openNumber = number;
    return 0;
}

TV_EXPORT int sqluvput(void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc) {
    tv_session* s = handle;
    int result = tv_forced(s, "sqluvput");
    data->actual = 0;
    if (result == 0 && s->put16 > 0) {
        --s->put16;
        result = KVT_VENDOR_SEND_AGAIN;
    }
    if (result == 0 && (!s->writing || s->fd < 0)) result = KVT_VENDOR_BAD_HANDLE;
    if (result == 0 && s->eom && s->bytes + data->requested > s->eom) result = KVT_VENDOR_MEDIA_FULL;
    if (result == 0) {
        const char* at = data->buffer;
        size_t left = data->requested;
        while (left > 0) {
            ssize_t n = write(s->fd, at, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                result = KVT_VENDOR_IO_FAILED;
                break;
            }
            at += n;
            left -= (size_t)n;
            data->actual += (uint32_t)n;
        }
        s->bytes += data->actual;
    }
    tv_log(s->dir, "sqluvput", s->object, (long)data->requested, (long)data->actual, result);
    return result ? tv_fail(s, rc, result) : 0;
}

TV_EXPORT int sqluvget(void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc) {
    tv_session* s = handle;
    int result = tv_forced(s, "sqluvget");
    data->actual = 0;
    if (result == 0 && s->writing) result = KVT_VENDOR_BAD_HANDLE;
    if (result == 0 && s->get22) {
        s->get22 = 0;
        result = KVT_VENDOR_OBJECT_EMPTY;
    }
    if (result == 0) result = tv_open_read(s, data->objectNumber);
    if (result == 0) {
        char* at = data->buffer;
        size_t left = data->requested;
        while (left > 0) {
            ssize_t n = read(s->fd, at, left);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = KVT_VENDOR_IO_FAILED;
            if (n <= 0) break;
            at += n;
            left -= (size_t)n;
            data->actual += (uint32_t)n;
        }
        if (result == 0 && data->actual == 0) result = KVT_VENDOR_OBJECT_EMPTY;
        else if (result == 0 && (data->actual < data->requested || s->get23)) result = KVT_VENDOR_OBJECT_LAST;
        s->get23 = 0;
    }
    tv_log(s->dir, "sqluvget", s->object, (long)data->requested, (long)data->actual, result);
    if (result == KVT_VENDOR_OBJECT_EMPTY || result == KVT_VENDOR_OBJECT_LAST) return result;
    return result ? tv_fail(s, rc, result) : 0;
}

#ifndef TV_NO_END
TV_EXPORT int sqluvend(int32_t action, void* handle, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc) {
    tv_session* s = handle;
    int result = tv_forced(s, "sqluvend");
    if (s->fd >= 0) {
        if (s->writing && action == SQLU_VENDOR_END_KEEP && fdatasync(s->fd) != 0) result = KVT_VENDOR_IO_FAILED;
        close(s->fd);
        s->fd = -1;
    }
    if (s->writing && action != SQLU_VENDOR_END_KEEP && s->object[0]) unlink(s->object);
    if (s->writing && action == SQLU_VENDOR_END_KEEP) {
        int dir = open(s->dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)fsync(dir);
            close(dir);
        }
    }
    char entry[32];
    snprintf(entry, sizeof entry, "sqluvend:%d", action);
    tv_log(s->dir, entry, s->object, 0, 0, result);
    if (result) tv_fail(s, rc, result);
    if (out) {
        out->handle = NULL;
        out->objects = NULL;
    }
    free(s);
    return result;
}
#endif

TV_EXPORT int sqluvdel(SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_DEL_IN* del, SQLU_VENDOR_RETURN* rc) {
    (void)del;
    tv_session s;
    memset(&s, 0, sizeof s);
    int result = tv_setup(&s, in);
    if (result == 0) result = tv_forced(&s, "sqluvdel");
    int removed = 0;
    DIR* d = result == 0 ? opendir(s.dir) : NULL;
    size_t stem = strlen(s.stem);
    for (struct dirent* e; d && (e = readdir(d));) {
        if (strncmp(e->d_name, s.stem, stem) != 0 || e->d_name[stem] != '.') continue;
        const char* digits = e->d_name + stem + 1;
        if (!*digits || strspn(digits, "0123456789") != strlen(digits)) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
        else result = KVT_VENDOR_DELETE_FAILED;
    }
    if (d) closedir(d);
    tv_log(s.dir[0] ? s.dir : "/nonexistent", "sqluvdel", s.stem, 0, removed, result);
    return result ? tv_fail(&s, rc, result) : 0;
}
