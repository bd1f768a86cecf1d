import com.jqz.kvt.common.wyk.api.Catalog;

/** The authority check of the tools, from a java launcher's program. */
public class CatalogRun {
    public static void main(String[] args) {
        try {
            System.out.println("superuser=" + Catalog.isJniSuperuser());
        } catch (java.sql.SQLException e) {
            System.out.println("thrown=" + e.getClass().getName() + ": " + e.getMessage());
        }
    }
}
