// The node file of a partitioned instance, "kvtnodes.cfg" in the instance's
// folder: one line per node, "node host computer [port [netname]]", fields
// separated by blanks, lines ended by LF or CR LF. The one parser of the
// file (kvt_inst); its readers get one memory block, freed with sqlofmblkEx.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_KVTNODES_MAX_NODE 999      // node numbers are 0 to 999
#define SQLO_KVTNODES_MAX_PORT 65535    // logical ports are 0 to 65535
#define SQLO_KVTNODES_LINE_SIZE 510     // a line: at most 509 characters and the zero
#define SQLO_KVTNODES_NAME_SIZE 256     // host name, computer name, net name: at most 255 and the zero

// One line of the node file.
typedef struct SQLO_KVTNODE {
    int16_t node;                                // node number
    uint8_t fieldCount;                          // 3 to 5: the fields the line has
    uint8_t hasNetname;                          // 1 when the line names a net name
    int32_t port;                                // logical port; 0 when the line has none
    char host[SQLO_KVTNODES_NAME_SIZE];          // the machine's TCP/IP host name
    char computer[SQLO_KVTNODES_NAME_SIZE];      // the machine's computer name
    char netname[SQLO_KVTNODES_NAME_SIZE];       // the net name, or empty
    uint32_t textLength;                         // length of the line as read
    char text[SQLO_KVTNODES_LINE_SIZE];          // the line as read, without its end
} SQLO_KVTNODE;

// The node file as read: the lines in file order and, per node number, the
// index of its line (-1: no line).
typedef struct SQLO_KVTNODES {
    uint32_t count;
    SQLO_KVTNODE* lines;
    int16_t lineOf[SQLO_KVTNODES_MAX_NODE + 1];
} SQLO_KVTNODES;

// Reads the node file `path` (null or empty: the node file of `instance`,
// or of the current instance when that is null or empty) into one block
// that *block receives and sqlofmblkEx frees. `readMode`, `detail` and
// `options` keep the callers' argument order (4, 5 and 1) and are not
// examined. words[0] gets the line count and words[1] the highest node
// number; when a line is not valid (longer than 509 characters, fewer than
// three or more than five fields, a number out of range, a node number
// given twice) the call answers SQLF_NODES_LINE_NOT_VALID, words[1] gets
// that line's number (from 1) and no block is given. Blank lines are
// skipped. words may be null.
int sqloReadKvtnodes(const char* path, uint32_t readMode, SQLO_KVTNODES** block, uint32_t detail,
                     uint32_t* words, uint32_t options, const char* instance);

// The line of node `node`, or null.
const SQLO_KVTNODE* sqloKvtnodesLine(const SQLO_KVTNODES* block, int node);

// One node as the partitioned load and the data sockets see it.
typedef struct SQLF_KVTNODE {
    int16_t node;
    uint8_t hasNetname;                          // 1: connect through the net name
    int32_t port;                                // logical port
    char host[SQLO_KVTNODES_NAME_SIZE];
    char netname[SQLO_KVTNODES_NAME_SIZE];
} SQLF_KVTNODE;

typedef struct SQLF_KVTNODES {
    uint32_t count;
    SQLF_KVTNODE* nodes;                         // in file order
} SQLF_KVTNODES;

// The node file of `instance` (null or empty: the current one) through the
// same parser, into a block that sqlofmblkEx frees; the result and the
// sqlca carry the reason code (its SQL code and token).
int sqlfReadKvtnodes(const char* instance, SQLF_KVTNODES** list, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
