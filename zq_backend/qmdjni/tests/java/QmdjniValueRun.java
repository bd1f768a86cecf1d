import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDDataTypeConversion;
import kvt_zq_qmd.QMDFindAttributeKVT;
import kvt_zq_qmd.QMDTimeStamp;
import kvt_zq_qmd.QMDconversionElement;
import kvt_zq_qmd.QMDenumTable;

/**
 * The GUI's use of the value classes under the java launcher, as a process of its own: log on
 * (arguments: database, schema prefix, database user; the password in QMDJNI_DB_PASSWORD), a time
 * stamp past 2027 through its fields, texts and ODBC fields, a type conversion and its row, the
 * enumeration table stored from a table of the program's own, and a search attribute created;
 * then commit. Prints one line per step.
 */
public final class QmdjniValueRun {
    private QmdjniValueRun() {}

    public static void main(String[] args) {
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniValueRun: logon=" + logon.getCode());
        logon.peerFinalize();

        QMDTimeStamp stamp = new QMDTimeStamp();
        stamp.peerInitialize();
        int date = stamp.set_date(6, 7, 135);
        int time = stamp.set_time(8, 9, 10);
        int year = stamp.set_year(130);
        int[] fields = new int[6];
        stamp.toOdbc(fields);
        QMDTimeStamp back = new QMDTimeStamp();
        back.peerInitialize();
        back.fromOdbc(fields);
        System.out.println("QmdjniValueRun: stamp=" + stamp.toStringKVT() + " set=" + date + time + year + " odbc="
                           + fields[0] + "/" + fields[1] + "/" + fields[2] + " back=" + back.toString()
                           + " calendar=" + stamp.toGregorianCalendar().get(java.util.Calendar.YEAR));
        stamp.peerFinalize();
        back.peerFinalize();

        QMDDataTypeConversion conversion = QMDDataTypeConversion.getInstance();
        ZQRC rc = new ZQRC();
        rc.peerInitialize();
        QMDconversionElement row = QMDDataTypeConversion.getNativeTypeSpecs("DECIMAL", 18, rc);
        System.out.println("QmdjniValueRun: native=" + QMDDataTypeConversion.convertToNative("CHAR", 18, 4294971297L, true)
                           + " precision=" + row.getDefaultPrecision() + " code=" + rc.getCode());
        row.peerFinalize();
        conversion.peerFinalize();

        QMDenumTable own = new QMDenumTable();
        own.peerInitialize();
        own.createKVTTable().peerFinalize();
        ZQRC stored = own.store();
        System.out.println("QmdjniValueRun: store=" + stored.getCode() + " unknown="
                           + QMDenumTable.enumFromString(7, "no such text", false) + " missing=["
                           + QMDenumTable.NLSLoadResString(999999) + "]");
        stored.peerFinalize();
        own.peerFinalize();

        QMDFindAttributeKVT attribute = new QMDFindAttributeKVT();
        attribute.peerInitialize();
        attribute.setColumnName("largeTableName").peerFinalize();
        attribute.setQMDClass("View").peerFinalize();
        ZQRC created = attribute.create(true);
        System.out.println("QmdjniValueRun: create=" + created.getCode());
        created.peerFinalize();
        attribute.peerFinalize();
        rc.peerFinalize();

        System.out.println("QmdjniValueRun: commit=" + QMDApp.commit().getCode());
        System.out.println("QmdjniValueRun: logoff=" + QMDApp.doDatabaseLogoff().getCode());
    }
}
