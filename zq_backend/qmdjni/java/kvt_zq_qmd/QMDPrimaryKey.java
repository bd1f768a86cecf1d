package kvt_zq_qmd;

/**
 * Stands for a native PrimaryKey: "peer" (QMDDIRBase's) is its handle in the binding's handle table
 * (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDPrimaryKey extends QMDKey {}
