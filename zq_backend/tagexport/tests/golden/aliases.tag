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
:COMMENT.  Begin RZTBVALI Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVALI)
:INSTANCE.
    NAME(Daily '('view')')
    SHRTDESC(the view:NL. of the day)
:COMMENT.
:COMMENT.  End RZTBVALI Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTBVALI
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTBVALI)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(NAME(Daily '('view')') )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTBVALI Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVALI)
:INSTANCE.
    NAME(Weekly)
:COMMENT.
:COMMENT.  End RZTBVALI Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTBVALI
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTBVALI)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(NAME(Weekly) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
