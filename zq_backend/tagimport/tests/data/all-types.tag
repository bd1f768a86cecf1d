:DISKCNTL.SEQUENCE( 1,-)
:COMMENT.SYSTEM(V8.1.0)
:COMMENT.------------------------------
:COMMENT. KVT Palimerax 8.1 
:COMMENT. Source Database name: RZTCTL
:COMMENT. Output File name: all-types.tag
:COMMENT. Time: 07/01/03 06:30:00
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CTRLINFO Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CTRLINFO)
:INSTANCE.
    SCHEXP(Y)
:COMMENT.
:COMMENT.  End CTRLINFO Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGENT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGENT)
:INSTANCE.
    NAME(SITE1)
    SHRTDESC(the agent host)
    AGTHOST(agent.example)
    AGTOS(1)
    AGTUSRID(agent)
    AGTMODNM(zqagent)
:COMMENT.
:COMMENT.  End RZTAGENT Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCGRP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCGRP)
:INSTANCE.
    NAME(GRP1)
    SHRTDESC(warehouse group)
:COMMENT.
:COMMENT.  End RZTSCGRP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTUFUNC Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUFUNC)
:INSTANCE.
    NAME(UFOperations)
:COMMENT.
:COMMENT.  End RZTUFUNC Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSCGRP to RZTUFUNC
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSCGRP) TARGETYPE(RZTUFUNC)
:INSTANCE.
    SOURCEKEY(NAME(GRP1) )
    TARGETKEY(NAME(UFOperations) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTUSER Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUSER)
:INSTANCE.
    USRID(OPER1)
    NAME(Operator One)
    SHRTDESC(runs the warehouse)
:COMMENT.
:COMMENT.  End RZTUSER Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSCGRP to RZTUSER
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSCGRP) TARGETYPE(RZTUSER)
:INSTANCE.
    SOURCEKEY(NAME(GRP1) )
    TARGETKEY(USRID(OPER1) )
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(SRC)
    DBNAME(SALESDB)
    DBTYPE(-99999)
    SHRTDESC(sales data)
    ISWH(N)
    SERVER(dbhost.example)
    USERID(reader)
