:DISKCNTL.SEQUENCE( 1,-)
:COMMENT.SYSTEM(V8.1.0)
:COMMENT.------------------------------
:COMMENT. KVT Palimerax 8.1 
:COMMENT. Source Database name: RZTCTL
:COMMENT. Output File name: export.tag
:COMMENT. Time: 07/01/03 06:30:00
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin CTRLINFO Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(CTRLINFO)
:INSTANCE.
    SCHEXP(N)
:COMMENT.
:COMMENT.  End CTRLINFO Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin DATABASE Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(DATABASE)
:INSTANCE.
    NAME(Sales '('EU')')
    DBNAME(SALESDB)
    DESC(first line:NL. second:TAB. tabbed)
:COMMENT.
:COMMENT.  End DATABASE Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTAGENT Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTAGENT)
:INSTANCE.
    NAME(-99999)
:COMMENT.
:COMMENT.  End RZTAGENT Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to RZTAGENT
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)
:INSTANCE.
    SOURCEKEY(NAME(Sales '('EU')') DBNAME(SALESDB) )
    TARGETKEY(NAME(-99999) )
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin TABLES Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(TABLES)
:INSTANCE.
    DBNAME(Sales) 
    OWNER(dbo) 
    TABLES(orders) 
:COMMENT.
:COMMENT.  End TABLES Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: DATABASE to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(Sales) DBNAME(SALESDB) )
    TARGETKEY(DBNAME(Sales) OWNER(dbo) TABLES(orders) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(load orders)
    RZTSQLEN(120)
    RZTSQL(1)
:COMMENT.
:COMMENT.  End RZTSAVU Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin BVOUTTBL Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVOUTTBL)
:INSTANCE.
    NAME(load orders) 
:COMMENT.
:COMMENT.  End BVOUTTBL Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVOUTTBL
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVOUTTBL)
:INSTANCE.
    SOURCEKEY(NAME(load orders) )
    TARGETKEY(NAME(load orders) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVOUTTBL to TABLES
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVOUTTBL) TARGETYPE(TABLES)
:INSTANCE.
    SOURCEKEY(NAME(load orders) )
    TARGETKEY(DBNAME(Sales) OWNER(dbo) TABLES(orders) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMENT.------------------------------
:COMMENT. End of Tag file: export.tag
:COMMENT. Time:  07/01/03 06:30:01
:COMMENT.------------------------------
