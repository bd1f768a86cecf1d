// The partitioned load's input and output member resets.
#include "sqluMppLoad.h"

#include <string.h>

int sqluMppLoadInput::clearMembers() {
    memset(members, 0, sizeof members);
    memset(more, 0, sizeof more);
    return 0;
}

int sqluMppLoadOutput::clearMembers() {
    memset(members, 0, sizeof members);
    return 0;
}
