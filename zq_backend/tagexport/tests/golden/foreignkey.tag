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
:COMMENT. Exporting Database Shop
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(Shop)
    DBNAME(SHOPDB)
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
    NAME(dbo.customers)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(customers) 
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
    SOURCEKEY(NAME(Shop) DBNAME(SHOPDB) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(id)
    DATATYPE(INTEGER)
    LENGTH(10)
    SCALE(0)
    POSNO(1)
    NULLS(N)
    ISTEXT(N)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(customers) 
    COLUMNS(id) 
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
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) COLUMNS(id) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(name)
    DATATYPE(INTEGER)
    LENGTH(10)
    SCALE(0)
    POSNO(2)
    NULLS(N)
    ISTEXT(N)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(customers) 
    COLUMNS(name) 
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
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) COLUMNS(name) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPKEY Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPKEY)
:INSTANCE.
    NAME(customers_pk)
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
    NAME(customers_pk_id)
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
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) COLUMNS(id) )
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
:COMMENT.  Relation: TABLES to RZTPKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(RZTPKEY)
:INSTANCE.
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) )
    TARGETKEY(KEYID(#1) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    NAME(dbo.orders)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(orders) 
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
    SOURCEKEY(NAME(Shop) DBNAME(SHOPDB) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(no)
    DATATYPE(INTEGER)
    LENGTH(10)
    SCALE(0)
    POSNO(1)
    NULLS(N)
    ISTEXT(N)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(orders) 
    COLUMNS(no) 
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
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) COLUMNS(no) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(cust_id)
    DATATYPE(INTEGER)
    LENGTH(10)
    SCALE(0)
    POSNO(2)
    NULLS(N)
    ISTEXT(N)
    DBNAME(Shop) 
    OWNER(dbo) 
    TABLES(orders) 
    COLUMNS(cust_id) 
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
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) COLUMNS(cust_id) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT.  Begin RZTFKEY Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTFKEY)
:INSTANCE.
    NAME(orders_customer)
    SHRTDESC(The customer of an order)
    KEYID(#3)
:COMMENT.
:COMMENT.  End RZTFKEY Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTFKEY to RZTPKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTFKEY) TARGETYPE(RZTPKEY)
:INSTANCE.
    SOURCEKEY(KEYID(#3) )
    TARGETKEY(KEYID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTKYMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTKYMAP)
:INSTANCE.
    NAME(orders_customer_id)
    MAPSEQNO(1)
    MAPID(#4)
:COMMENT.
:COMMENT.  End RZTKYMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPPCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPPCOL)
:INSTANCE.
    MAPID(#4) 
:COMMENT.
:COMMENT.  End MAPPCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPPCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPPCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(#4) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(customers) COLUMNS(id) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPPCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPPCOL)
:INSTANCE.
    SOURCEKEY(MAPID(#4) )
    TARGETKEY(MAPID(#4) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPFCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPFCOL)
:INSTANCE.
    MAPID(#4) 
:COMMENT.
:COMMENT.  End MAPFCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPFCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPFCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(#4) )
    TARGETKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) COLUMNS(cust_id) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPFCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPFCOL)
:INSTANCE.
    SOURCEKEY(MAPID(#4) )
    TARGETKEY(MAPID(#4) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTFKEY to RZTKYMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTFKEY) TARGETYPE(RZTKYMAP)
:INSTANCE.
    SOURCEKEY(KEYID(#3) )
    TARGETKEY(MAPID(#4) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to RZTFKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(RZTFKEY)
:INSTANCE.
    SOURCEKEY(DBNAME(Shop) OWNER(dbo) TABLES(orders) )
    TARGETKEY(KEYID(#3) )
:COMMENT.------------------------------
:COMMIT.CHKPID(40)
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
