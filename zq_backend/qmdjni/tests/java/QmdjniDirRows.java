import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDDIRInsert;
import kvt_zq_qmd.QMDDIRSelect;

/**
 * Column lists as the GUI builds them, each column added by one native call in a frame of its own
 * that is gone before the statement runs: the lists must keep their own copies of the values.
 * The columns are the integer columns "hour" and "minute" of the control table BVSCHEDULE.
 */
public final class QmdjniDirRows {
    static final int SQL_PARAM_INPUT = 1;
    static final int SQL_C_SLONG = -16;
    static final int SQL_INTEGER = 4;

    private QmdjniDirRows() {}

    private static void check(ZQRC rc) {
        if (rc.getCode() != 0) throw new IllegalStateException("add: " + rc.getCode());
        rc.peerFinalize();
    }

    public static QMDDIRInsert insertOf(int hour, int minute) {
        QMDDIRInsert ins = new QMDDIRInsert();
        ins.peerInitialize("BVSCHEDULE");
        check(ins.add("hour", SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, hour, 4, 0));
        check(ins.add("minute", SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, minute, 4, 0));
        return ins;
    }

    /** The two columns as results, read after the common five. */
    public static QMDDIRSelect selectOf(String where) {
        QMDDIRSelect select = new QMDDIRSelect();
        select.peerInitialize("BVSCHEDULE", where);
        check(select.addCol("hour", SQL_C_SLONG, -1, 4, 0));
        check(select.addCol("minute", SQL_C_SLONG, -1, 4, 0));
        return select;
    }

    /** The same, where the hour is the value of parameter 1. */
    public static QMDDIRSelect selectByHour(int hour) {
        QMDDIRSelect select = selectOf("WHERE hour = ?");
        check(select.addParm(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, hour, 4, 0));
        return select;
    }

    /** Other natives and garbage in between, so that nothing of the frames above survives by chance. */
    public static void churn() {
        for (int i = 0; i < 1000; ++i) {
            ZQRC rc = new ZQRC();
            rc.peerInitialize();
            rc.setCode(i);
            rc.peerFinalize();
        }
        System.gc();
    }
}
