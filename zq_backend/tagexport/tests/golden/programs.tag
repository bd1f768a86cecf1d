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
:COMMENT. Start UDP export
:COMMENT. Exporting UDP group Loaders
:COMMENT.------------------------------
:COMMENT.  Begin RZTUDPGR Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUDPGR)
:INSTANCE.
    NAME(Loaders)
    SHRTDESC(Loads '('fast')' data)
    LONGDESC(First line:NL. second line)
    CONTACT(ops '('east')')
    PGRTYPE(1)
:COMMENT.
:COMMENT.  End RZTUDPGR Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(WH)
    DBNAME(WAREHOUSE)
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
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin RZTPROGF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPROGF)
:INSTANCE.
    NAME(Call proc)
    PGMNAME(ZQ.ROLLUP)
    PGMTYPE(4)
:COMMENT.
:COMMENT.  End RZTPROGF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(DAYS)
    PRMORDER(1)
    PRMDATA(7)
    PRMTYPE(1)
    PRMID(#1)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Call proc) )
    TARGETKEY(PRMID(#1) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTUDPGR to RZTPROGF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTUDPGR) TARGETYPE(RZTPROGF)
:INSTANCE.
    SOURCEKEY(NAME(Loaders) )
    TARGETKEY(NAME(Call proc) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to DATABASE
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(DATABASE)
:INSTANCE.
    SOURCEKEY(NAME(Call proc) )
    TARGETKEY(NAME(WH) DBNAME(WAREHOUSE) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGENT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGENT)
:INSTANCE.
    NAME(East)
    AGTOSTYP(8)
    AGTHOST(east.example.test)
    AGTMODNM(RZT2AGNT)
:COMMENT.
:COMMENT.  End RZTAGENT Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(40)
:COMMENT.------------------------------
:COMMENT.  Begin RZTPROGF Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPROGF)
:INSTANCE.
    NAME(Load '('fast')')
    PGMNAME(/opt/zq/load)
    SHRTDESC(Loads a table)
    PGMTYPE(2)
    PGMFCNAM(main)
    PGMCONTA(ops '('east')')
    USERID(loader)
    PGMBEAN(LoadBean)
:COMMENT.
:COMMENT.  End RZTPROGF Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(TABLE)
    SHRTDESC(the table '('qualified')')
    PRMORDER(1)
    PRMDATA(dbo.t '('x')')
    PRMTYPE(2)
    PRMID(#2)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Load '('fast')') )
    TARGETKEY(PRMID(#2) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(PASS)
    SHRTDESC(its password)
    PRMORDER(2)
    PRMTYPE(3)
    PRMID(#3)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Load '('fast')') )
    TARGETKEY(PRMID(#3) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTPARM Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTPARM)
:INSTANCE.
    NAME(EMPTY)
    PRMORDER(3)
    PRMDATA()
    PRMTYPE(2)
    PRMID(#4)
:COMMENT.
:COMMENT.  End RZTPARM Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTPARM
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTPROGF) TARGETYPE(RZTPARM)
:INSTANCE.
    SOURCEKEY(NAME(Load '('fast')') )
    TARGETKEY(PRMID(#4) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTUDPGR to RZTPROGF
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTUDPGR) TARGETYPE(RZTPROGF)
:INSTANCE.
    SOURCEKEY(NAME(Loaders) )
    TARGETKEY(NAME(Load '('fast')') )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTPROGF to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(RZTPROGF) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(Load '('fast')') )
    TARGETKEY(NAME(East) )
:COMMENT.------------------------------
:COMMIT.CHKPID(50)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
