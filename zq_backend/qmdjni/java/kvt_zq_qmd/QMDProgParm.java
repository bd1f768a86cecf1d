package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native ProgParm, one parameter of a program definition or of a program on a step:
 * "peer" (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0 of "flags"
 * says that this object owns it. A PASSWORD value crosses in the clear for the GUI's dialog and is
 * never traced.
 */
public class QMDProgParm extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC validateRelationships();
    public native ZQRC retrieveZQ(String name);
    public native ZQRC retrieveZQParmData(String parmData);

    /** The parameters of the owner (null: none), loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirstByRef(QMDUDPBaseFunc objectAssc);
    public native ZQRC listFirstZQKeys();
    public native ZQRC listFirstZQKeysParent();
    public native ZQRC listNext();

    public native ZQRC removeProgParm(QMDUDPBaseFunc objAssc);
    public native ZQRC createProgParms(Vector<QMDProgParm> newList, QMDUDPBaseFunc objectAssc);
    /** Reports through the result only: the Vector stays as it was. */
    public native ZQRC populateProgParmList(Vector<QMDProgParm> list, QMDUDPBaseFunc refObject);

    public native String getParmData();
    public native ZQRC setParmData(String inputData);
    public native int getParmDataType();
    public native ZQRC setParmDataType(int inputType);
    /** The 32-bit order number, sign-extended. */
    public native long getOrderNo();
    /** Stores the low 32 bits. */
    public native ZQRC setOrderNo(long inputNo);
    public native boolean getZQProgKey();
    public native ZQRC setZQProgKey(boolean progKey);

    public static native String parmTypeToString(int ienum);
    public static native int parmTypeFromString(String enumString);
    public native String listFirstParmType();
    public native String listNextParmType();

    public native void makeSuccessCondition();
    public native void makeFailureCondition();
    public native void makeCompletionCondition();
    public native void resetSuccessCondition();
    public native void resetFailureCondition();
    public native void resetCompletionCondition();
    public native boolean isSuccessCondition();
    public native boolean isFailureCondition();
    public native boolean isCompletionCondition();

    /** The value with its tokens replaced for a run; objectAssc and assocBV may be null. */
    public native String getTokenizedParmData(QMDUDPInstance objectAssc, QMDBusinessView assocBV,
                                              QMDTimeStamp tokenTS, long bvEdtn, QMDDIRId parentBVId,
                                              long parentbvEdtn, ZQRC rc);
    public static native Vector<String> getNotificationEmailServers(ZQRC rc);
}