:COMMENT.
:COMMENT.  End DATABASE Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(SRC) DBNAME(SALESDB) )
    TARGETKEY(NAME(SITE1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(SRC) DBNAME(SALESDB) )
    TARGETKEY(NAME(GRP1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(WH)
    DBNAME(WAREHOUSE)
    DBTYPE(-99999)
    SHRTDESC(the warehouse)
    ISWH(Y)
    SERVER(dwhost.example)
    USERID(writer)
:COMMENT.
:COMMENT.  End DATABASE Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(WH) DBNAME(WAREHOUSE) )
    TARGETKEY(NAME(SITE1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(WH) DBNAME(WAREHOUSE) )
    TARGETKEY(NAME(GRP1) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(CUSTOMERS)
    SHRTDESC(table CUSTOMERS)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(SRC) DBNAME(SALESDB) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(CUSTOMERS)
    COLUMNS(ID)
    NAME(ID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(CUSTOMERS)
    COLUMNS(NAME)
    NAME(NAME)
    DATATYPE(VARCHAR)
    NATIVEDT(VARCHAR)
    LENGTH(10)
    POSNO(2)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) COLUMNS(NAME) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(ORDERS)
    SHRTDESC(table ORDERS)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(SRC) DBNAME(SALESDB) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(ORDERS)
    COLUMNS(ID)
    NAME(ID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(ORDERS)
    COLUMNS(CUSTID)
    NAME(CUSTID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(2)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(CUSTID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(ORDERS)
    COLUMNS(AMOUNT)
    NAME(AMOUNT)
    DATATYPE(DECIMAL)
    NATIVEDT(DECIMAL)
    LENGTH(10)
    POSNO(3)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(AMOUNT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPKEY Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPKEY)
:INSTANCE.
    KEYID(K0000001)
    NAME(PK_CUSTOMERS)
    SHRTDESC(customer id)
:COMMENT.
:COMMENT.  End RZTPKEY Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTKYMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTKYMAP)
:INSTANCE.
    MAPID(M0000001)
    NAME(PK_CUSTOMERS_ID)
    MAPSEQNO(1)
:COMMENT.
:COMMENT.  End RZTKYMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPPCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPPCOL)
:INSTANCE.
    MAPID(M0000001) 
:COMMENT.
:COMMENT.  End MAPPCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPPCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPPCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(M0000001) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPPCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPPCOL)
:INSTANCE.
    SOURCEKEY(MAPID(M0000001) )
    TARGETKEY(MAPID(M0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPKEY to RZTKYMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPKEY) TARGETYPE(RZTKYMAP)
:INSTANCE.
    SOURCEKEY(KEYID(K0000001) )
    TARGETKEY(MAPID(M0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to RZTPKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(RZTPKEY)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) )
    TARGETKEY(KEYID(K0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTFKEY Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTFKEY)
:INSTANCE.
    KEYID(K0000002)
    NAME(FK_ORDERS_CUSTOMERS)
:COMMENT.
:COMMENT.  End RZTFKEY Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTFKEY to RZTPKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTFKEY) TARGETYPE(RZTPKEY)
:INSTANCE.
    SOURCEKEY(KEYID(K0000002) )
    TARGETKEY(KEYID(K0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTKYMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTKYMAP)
:INSTANCE.
    MAPID(M0000002)
    NAME(FK_ORDERS_CUSTID)
    MAPSEQNO(1)
:COMMENT.
:COMMENT.  End RZTKYMAP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPPCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPPCOL)
:INSTANCE.
    MAPID(M0000002) 
:COMMENT.
:COMMENT.  End MAPPCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPPCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPPCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(M0000002) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(CUSTOMERS) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPPCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPPCOL)
:INSTANCE.
    SOURCEKEY(MAPID(M0000002) )
    TARGETKEY(MAPID(M0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPFCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPFCOL)
:INSTANCE.
    MAPID(M0000002) 
:COMMENT.
:COMMENT.  End MAPFCOL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPFCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPFCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPID(M0000002) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(CUSTID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTKYMAP to MAPFCOL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTKYMAP) TARGETYPE(MAPFCOL)
:INSTANCE.
    SOURCEKEY(MAPID(M0000002) )
    TARGETKEY(MAPID(M0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTFKEY to RZTKYMAP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTFKEY) TARGETYPE(RZTKYMAP)
:INSTANCE.
    SOURCEKEY(KEYID(K0000002) )
    TARGETKEY(MAPID(M0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to RZTFKEY
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(RZTFKEY)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
    TARGETKEY(KEYID(K0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin QORBTABL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(QORBTABL)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(RATES)
    SHRTDESC(table RATES)
    TBLFTYPE(1)
    SAPPARML(64)
    SAPPARM(3)
:COMMENT.
:COMMENT.  End QORBTABL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to QORBTABL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(QORBTABL)
:INSTANCE.
    SOURCEKEY(NAME(SRC) DBNAME(SALESDB) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(RATES) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(SRC)
    OWNER(dbo)
    TABLES(RATES)
    COLUMNS(CODE)
    NAME(CODE)
    DATATYPE(CHAR)
    NATIVEDT(CHAR)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: QORBTABL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(QORBTABL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(SRC) OWNER(dbo) TABLES(RATES) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(RATES) COLUMNS(CODE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(FACT)
    SHRTDESC(table FACT)
    RZTDRATN(Y)
    RZTMAXED(5)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(WH) DBNAME(WAREHOUSE) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(FACT)
    COLUMNS(ID)
    NAME(ID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(FACT)
    COLUMNS(TOTAL)
    NAME(TOTAL)
    DATATYPE(DECIMAL)
    NATIVEDT(DECIMAL)
    LENGTH(10)
    POSNO(2)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) COLUMNS(TOTAL) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(STAGE)
    SHRTDESC(table STAGE)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(WH) DBNAME(WAREHOUSE) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(STAGE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(STAGE)
    COLUMNS(ID)
    NAME(ID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(WH) OWNER(dbo) TABLES(STAGE) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(STAGE) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(LOOKUP)
    SHRTDESC(table LOOKUP)
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(WH) DBNAME(WAREHOUSE) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    DBNAME(WH)
    OWNER(dbo)
    TABLES(LOOKUP)
    COLUMNS(ID)
    NAME(ID)
    DATATYPE(INTEGER)
    NATIVEDT(INTEGER)
    LENGTH(10)
    POSNO(1)
    NULLS(N)
:COMMENT.
:COMMENT.  End COLUMN Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: TABLES to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(TABLES) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT.------------------------------
:COMMENT.  Begin RZTUDPGR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUDPGR)
:INSTANCE.
    NAME(Rollups)
    SHRTDESC(rolling up)
    PGRTYPE(1)
:COMMENT.
:COMMENT.  End RZTUDPGR Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPROGF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPROGF)
:INSTANCE.
    NAME(Rollup '('daily')')
    PGMNAME(rollup)
    PGMTYPE(4)
    SHRTDESC(rolls the day up)
:COMMENT.
:COMMENT.  End RZTPROGF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    PRMID(P0000001)
    NAME(DAYS)
    PRMORDER(1)
    PRMTYPE(1)
    PRMDATA(1)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Rollup '('daily')') )
    TARGETKEY(PRMID(P0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to DATABASE
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(DATABASE)
:INSTANCE.
    SOURCEKEY(NAME(Rollup '('daily')') )
    TARGETKEY(NAME(WH) DBNAME(WAREHOUSE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTPROGF) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(Rollup '('daily')') )
    TARGETKEY(NAME(SITE1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTUDPGR to RZTPROGF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTUDPGR) TARGETYPE(RZTPROGF)
:INSTANCE.
    SOURCEKEY(NAME(Rollups) )
    TARGETKEY(NAME(Rollup '('daily')') )
:COMMENT.------------------------------
:COMMIT.CHKPID(40)
:COMMENT.------------------------------
:COMMENT.  Begin INFOGRPS Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(INFOGRPS)
:INSTANCE.
    NAME(Sales)
    SHRTDESC(the sales subject)
    CONTACT(sales team)
:COMMENT.
:COMMENT.  End INFOGRPS Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: INFOGRPS to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(Sales) )
    TARGETKEY(NAME(GRP1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PROCESS Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PROCESS)
:INSTANCE.
    NAME(Load sales)
    SHRTDESC(loads the sales)
    CONTACT(ops)
    SCHACTVD(Y)
    PRCTYPE(1)
    RZTSQLEN(300)
    RZTSQL(2)
    GUIPOSNS(OHDR'('S:')' NAME'('Sum orders')' VALU'('10,20')' OHDR'('D:')' DBNAME'('WH')' OWNER'('dbo')' TABLES'('FACT')' VALU'('30,40')' OHDR'('S:')' NAME'('Gone')' VALU'('50,60')' )
:COMMENT.
:COMMENT.  End PROCESS Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: INFOGRPS to PROCESS
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(PROCESS)
:INSTANCE.
    SOURCEKEY(NAME(Sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(GRP1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(STAGE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(Load sales)
    SCHTYPE(4)
    SCHDAYOW(1)
    SCHYEAR(2004)
    SCHMONOY(02)
    SCHDAYOM(03)
    SCHHOUR(09)
    SCHMIN(05)
    SCHSEC(00)
    SCHTIME(2004-02-03-09:05:00.000000)
    SCHFTYPE(1)
    SCHDATES(0)
    SCHDAYS(0)
    SCHENDDY(0)
    SCHENDMN(0)
    SCHENDYR(1900)
:COMMENT.
:COMMENT.  End RZTSCHED Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to RZTSCHED
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(RZTSCHED)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) SCHTYPE(4) SCHTIME(2004-02-03-09:05:00.000000) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PROCESS Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PROCESS)
:INSTANCE.
    NAME(Report sales)
    SCHACTVD(N)
    PRCTYPE(1)
:COMMENT.
:COMMENT.  End PROCESS Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: INFOGRPS to PROCESS
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(PROCESS)
:INSTANCE.
    SOURCEKEY(NAME(Sales) )
    TARGETKEY(NAME(Report sales) )
:COMMENT.------------------------------
:COMMIT.CHKPID(50)
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(Publish)
    RZTCMPOS(N)
    RZTRQSCH(N)
    UGUSTFLG(N)
    DEPDFLAG(N)
    RZTSELGN(Y)
    RZTEXPOP(N)
    RZTBVTYP(2)
    RZTSQLW(0)
    RZTDIST(N)
    RZTGROUP(N)
    RZTAVING(N)
    RZTRQDAT(0)
    RZTCOMIT(N)
    RZTCROWS(0)
    MULTDRFL(N)
:COMMENT.
:COMMENT.  End RZTSAVU Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(Sum orders)
    SHRTDESC(sums the orders:NL. of a day)
    LONGDESC(sums by customer)
    RZTCMPOS(Y)
    RZTRQSCH(Y)
    RZTCONTA(ops '('day')')
    UGUSTFLG(N)
    DEPDFLAG(Y)
    RZTRTRYI(5)
    RZTRTRYC(3)
    RZTSELGN(N)
    RZTSELST(SELECT CUSTID, SUM'('AMOUNT')' FROM dbo.ORDERS:NL. GROUP BY CUSTID)
    RZTEXPOP(N)
    RZTBVTYP(2)
    RZTSQLW(1)
    RZTDIST(Y)
    RZTGROUP(Y)
    RZTGBCLS(GROUP BY CUSTID)
    RZTAVING(N)
    RZTRQDAT(1)
    RZTCOMIT(Y)
    RZTCROWS(500)
    HASSCHED(Y)
    MULTDRFL(N)
    RZTSQLFR(FROM dbo.ORDERS)
    RZTSQLEN(256)
    RZTSQL(1)
:COMMENT.
:COMMENT.  End RZTSAVU Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTBVALI Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVALI)
:INSTANCE.
    NAME(Daily orders)
    SHRTDESC(the view of the day)
:COMMENT.
:COMMENT.  End RZTBVALI Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTBVALI
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTBVALI)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Daily orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVTARIR
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVTARIR)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVTARIR to DATABASE
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVTARIR) TARGETYPE(DATABASE)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(WH) DBNAME(WAREHOUSE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVSRCIR
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVSRCIR)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVSRCIR to DATABASE
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVSRCIR) TARGETYPE(DATABASE)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(SRC) DBNAME(SALESDB) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVOUTTBL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVOUTTBL)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVOUTTBL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVOUTTBL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVOUTTBL)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVOUTTBL to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVOUTTBL) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVINPTBL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVINPTBL)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVINPTBL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVINPTBL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVINPTBL)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVINPTBL to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVINPTBL) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVUDPOUT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVUDPOUT)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVUDPOUT Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVUDPOUT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVUDPOUT)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVUDPOUT to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVUDPOUT) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(STAGE) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVHIDTBL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVHIDTBL)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVHIDTBL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVHIDTBL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVHIDTBL)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVHIDTBL to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVHIDTBL) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CORRELNM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CORRELNM)
:INSTANCE.
    KEYID(C0000001)
    NAME(O)
