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
:COMMENT. Exporting Database Orders (EU)
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGENT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGENT)
:INSTANCE.
    NAME(-99999)
    AGTOSTYP(8)
    AGTMODNM(RZT2AGNT)
:COMMENT.
:COMMENT.  End RZTAGENT Instance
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
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(Orders '('EU')')
    DBNAME(ORDERSDB)
    LONGDESC(The order database:NL. of the EU shops)
    DBTYPE(1)
    DBETYPE(18)
    ISWH(N)
    WSECFLAG(N)
    WSSLFLAG(N)
    USEODBC(N)
    CODEPAGE(1252)
    PREACCMD(mount '('orders')')
    DFLTDEL(;)
    WEBDBTYP(-1)
:COMMENT.
:COMMENT.  End DATABASE Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(Orders '('EU')') DBNAME(ORDERSDB) )
    TARGETKEY(NAME(-99999) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(Orders '('EU')') DBNAME(ORDERSDB) )
    TARGETKEY(NAME(-99999) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    NAME(shop.orders)
    SHRTDESC(Order headers)
    DBNAME(Orders '('EU')') 
    OWNER(shop) 
    TABLES(orders) 
    TBLISBIN(N)
    TBLNAMSP(USERSPACE1)
    TBLINDEX(IDXSPACE1)
    TBLFTYPE(0)
    TBLL1NAM(N)
    CREATYPE(1)
    TABLVIEW(N)
    TABALIAS(N)
    RZTDRATN(Y)
    RZTMAXED(3)
    RZTCREGN(N)
    RZTCRERU(CREATE TABLE shop.orders '('id INTEGER')')
    RZTCRTAR(Y)
    RZTGRANT(N)
    IDSDIM(N)
    IDSFACT(Y)
    IDSREPL(N)
    NAMINDEX(IDXSPACE1)
    BUSNAME(Orders)
    FILERCNT(50)
    PARTTBSP(N)
    WEBIMPFL(N)
    WEBIMPID(0)
    WEBSITE(0)
    CRTPKFLG(Y)
    CRTIDXFL(N)
    KEYIDXNM(ORDPK)
    DECSYMBL(,)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Orders '('EU')') DBNAME(ORDERSDB) )
    TARGETKEY(DBNAME(Orders '('EU')') OWNER(shop) TABLES(orders) )
:COMMENT.------------------------------
:COMMIT.CHKPID(40)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    NAME(lines)
    DBNAME(Orders '('EU')') 
    OWNER() 
    TABLES(lines) 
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
    IDSDIM(Y)
    IDSFACT(N)
    IDSREPL(N)
    FILERCNT(20)
    PARTTBSP(N)
    WEBIMPFL(Y)
    WEBIMPID(7)
    WEBSITE(12)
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
    SOURCEKEY(NAME(Orders '('EU')') DBNAME(ORDERSDB) )
    TARGETKEY(DBNAME(Orders '('EU')') OWNER() TABLES(lines) )
:COMMENT.------------------------------
:COMMIT.CHKPID(50)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
