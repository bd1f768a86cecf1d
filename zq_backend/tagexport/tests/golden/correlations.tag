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
:COMMENT.  Begin CORRELNM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CORRELNM)
:INSTANCE.
    NAME(O '('orders')')
    KEYID(#1)
:COMMENT.
:COMMENT.  End CORRELNM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: CORRELNM to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(CORRELNM) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(KEYID(#1) )
    TARGETKEY(DBNAME(Src) OWNER(dbo) TABLES(ORDERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: CORRELNM to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(CORRELNM) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(KEYID(#1) )
    TARGETKEY(NAME(Sum '('orders')') )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CORRELNM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CORRELNM)
:INSTANCE.
    NAME(X)
    KEYID(#2)
:COMMENT.
:COMMENT.  End CORRELNM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: CORRELNM to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(CORRELNM) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(KEYID(#2) )
    TARGETKEY(NAME(Sum '('orders')') )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
