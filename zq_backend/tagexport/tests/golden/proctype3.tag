:DISKCNTL.SEQUENCE( 1,-)
:COMMENT.SYSTEM(V8.1.0)
:COMMENT.------------------------------
:COMMENT. KVT Palimerax 8.1 
:COMMENT. Source Database name: CTLDB
:COMMENT. Output File name: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CTRLINFO Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CTRLINFO)
:INSTANCE.
    SCHEXP(Y)
    SOUREXP(Y)
    CHILDEXP(Y)
    CASCADXP(Y)
    SCUTSXP(N)
:COMMENT.
:COMMENT.  End CTRLINFO Instance
:COMMENT.------------------------------
:COMMENT. Start Process export
:COMMENT. Exporting Process System publish
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(WH)
    DBNAME(SALESDB)
    DBTYPE(1)
    DBETYPE(18)
    ISWH(Y)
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
    NAME(dbo.EXTRACT)
    DBNAME(WH) 
    OWNER(dbo) 
    TABLES(EXTRACT) 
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
    SOURCEKEY(NAME(WH) DBNAME(SALESDB) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(EXTRACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin COLUMN Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(COLUMN)
:INSTANCE.
    NAME(ID)
    DATATYPE(INTEGER)
    LENGTH(0)
    SCALE(0)
    POSNO(1)
    NULLS(N)
    ISTEXT(N)
    DBNAME(WH) 
    OWNER(dbo) 
    TABLES(EXTRACT) 
    COLUMNS(ID) 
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
    SOURCEKEY(DBNAME(WH) OWNER(dbo) TABLES(EXTRACT) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(EXTRACT) COLUMNS(ID) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(System publish) )
    TARGETKEY(DBNAME(WH) OWNER(dbo) TABLES(EXTRACT) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(System publish)
    SCHTYPE(3)
    SCHDAYOW(0)
    SCHYEAR(2004)
    SCHMONOY(02)
    SCHDAYOM(03)
    SCHHOUR(04)
    SCHMIN(30)
    SCHSEC(00)
    SCHTIME(2004-02-03-04:30:00.000000)
    SCHFTYPE(1)
    SCHDATES(0)
    SCHDAYS(0)
    SCHENDDY(0)
    SCHENDMN(0)
    SCHENDYR(0)
:COMMENT.
:COMMENT.  End RZTSCHED Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to RZTSCHED
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(PROCESS) TARGETYPE(RZTSCHED)
:INSTANCE.
    SOURCEKEY(NAME(System publish) )
    TARGETKEY(NAME(System publish) SCHTYPE(3) SCHTIME(2004-02-03-04:30:00.000000) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT.------------------------------
:COMMENT.  Begin RZTUDPGR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUDPGR)
:INSTANCE.
    NAME(Notifiers)
    PGRTYPE(1)
:COMMENT.
:COMMENT.  End RZTUDPGR Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(40)
:COMMENT.------------------------------
:COMMENT.  Begin RZTPROGF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPROGF)
:INSTANCE.
    NAME(Mailer)
    PGMNAME(/opt/zq/mailer)
    PGMTYPE(6)
:COMMENT.
:COMMENT.  End RZTPROGF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTUDPGR to RZTPROGF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTUDPGR) TARGETYPE(RZTPROGF)
:INSTANCE.
    SOURCEKEY(NAME(Notifiers) )
    TARGETKEY(NAME(Mailer) )
:COMMENT.------------------------------
:COMMIT.CHKPID(50)
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(Alert)
    RZTCMPOS(N)
    RZTRQSCH(N)
    UGUSTFLG(N)
    DEPDFLAG(N)
    RZTRTRYI(0)
    RZTRTRYC(0)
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
    SOURCEKEY(NAME(System publish) )
    TARGETKEY(NAME(Alert) )
:COMMENT.------------------------------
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
    SOURCEKEY(NAME(Mailer) )
    TARGETKEY(PGMUNKEY(#1AggreFunc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTAGGRF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGGRF)
:INSTANCE.
    SOURCEKEY(NAME(Alert) )
    TARGETKEY(PGMUNKEY(#1AggreFunc) )
:COMMENT.------------------------------
:COMMIT.CHKPID(60)
:COMMENT.------------------------------
:COMMENT.  Begin PRFAILBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PRFAILBV)
:INSTANCE.
    NAME(System publish) 
:COMMENT.
:COMMENT.  End PRFAILBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PROCESS to PRFAILBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PROCESS) TARGETYPE(PRFAILBV)
:INSTANCE.
    SOURCEKEY(NAME(System publish) )
    TARGETKEY(NAME(System publish) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: PRFAILBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(PRFAILBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(System publish) )
    TARGETKEY(NAME(Alert) )
:COMMENT.------------------------------
:COMMIT.CHKPID(70)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