:COMMENT.
:COMMENT.  End CORRELNM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: CORRELNM to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(CORRELNM) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(KEYID(C0000001) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: CORRELNM to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(CORRELNM) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(KEYID(C0000001) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTBVMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVMAP)
:INSTANCE.
    NAME(ID)
    MAPBVNAM(Sum orders)
    SHRTDESC(fills ID)
    MAPSEQNO(1)
    MAPTYPE(2)
    TRANSNAM(T1)
    ATTR1FLG(0)
    ATTR2FLG(0)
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
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPINCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPINCOL)
:INSTANCE.
    MAPBVNAM(Sum orders) 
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
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
    TARGETKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPINCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPINCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(CUSTID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPOTCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPOTCOL)
:INSTANCE.
    MAPBVNAM(Sum orders) 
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
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
    TARGETKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPOTCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPOTCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to CORRELNM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTBVMAP) TARGETYPE(CORRELNM)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(1) )
    TARGETKEY(KEYID(C0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTBVMAP Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTBVMAP)
:INSTANCE.
    NAME(TOTAL)
    MAPBVNAM(Sum orders)
    SHRTDESC(fills TOTAL)
    MAPSEQNO(2)
    MAPTYPE(1)
    MAPEXPR(SUM'('O.AMOUNT')')
    TRANSNAM(T2)
    ATTR1FLG(0)
    ATTR2FLG(0)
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
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(MAPBVNAM(Sum orders) MAPSEQNO(2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin MAPOTCOL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(MAPOTCOL)
:INSTANCE.
    MAPBVNAM(Sum orders) 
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
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(2) )
    TARGETKEY(MAPBVNAM(Sum orders) MAPSEQNO(2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: MAPOTCOL to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(MAPOTCOL) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(2) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) COLUMNS(TOTAL) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTBVMAP to CORRELNM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTBVMAP) TARGETYPE(CORRELNM)
:INSTANCE.
    SOURCEKEY(MAPBVNAM(Sum orders) MAPSEQNO(2) )
    TARGETKEY(KEYID(C0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTATLNK Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTATLNK)
:INSTANCE.
    NAME(positive)
    ATLTYPE(4)
    ATLDIRID(L0000001)
    ATLOPRX(>)
    LITERAL1(0)
:COMMENT.
:COMMENT.  End RZTATLNK Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTATLNK
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTATLNK)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(ATLDIRID(L0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR1 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR1)
:INSTANCE.
    ATLDIRID(L0000001) 
:COMMENT.
:COMMENT.  End ATLATTR1 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR1
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR1)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000001) )
    TARGETKEY(ATLDIRID(L0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR1 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR1) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000001) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(AMOUNT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR2 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR2)
