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
    NAME(O)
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
:COMMENT.  Begin RZTBVMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVMAP)
:INSTANCE.
    NAME(DAY)
    MAPBVNAM(Sum '('orders')')
    SHRTDESC(fills DAY)
    MAPSEQNO(1)
    MAPTYPE(2)
    TRANSNAM(T '('1')')
    ATTR1FLG(0)
    ATTR2FLG(3)
    ATTRCREL(O)
:COMMENT.
:COMMENT.  End RZTBVMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTBVMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTBVMAP)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPINCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPINCOL)
:INSTANCE.
    MAPBVNAM(Sum '('orders')') 
    MAPSEQNO(1) 
:COMMENT.
:COMMENT.  End MAPINCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to MAPINCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTBVMAP) TARGETYPE(MAPINCOL)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
    TARGETKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPINCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPINCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
    TARGETKEY(DBNAME(Src) OWNER(dbo) TABLES(ORDERS) COLUMNS(DAY) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPOTCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPOTCOL)
:INSTANCE.
    MAPBVNAM(Sum '('orders')') 
    MAPSEQNO(1) 
:COMMENT.
:COMMENT.  End MAPOTCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to MAPOTCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTBVMAP) TARGETYPE(MAPOTCOL)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
    TARGETKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPOTCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPOTCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(TOTALS) COLUMNS(DAY) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to CORRELNM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTBVMAP) TARGETYPE(CORRELNM)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(1) )
    TARGETKEY(KEYID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTBVMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVMAP)
:INSTANCE.
    NAME(TOTAL)
    MAPBVNAM(Sum '('orders')')
    MAPSEQNO(2)
    MAPTYPE(1)
    MAPEXPR(SUM'('AMOUNT')')
    ATTR1FLG(1)
    ATTR2FLG(0)
:COMMENT.
:COMMENT.  End RZTBVMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTBVMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTBVMAP)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPOTCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPOTCOL)
:INSTANCE.
    MAPBVNAM(Sum '('orders')') 
    MAPSEQNO(2) 
:COMMENT.
:COMMENT.  End MAPOTCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to MAPOTCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTBVMAP) TARGETYPE(MAPOTCOL)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(2) )
    TARGETKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPOTCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPOTCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum '('orders')') MAPSEQNO(2) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(TOTALS) COLUMNS(TOTAL) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
