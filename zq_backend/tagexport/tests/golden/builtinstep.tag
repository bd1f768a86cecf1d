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
:COMMENT.  Begin RZTAGGRF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGGRF)
:INSTANCE.
    PGMUNKEY(#1AggreFunc)
:COMMENT.
:COMMENT.  End RZTAGGRF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Built-in copy) )
    TARGETKEY(PGMUNKEY(#1AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Copy) )
    TARGETKEY(PGMUNKEY(#1AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(TABLE)
    PRMORDER(1)
    PRMDATA(dbo.ORDERS)
    PRMTYPE(2)
    PRMID(#2)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTAGGRF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTAGGRF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(PGMUNKEY(#1AggreFunc) )
    TARGETKEY(PRMID(#2) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
