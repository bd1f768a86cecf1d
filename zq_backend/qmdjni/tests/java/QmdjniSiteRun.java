import kvt_zq_com.ZQRC;
import kvt_zq_qmd.QMDAgentSite;
import kvt_zq_qmd.QMDApp;
import kvt_zq_qmd.QMDAttributeLink;
import kvt_zq_qmd.QMDSearchCriteria;

/**
 * The GUI's use of an agent site, a column link and a search condition under the java launcher, as
 * a process of its own: log on (arguments: database, schema prefix, database user; the password in
 * QMDJNI_DB_PASSWORD), trace at the level QMDTRACE asks, create the site named by the fourth
 * argument with the site password in QMDJNI_SITE_PASSWORD, then "commit" (and read the site back)
 * or "hold" (leave it uncommitted and wait to be killed). Prints one line per step, never a password.
 */
public final class QmdjniSiteRun {
    private QmdjniSiteRun() {}

    public static void main(String[] args) throws InterruptedException {
        QMDApp.setQMDTrace();
        ZQRC logon = QMDApp.doDatabaseLogon(args[0], "", args[1], args[2], System.getenv("QMDJNI_DB_PASSWORD"), "",
                                            "", true);
        System.out.println("QmdjniSiteRun: logon=" + logon.getCode());
        String password = System.getenv("QMDJNI_SITE_PASSWORD");
        QMDAgentSite site = new QMDAgentSite();
        site.peerInitialize();
        site.setName(args[3]).peerFinalize();
        site.setSitePassword(password).peerFinalize();
        System.out.println("QmdjniSiteRun: create=" + site.create(true).getCode() + " local=" + site.isLocal());

        QMDAttributeLink link = new QMDAttributeLink();
        link.peerInitialize();
        link.setOrderNo(2147483648L).peerFinalize();
        link.setUseANDSep(false).peerFinalize();
        System.out.println("QmdjniSiteRun: order=" + link.getOrderNO() + " or=" + link.isORSep() + " and="
                           + link.isANDSep());
        QMDSearchCriteria criterion = new QMDSearchCriteria();
        criterion.peerInitialize();
        criterion.setComparisionValue(null).peerFinalize();
        System.out.println("QmdjniSiteRun: value=[" + criterion.getComparisionValue() + "]");
        link.peerFinalize();
        criterion.peerFinalize();

        if (args[4].equals("hold")) {
            System.out.println("QmdjniSiteRun: holding");
            System.out.flush();
            Thread.sleep(120_000);
            return;
        }
        System.out.println("QmdjniSiteRun: commit=" + QMDApp.commit().getCode());
        QMDAgentSite read = new QMDAgentSite();
        read.peerInitialize();
        System.out.println("QmdjniSiteRun: retrieve=" + read.retrieve(args[3]).getCode() + " password="
                           + (password.equals(read.getSitePassword()) ? "same" : "other"));
        read.peerFinalize();
        site.peerFinalize();
        System.out.println("QmdjniSiteRun: logoff=" + QMDApp.doDatabaseLogoff().getCode());
    }
}
