package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native UDPGrouping, a program group: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDUDPGrouping extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    public native ZQRC isInUse();
    /** The groups (the built-in or the users' ones), loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirst();
    public native ZQRC listFirstByType(boolean jqzDefined);
    public native ZQRC listNext();

    public native ZQRC setContact(String contact);
    public native ZQRC setIcon(String icon);
    public native ZQRC setOrdering(int ordering);
    public native ZQRC setGroupType(int groupType);
    public native ZQRC setZQdefaultGroup(boolean flag);
    public native ZQRC setJQZDefined(boolean flag);
    public native String getContact();
    public native String getIcon();
    public native int getOrdering();
    public native int getGroupType();
    public native boolean getJQZDefined();
    public native boolean isDefaultUDPGroup();
    public native boolean isValid();
    public native boolean canHaveProgFuncs();
    public native boolean isKVTProgramGroup();
}
