package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native Map, a column map of a step: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it. The object is
 * the cursor of its listings. The Vectors of maps hold QMDMap objects, which stay the caller's.
 */
public class QMDMap extends QMDDIRBase {
    // --- life cycle and storage ---
    public native void peerInitialize();
    public native void peerFinalize();
    public native ZQRC create(String iBVName, boolean isNew);
    public native ZQRC update(boolean bvNameChanged);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC copy(QMDMap src);
    public native ZQRC validate();

    // --- fields ---
    public native String getBVName();
    public native ZQRC setBVName(String newBVname);
    public native String getTransName();
    public native ZQRC setTransName(String newname);
    public native String getIAttrCRELName();
    public native ZQRC setIAttrCRELName(String newname);
    /** Read on first use; a failed read in rc. */
    public native String getExpression(ZQRC rc);
    public native ZQRC setExpression(String input_exp);
    public native int getTypeOfMap();
    public native ZQRC setTypeOfMap(int input_type);
    public static native String typeOfMapToString(int ienum);
    public static native int typeOfMapFromString(String enumString);
    public native int getSeqNo();
    public native ZQRC setSeqNo(int input_seqno);
    public native int getAttr1Flags();
    public native int getAttr2Flags();
    public native ZQRC setAttr1Flags(int flags);
    public native ZQRC setAttr2Flags(int flags);

    // --- relations ---
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native QMDAttribute getInputAttribute(ZQRC rc);
    public native QMDAttribute getOutputAttribute(ZQRC rc);
    public native ZQRC setInputAttribute(QMDAttribute opattr);
    public native ZQRC setOutputAttribute(QMDAttribute opattr);
    public native ZQRC removeInputAttribute(QMDAttribute removeThisOne);
    public native ZQRC removeOutputAttribute();
    public native ZQRC setCorrelationName(QMDDIRId icorrelId);
    public native ZQRC removeCorrelationName();
    /** An owning copy of the correlation's id. */
    public native QMDDIRId getCorrelationObjectId(ZQRC rc);

    // --- listings ---
    public native ZQRC listFirstSeqOrder(QMDBusinessView assocBV);
    public native ZQRC listFirstBVDR(QMDBusinessView assocBV, QMDDataResource srcRes);
    public native ZQRC listFirstInputAttr(QMDDIRId inputAttrID);
    public native ZQRC listFirstOutputAttr(QMDDIRId outputAttrID);
    public native ZQRC listFirstOtherBVMaps(Vector<QMDMap> mapsrcL);
    public native ZQRC listFirstSeqOrderInfo(QMDBusinessView assocBV, QMDAttribute inputAttribute,
                                             QMDAttribute outputAttribute);
    public native ZQRC listFirstSeqOrderInfo(QMDBusinessView assocBV, QMDDIRId correlationId,
                                             QMDAttribute inputAttribute, QMDAttribute outputAttribute);
    public native ZQRC listNextSeqOrderInfo(QMDBusinessView assocBV, QMDAttribute inputAttribute,
                                            QMDAttribute outputAttribute);
    public native ZQRC listNextSeqOrderInfo(QMDBusinessView assocBV, QMDDIRId correlationId,
                                            QMDAttribute inputAttribute, QMDAttribute outputAttribute);
    public native ZQRC listNext();
    public native ZQRC retrieveBVOutputAttr(QMDBusinessView assocBV, QMDAttribute assocOutputAttr);

    // --- upkeep ---
    public static native ZQRC removeTargetMapsBVDR(QMDBusinessView assocBV, QMDDataResource srcRes,
                                                   Vector<QMDMap> mapsrcL);
    /** Appends the ids of the step's maps and of their correlations, as texts, after what the Vectors hold. */
    public static native ZQRC getMapIdsCorrelationIds(QMDDIRId StepID, Vector<Object> mapIDList,
                                                      Vector<Object> corIDList);
}
