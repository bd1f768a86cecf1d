package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native ProgType, a program type: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDProgType extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC retrieveProgramType(String programtype);
    /** By the low 32 bits of the number. */
    public native ZQRC retrieveProgramNum(long programN);
    /** The types, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirst();
    public native ZQRC listNext();

    public native String getProgramType();
    public native ZQRC setProgramType(String inputType);
    public native String getDelimiter();
    public native ZQRC setDelimiter(String inputDel);
    /** The 32-bit number, sign-extended. */
    public native long getProgNum();
    /** Stores the low 32 bits. */
    public native ZQRC setProgNum(long inputNum);
    public native boolean isValid();
}
