:DISKCNTL.SEQUENCE( 1,-)
:COMMENT.SYSTEM(V8.1.0)
:COMMENT.------------------------------
:COMMENT. KVT Palimerax 8.1 
:COMMENT. Source Database name: RZTCTL
:COMMENT. Output File name: export.tag
:COMMENT. Time: 07/01/03 06:30:00
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTUSER Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUSER)
:INSTANCE.
    USRID(admin)
:COMMENT.
:COMMENT.  End RZTUSER Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCGRP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCGRP)
:INSTANCE.
    NAME(-99999)
:COMMENT.
:COMMENT.  End RZTSCGRP Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT. End of Tag file: export.tag
:COMMENT. Time:  07/01/03 06:30:01
:COMMENT.------------------------------
