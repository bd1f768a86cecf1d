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
    SCHEXP(Y)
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
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(Night '('1')')
    SCHTYPE(4)
    SHRTDESC(weekly:NL. on Mondays)
    SCHDAYOW(1)
    SCHYEAR(2004)
    SCHMONOY(01)
    SCHDAYOM(01)
    SCHHOUR(06)
    SCHMIN(05)
    SCHSEC(09)
    SCHTIME(2004-01-01-06:05:09.000000)
    SCHFTYPE(2)
    SCHDATES(0)
    SCHDAYS(0)
    SCHENDDY(31)
    SCHENDMN(12)
    SCHENDYR(2010)
:COMMENT.
:COMMENT.  End RZTSCHED Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to RZTSCHED
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTSCHED)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(NAME(Night '('1')') SCHTYPE(4) SCHTIME(2004-01-01-06:05:09.000000) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(Sum '('orders')')
    SCHTYPE(6)
    SCHDAYOW(0)
    SCHYEAR(2025)
    SCHMONOY(12)
    SCHDAYOM(31)
    SCHHOUR(23)
    SCHMIN(59)
    SCHSEC(59)
    SCHTIME(2025-12-31-23:59:59.000000)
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
:COMMENT.  Relation: RZTSAVU to RZTSCHED
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(RZTSCHED)
:INSTANCE.
    SOURCEKEY(NAME(Sum '('orders')') )
    TARGETKEY(NAME(Sum '('orders')') SCHTYPE(6) SCHTIME(2025-12-31-23:59:59.000000) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSCHED Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSCHED)
:INSTANCE.
    NAME(Nightly)
    SCHTYPE(3)
    SCHDAYOW(0)
    SCHYEAR(2003)
    SCHMONOY(01)
    SCHDAYOM(01)
    SCHHOUR(00)
    SCHMIN(00)
    SCHSEC(00)
    SCHTIME(2003-01-01-00:00:00.000000)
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
    SOURCEKEY(NAME(Nightly) )
    TARGETKEY(NAME(Nightly) SCHTYPE(3) SCHTIME(2003-01-01-00:00:00.000000) )
:COMMENT.------------------------------
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