:INSTANCE.
    ATLDIRID(L0000001) 
:COMMENT.
:COMMENT.  End ATLATTR2 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR2
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR2)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000001) )
    TARGETKEY(ATLDIRID(L0000001) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR2 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR2) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000001) )
    TARGETKEY(DBNAME(SRC) OWNER(dbo) TABLES(ORDERS) COLUMNS(AMOUNT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGGRF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGGRF)
:INSTANCE.
    PGMUNKEY(S0000001AggreFunc)
:COMMENT.
:COMMENT.  End RZTAGGRF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Rollup '('daily')') )
    TARGETKEY(PGMUNKEY(S0000001AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(PGMUNKEY(S0000001AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    PRMID(P0000002)
    NAME(DAYS)
    PRMORDER(1)
    PRMTYPE(1)
    PRMDATA(7)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTAGGRF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTAGGRF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(PGMUNKEY(S0000001AggreFunc) )
    TARGETKEY(PRMID(P0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(SITE1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(Sum orders)
    SCHTYPE(3)
    SHRTDESC(every morning)
    SCHDAYOW(0)
    SCHYEAR(2004)
    SCHMONOY(02)
    SCHDAYOM(03)
    SCHHOUR(06)
    SCHMIN(30)
    SCHSEC(00)
    SCHTIME(2004-02-03-06:30:00.000000)
    SCHFTYPE(1)
    SCHDATES(0)
    SCHDAYS(0)
    SCHENDDY(0)
    SCHENDMN(0)
    SCHENDYR(1900)
:COMMENT.
:COMMENT.  End RZTSCHED Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTSCHED
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTSCHED)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) SCHTYPE(3) SCHTIME(2004-02-03-06:30:00.000000) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVNTFYSG Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVNTFYSG)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVNTFYSG Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVNTFYSG
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(BVNTFYSG)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVNTFYSG to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(BVNTFYSG) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(GRP1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVPOSTBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVPOSTBV)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVPOSTBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVPOSTBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVPOSTBV)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVPOSTBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVPOSTBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVFAILBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVFAILBV)
:INSTANCE.
    NAME(Sum orders) 
:COMMENT.
:COMMENT.  End BVFAILBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVFAILBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVFAILBV)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVFAILBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVFAILBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Sum orders) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMIT.CHKPID(60)
:COMMENT.------------------------------
:COMMENT.  Begin PRPOSTBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRPOSTBV)
:INSTANCE.
    NAME(Load sales) 
