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
:COMMENT. Exporting Database Sales
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGENT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGENT)
:INSTANCE.
    NAME(East '('main')')
    SHRTDESC(The east agent site)
    LONGDESC(Runs the nightly loads.:NL. Ask operations first.)
    CONTACT(Operations '('east')')
    AGTOSTYP(8)
    AGTHOST(east.example.test)
    AGTUSRID(zqagent)
    AGTMODNM(/opt/zq/bin/zqagent)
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
    NAME(Sales Readers)
    SHRTDESC(Reads the sales sources)
    LONGDESC(First line:NL. second line:TAB. indented)
    CONTACT(sales-admin)
:COMMENT.
:COMMENT.  End RZTSCGRP Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTUFUNC Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTUFUNC)
:INSTANCE.
    NAME(UFAdministration)
:COMMENT.
:COMMENT.  End RZTUFUNC Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSCGRP to RZTUFUNC
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSCGRP) TARGETYPE(RZTUFUNC)
:INSTANCE.
    SOURCEKEY(NAME(Sales Readers) )
    TARGETKEY(NAME(UFAdministration) )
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
    SOURCEKEY(NAME(Sales Readers) )
    TARGETKEY(NAME(UFOperations) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(Sales)
    DBNAME(SALESDB)
    SHRTDESC(The sales database)
    DBTYPE(1)
    DBETYPE(18)
    ISWH(N)
    USERID(sales)
    CONTACT(Sales team)
    WSECFLAG(N)
    WSSLFLAG(N)
    USEODBC(Y)
    ODBCSTR(DSN=SALESDB;UID=sales)
    CODEPAGE(1208)
    SERVER(db1.example.test)
    VERSION(8.1)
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
    SOURCEKEY(NAME(Sales) DBNAME(SALESDB) )
    TARGETKEY(NAME(East '('main')') )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTSCGRP
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTSCGRP)
:INSTANCE.
    SOURCEKEY(NAME(Sales) DBNAME(SALESDB) )
    TARGETKEY(NAME(Sales Readers) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
