:DISKCNTL.SEQUENCE( 1,-)
:COMMENT.SYSTEM(V8.1.0)
:COMMENT.------------------------------
:COMMENT. KVT Palimerax 8.1 
:COMMENT. Source Database name: 
:COMMENT. Output File name: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CTRLINFO Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CTRLINFO)
:INSTANCE.
    SCHEXP(N)
    SOUREXP(Y)
    CHILDEXP(Y)
    CASCADXP(Y)
    SCUTSXP(N)
:COMMENT.
:COMMENT.  End CTRLINFO Instance
:COMMENT.------------------------------
:COMMENT. Start Process export
:COMMENT. Exporting Process Nightly
:COMMENT.------------------------------
:COMMENT.  Begin RZTUDPGR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUDPGR)
:INSTANCE.
    NAME(Loaders)
    PGRTYPE(1)
:COMMENT.
:COMMENT.  End RZTUDPGR Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin RZTPROGF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPROGF)
:INSTANCE.
    NAME(Rollup)
    PGMNAME(/opt/zq/rollup)
    PGMTYPE(2)
:COMMENT.
:COMMENT.  End RZTPROGF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(DAYS)
    PRMORDER(1)
    PRMDATA(1)
    PRMTYPE(1)
    PRMID(#1)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Rollup) )
    TARGETKEY(PRMID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTUDPGR to RZTPROGF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTUDPGR) TARGETYPE(RZTPROGF)
:INSTANCE.
    SOURCEKEY(NAME(Loaders) )
    TARGETKEY(NAME(Rollup) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGGRF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGGRF)
:INSTANCE.
    PGMUNKEY(#2AggreFunc)
:COMMENT.
:COMMENT.  End RZTAGGRF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Rollup) )
    TARGETKEY(PGMUNKEY(#2AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(PGMUNKEY(#2AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(DAYS)
    PRMORDER(1)
    PRMDATA(7 '('days')')
    PRMTYPE(1)
    PRMID(#3)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTAGGRF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTAGGRF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(PGMUNKEY(#2AggreFunc) )
    TARGETKEY(PRMID(#3) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(KEY)
    PRMORDER(2)
    PRMTYPE(3)
    PRMID(#4)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTAGGRF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTAGGRF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(PGMUNKEY(#2AggreFunc) )
    TARGETKEY(PRMID(#4) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
