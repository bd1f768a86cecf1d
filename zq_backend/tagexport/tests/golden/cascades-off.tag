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
    CASCADXP(N)
    SCUTSXP(N)
:COMMENT.
:COMMENT.  End CTRLINFO Instance
:COMMENT.------------------------------
:COMMENT. Start Process export
:COMMENT. Exporting Process Daily
:COMMENT.------------------------------
:COMMENT.  Begin INFOGRPS Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(INFOGRPS)
:INSTANCE.
    NAME(Operations)
:COMMENT.
:COMMENT.  End INFOGRPS Instance
:COMMENT.------------------------------
:COMMIT.CHKPID(10)
:COMMENT.------------------------------
:COMMENT.  Begin PROCESS Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(PROCESS)
:INSTANCE.
    NAME(Daily)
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
    SOURCEKEY(NAME(Operations) )
    TARGETKEY(NAME(Daily) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(Extract)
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
    SOURCEKEY(NAME(Daily) )
    TARGETKEY(NAME(Extract) )
:COMMENT.------------------------------
:COMMIT.CHKPID(20)
:COMMENT.------------------------------
:COMMENT.  Begin RZTSAVU Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(RZTSAVU)
:INSTANCE.
    NAME(Merge)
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
    SOURCEKEY(NAME(Daily) )
    TARGETKEY(NAME(Merge) )
:COMMENT.------------------------------
:COMMIT.CHKPID(30)
:COMMIT.CHKPID(40)
:COMMIT.CHKPID(50)
:COMMIT.CHKPID(60)
:COMMIT.CHKPID(70)
:COMMENT.------------------------------
:COMMENT.  Begin BVPOSTBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVPOSTBV)
:INSTANCE.
    NAME(Extract) 
:COMMENT.
:COMMENT.  End BVPOSTBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVPOSTBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVPOSTBV)
:INSTANCE.
    SOURCEKEY(NAME(Extract) )
    TARGETKEY(NAME(Extract) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVPOSTBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVPOSTBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Extract) )
    TARGETKEY(NAME(Merge) )
:COMMENT.------------------------------
:COMMIT.CHKPID(80)
:COMMIT.CHKPID(90)
:COMMIT.CHKPID(100)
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
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMIT.CHKPID(110)
:COMMENT.------------------------------
:COMMENT.  Begin BVPOSTBV Instance
:COMMENT.
:ACTION.OBJINST(MERGE)
:OBJECT.TYPE(BVPOSTBV)
:INSTANCE.
    NAME(Merge) 
:COMMENT.
:COMMENT.  End BVPOSTBV Instance
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: RZTSAVU to BVPOSTBV
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVPOSTBV)
:INSTANCE.
    SOURCEKEY(NAME(Merge) )
    TARGETKEY(NAME(Merge) )
:COMMENT.------------------------------
:COMMENT.------------------------------
:COMMENT.  Relation: BVPOSTBV to RZTSAVU
:COMMENT.
:ACTION.RELATION(ADD)
:RELTYPE.TYPE(CONTAIN) SOURCETYPE(BVPOSTBV) TARGETYPE(RZTSAVU)
:INSTANCE.
    SOURCEKEY(NAME(Merge) )
    TARGETKEY(NAME(Publish) )
:COMMENT.------------------------------
:COMMIT.CHKPID(120)
:COMMIT.CHKPID(130)
:COMMIT.CHKPID(140)
:COMMIT.CHKPID(150)
:COMMENT. Exporting Foreign Keys
:COMMENT.------------------------------
:COMMENT. End of Tag file: names.tag
:COMMENT. Time: MM/DD/YY hh:mm:ss
:COMMENT.------------------------------
