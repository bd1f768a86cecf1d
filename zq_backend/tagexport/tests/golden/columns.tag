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
:COMMENT. Start IR export
:COMMENT. Exporting Database Stock
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(Stock)
    DBNAME(STOCKDB)
    DBTYPE(1)
    DBETYPE(18)
    ISWH(N)
    WSECFLAG(N)
    WSSLFLAG(N)
    USEODBC(N)
    CODEPAGE(437)
    WEBDBTYP(-1)
:COMMENT.
:COMMENT.  End DATABASE Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    NAME(inv.items)
    DBNAME(Stock) 
    OWNER(inv) 
    TABLES(items) 
    TBLISBIN(N)
    TBLFTYPE(0)
    TBLL1NAM(N)
    CREATYPE(1)
    TABLVIEW(N)
    TABALIAS(N)
    RZTDRATN(N)
    RZTMAXED(0)
    RZTCREGN(Y)
    RZTCRTAR(Y)
    RZTGRANT(Y)
    IDSDIM(N)
    IDSFACT(N)
    IDSREPL(N)
    FILERCNT(20)
    PARTTBSP(N)
    WEBIMPFL(N)
    WEBIMPID(0)
    WEBSITE(0)
    CRTPKFLG(N)
    CRTIDXFL(N)
    DECSYMBL(.)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Stock) DBNAME(STOCKDB) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(site)
    SHRTDESC(The warehouse site)
    DATATYPE(CHAR)
    LENGTH(4)
    SCALE(0)
    POSNO(1)
    NULLS(N)
    ISTEXT(Y)
    DBNAME(Stock) 
    OWNER(inv) 
    TABLES(items) 
    COLUMNS(site) 
    NATIVEDT(CHAR)
    OFFSET(0)
    ORDINAL(0)
    EDTNCOL(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(Stock) OWNER(inv) TABLES(items) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) COLUMNS(site) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(item)
    DATATYPE(INTEGER)
    LENGTH(10)
    SCALE(0)
    POSNO(2)
    NULLS(N)
    ISTEXT(N)
    DBNAME(Stock) 
    OWNER(inv) 
    TABLES(items) 
    COLUMNS(item) 
    NATIVEDT(INTEGER)
    OFFSET(0)
    ORDINAL(0)
    EDTNCOL(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(Stock) OWNER(inv) TABLES(items) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) COLUMNS(item) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(price)
    SHRTDESC(Unit price '('in cents')')
    LONGDESC(The price of one unit:NL. before tax)
    DATATYPE(DECIMAL)
    LENGTH(9)
    SCALE(2)
    POSNO(3)
    NULLS(Y)
    ISTEXT(N)
    DBNAME(Stock) 
    OWNER(inv) 
    TABLES(items) 
    COLUMNS(price) 
    NATIVEDT(DECIMAL)
    OFFSET(14)
    ORDINAL(3)
    COLTYPE(M)
    EDTNCOL(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(Stock) OWNER(inv) TABLES(items) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) COLUMNS(price) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPKEY Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPKEY)
:INSTANCE.
    NAME(items_pk)
    SHRTDESC(Site and item)
    KEYID(#1)
:COMMENT.
:COMMENT.  End RZTPKEY Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTKYMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTKYMAP)
:INSTANCE.
    NAME(items_pk_1)
    MAPSEQNO(1)
    MAPID(#2)
:COMMENT.
:COMMENT.  End RZTKYMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPPCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPPCOL)
:INSTANCE.
    MAPID(#2) 
:COMMENT.
:COMMENT.  End MAPPCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPPCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPPCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(#2) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) COLUMNS(site) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPPCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPPCOL)
:INSTANCE.
    SOURCEKEY(MAPID(#2) )
    TARGETKEY(MAPID(#2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPKEY to RZTKYMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPKEY) TARGETYPE(RZTKYMAP)
:INSTANCE.
    SOURCEKEY(KEYID(#1) )
    TARGETKEY(MAPID(#2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTKYMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTKYMAP)
:INSTANCE.
    NAME(items_pk_2)
    SHRTDESC(The item)
    MAPSEQNO(2)
    MAPID(#3)
:COMMENT.
:COMMENT.  End RZTKYMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPPCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPPCOL)
:INSTANCE.
    MAPID(#3) 
:COMMENT.
:COMMENT.  End MAPPCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPPCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPPCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(#3) )
    TARGETKEY(DBNAME(Stock) OWNER(inv) TABLES(items) COLUMNS(item) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPPCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPPCOL)
:INSTANCE.
    SOURCEKEY(MAPID(#3) )
    TARGETKEY(MAPID(#3) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPKEY to RZTKYMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPKEY) TARGETYPE(RZTKYMAP)
:INSTANCE.
    SOURCEKEY(KEYID(#1) )
    TARGETKEY(MAPID(#3) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to RZTPKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(RZTPKEY)
:INSTANCE.
    SOURCEKEY(DBNAME(Stock) OWNER(inv) TABLES(items) )
    TARGETKEY(KEYID(#1) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