:COMMENT.
:COMMENT.  End PRPOSTBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRPOSTBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(PRPOSTBV)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRPOSTBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PRPOSTBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PRFAILBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRFAILBV)
:INSTANCE.
    NAME(Load sales) 
:COMMENT.
:COMMENT.  End PRFAILBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRFAILBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(PRFAILBV)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRFAILBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PRFAILBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PRPOSTPR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRPOSTPR)
:INSTANCE.
    NAME(Load sales) 
:COMMENT.
:COMMENT.  End PRPOSTPR Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRPOSTPR
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(PRPOSTPR)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRPOSTPR to PROCESS
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PRPOSTPR) TARGETYPE(PROCESS)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Report sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PRFAILPR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRFAILPR)
:INSTANCE.
    NAME(Load sales) 
:COMMENT.
:COMMENT.  End PRFAILPR Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRFAILPR
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(PRFAILPR)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRFAILPR to PROCESS
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PRFAILPR) TARGETYPE(PROCESS)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Report sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin PRUCONPR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRUCONPR)
:INSTANCE.
    NAME(Load sales) 
:COMMENT.
:COMMENT.  End PRUCONPR Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRUCONPR
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(PRUCONPR)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Load sales) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRUCONPR to PROCESS
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PRUCONPR) TARGETYPE(PROCESS)
:INSTANCE.
    SOURCEKEY(NAME(Load sales) )
    TARGETKEY(NAME(Report sales) )
