package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native AttributeLink, a condition between two columns: "peer" (QMDDIRBase's) is its
 * handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 * A link whose AND-separator flag is 0 is OR-separated.
 */
public class QMDAttributeLink extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC copy(QMDAttributeLink src);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);

    public native int getLinkType();
    public native ZQRC setLinkType(int itype);
    public static native String attLinkTypeToString(int ienum);
    public static native int attLinkTypeFromString(String enumString);
    public native String listFirstattLinkType();
    public native String listNextattLinkType();

    /** The link's columns, step and star schema, borrowed; null for none (rc says why). */
    public native QMDAttribute getAttribute1(ZQRC rc);
    public native QMDAttribute getAttribute2(ZQRC rc);
    public native ZQRC setAttribute1(QMDAttribute isrcattr);
    public native ZQRC setAttribute2(QMDAttribute isrcattr);
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native QMDStarSchema getStarSchema(ZQRC rc);

    public native String getOperatorExp();
    public native ZQRC setOperatorExp(String input);
    public native String getLiteral1(ZQRC rc);
    public native ZQRC setLiteral1(String input);
    public native String getLiteral2(ZQRC rc);
    public native ZQRC setLiteral2(String input);
    public native String getRowExpression(ZQRC rc);
    public native ZQRC setRowExpression(String iRowexp);
    /** The 32-bit order number, sign-extended. */
    public native long getOrderNO();
    /** The low 32 bits. */
    public native ZQRC setOrderNo(long neworder);
    public native boolean getUseANDSep();
    public native boolean isANDSep();
    public native boolean isORSep();
    public native ZQRC setUseANDSep(boolean newflag);

    /** The links, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirst(QMDBusinessView assocBV);
    public native ZQRC listFirstWhere(QMDBusinessView assocBV);
    public native ZQRC listFirstHaving(QMDBusinessView assocBV);
    public native ZQRC listFirstSpecialJoin(QMDBusinessView assocBV);
    public native ZQRC listFirstBVDRWhere(QMDBusinessView assocBV, QMDDataResource srcRes);
    public native ZQRC listFirstStarSchema(QMDStarSchema assocStarSchema);
    public native ZQRC listNext();
    /** Removes the step's links of the table that the Vector names; null: no list. */
    public static native ZQRC removeAttLBVDR(QMDBusinessView assocBV, QMDDataResource srcRes,
                                             Vector<QMDAttributeLink> attrL);
}
