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
:COMMENT.  Begin RZTATLNK Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTATLNK)
:INSTANCE.
    NAME(day '('join')')
    ATLTYPE(4)
    ATLDIRID(#1)
    ATLOPRX(>=)
    ATLROWX(a '('b')')
    LITERAL1(x)
    LITERAL2(y)
:COMMENT.
:COMMENT.  End RZTATLNK Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTATLNK
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTATLNK)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(ATLDIRID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR1 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR1)
:INSTANCE.
    ATLDIRID(#1) 
:COMMENT.
:COMMENT.  End ATLATTR1 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR1
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR1)
:INSTANCE.
    SOURCEKEY(ATLDIRID(#1) )
    TARGETKEY(ATLDIRID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR1 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR1) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(#1) )
    TARGETKEY(DBNAME(Src) OWNER(dbo) TABLES(ORDERS) COLUMNS(DAY) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR2 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR2)
:INSTANCE.
    ATLDIRID(#1) 
:COMMENT.
:COMMENT.  End ATLATTR2 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR2
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR2)
:INSTANCE.
    SOURCEKEY(ATLDIRID(#1) )
    TARGETKEY(ATLDIRID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR2 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR2) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(#1) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(TOTALS) COLUMNS(DAY) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
