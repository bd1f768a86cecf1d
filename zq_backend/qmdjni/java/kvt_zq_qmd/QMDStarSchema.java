package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native StarSchema, a group of tables of one source or target with their join
 * conditions and the layout bytes the GUI draws them with: "peer" (QMDDIRBase's) is its handle in
 * the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDStarSchema extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    /** The answer is in the code. */
    public native ZQRC isInUse();

    // Listings: this object is the cursor.
    public native ZQRC listFirst();
    public native ZQRC listFirstOneDatabase();
    public native ZQRC listFirstByDR(QMDDIRId tableId);
    public native ZQRC listNext();

    // Relation rows, written at once.
    public native ZQRC addInformationResource(QMDInformationResource definition);
    public native ZQRC removeInformationResource(QMDInformationResource definition);
    public native ZQRC addDataResource(QMDDataResource table);
    public native ZQRC removeDataResource(QMDDataResource table);
    public native ZQRC addAttributeLink(QMDAttributeLink link);
    public native ZQRC removeAttributeLink(QMDAttributeLink link);

    public native ZQRC setContact(String contact);
    public native ZQRC setHostDatabaseName(String name);
    public native String getContact();
    public native String getHostDatabaseName();
    public native boolean isValid();
    public native int getDRCount(ZQRC rc);

    /** The layout bytes: null when a read fails (rc says why), an empty array for none. */
    public native int getGraphicsDataLength(ZQRC rc);
    public native byte[] getGraphicsData(ZQRC rc);
    /** The first length bytes of data, held until the next create or update stores them. */
    public native ZQRC setGraphicsData(int length, byte[] data);

    /** Borrowed; null when the schema has none. */
    public native QMDInformationResource getInformationResource(ZQRC rc);
    public native Vector<QMDDataResource> getDataResourceList(ZQRC rc);
    public native Vector<QMDAttributeLink> getAttributeLinkList(ZQRC rc);
}
