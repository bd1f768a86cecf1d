-- The mainframe family's table, index and key catalogs (schema sysjqz) as
-- a fixture. Its column query names a bare "default", which PostgreSQL
-- does not parse: the column catalog is not seeded here.
CREATE SCHEMA sysjqz;
CREATE TABLE sysjqz.systables (name VARCHAR(200), creator VARCHAR(200), type CHAR(1), pctpages INTEGER, card INTEGER, npages INTEGER, status CHAR(1), cardf DOUBLE PRECISION, encoding_scheme CHAR(1));
CREATE TABLE sysjqz.sysindexes (name CHAR(20), creator CHAR(10), tbname VARCHAR(200), tbcreator VARCHAR(200), uniquerule CHAR(1), nlevels INTEGER, clusterratio INTEGER, firstkeycard INTEGER, fullkeycard INTEGER, nleaf INTEGER, firstkeycardf DOUBLE PRECISION, fullkeycardf DOUBLE PRECISION, clusterratiof DOUBLE PRECISION);
CREATE TABLE sysjqz.syskeys (ixname VARCHAR(128), ixcreator VARCHAR(128), colname CHAR(20), ordering CHAR(1), colseq INTEGER);
INSERT INTO sysjqz.systables VALUES ('ITEMS', 'APP', 'T', 50, 500, 7, ' ', -1, 'A'), ('BIG', 'APP', 'T', 55, 1, 10, ' ', 2.5E9, 'E'), ('ITEMS_V', 'APP', 'V', 100, 5, 2, ' ', 5, 'E'), ('BROKEN', 'APP', 'T', 0, 0, 0, 'I', 0, 'E'), ('AL', 'APP', 'A', 0, 0, 0, ' ', 0, 'E'), ('NICK', 'APP', 'N', 0, 0, 0, ' ', 0, 'E');
INSERT INTO sysjqz.sysindexes VALUES ('ITEMS_AB', 'APPIX', 'ITEMS', 'APP', 'U', 2, 80, 40, 400, 3, 45.9, -1, 0.5), ('ITEMS_CD', 'APPIX', 'ITEMS', 'APP', 'D', 1, 80, 40, 400, 3, -1, -1, -1), ('WIDE_IX', 'APPIX', 'BIG', 'APP', 'D', 1, 10, 1, 1, 1, 1, 1, NULL);
INSERT INTO sysjqz.syskeys VALUES ('ITEMS_AB', 'APPIX', 'A', 'A', 1), ('ITEMS_AB', 'APPIX', 'B', 'D', 2);
INSERT INTO sysjqz.syskeys SELECT 'WIDE_IX', 'APPIX', 'K' || n, 'A', n FROM generate_series(1, 600) AS n;