:COMMENT.------------------------------
:COMMIT.CHKPID(70)
:COMMENT.------------------------------
:COMMENT.  Begin STARSCHM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(STARSCHM)
:INSTANCE.
    NAME(Sales star)
    SHRTDESC(facts and lookups)
    CONTACT(analysts)
    HOSTDBNM(WAREHOUSE)
:COMMENT.
:COMMENT.  End STARSCHM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: STARSCHM to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(STARSCHM) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sales star) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: STARSCHM to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(STARSCHM) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sales star) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTATLNK Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTATLNK)
:INSTANCE.
    NAME(fact to lookup)
    ATLTYPE(1)
    ATLDIRID(L0000002)
    ATLOPRX(=)
:COMMENT.
:COMMENT.  End RZTATLNK Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: STARSCHM to RZTATLNK
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(STARSCHM) TARGETYPE(RZTATLNK)
:INSTANCE.
    SOURCEKEY(NAME(Sales star) )
    TARGETKEY(ATLDIRID(L0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR1 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR1)
:INSTANCE.
    ATLDIRID(L0000002) 
:COMMENT.
:COMMENT.  End ATLATTR1 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR1
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR1)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000002) )
    TARGETKEY(ATLDIRID(L0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR1 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR1) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000002) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(FACT) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin ATLATTR2 Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(ATLATTR2)
:INSTANCE.
    ATLDIRID(L0000002) 
:COMMENT.
:COMMENT.  End ATLATTR2 Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTATLNK to ATLATTR2
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTATLNK) TARGETYPE(ATLATTR2)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000002) )
    TARGETKEY(ATLDIRID(L0000002) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: ATLATTR2 to COLUMN
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(ATLATTR2) TARGETYPE(COLUMN)
:INSTANCE.
    SOURCEKEY(ATLDIRID(L0000002) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(LOOKUP) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin OLAPCUBE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(OLAPCUBE)
:INSTANCE.
    NAME(Sales cube)
    SHRTDESC(the day's totals)
    CONTACT(analysts)
:COMMENT.
:COMMENT.  End OLAPCUBE Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: OLAPCUBE to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(OLAPCUBE) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Sales cube) )
    TARGETKEY(NAME(Sum orders) )
:COMMENT.------------------------------
:COMMIT.CHKPID(80)
:COMMENT.------------------------------
:COMMENT. End of Tag file: all-types.tag
:COMMENT. Time:  07/01/03 06:30:05
:COMMENT.------------------------------
