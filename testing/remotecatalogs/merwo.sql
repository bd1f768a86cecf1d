-- The MERWO family's catalog (schema system) as a fixture. Column numbers
-- count from 1; an index's key columns are a bytea of 17 big-endian 16-bit
-- numbers (a count, then the columns, negative for descending). The rows
-- of STOCK describe "APP"."STOCK".
CREATE SCHEMA system;
CREATE TABLE system.syscatalog (tname VARCHAR(200), creator VARCHAR(200), tabletype CHAR(1), rowcount INTEGER, npages INTEGER, noverflow INTEGER, pctpages INTEGER);
CREATE TABLE system.syscolumns (tname VARCHAR(200), creator VARCHAR(200), cname VARCHAR(128), colno INTEGER, coltype CHAR(8), syslength INTEGER, nulls CHAR(1), colcount INTEGER, avgcollen INTEGER, subtype CHAR(1));
CREATE TABLE system.sysindexes (tname VARCHAR(200), creator VARCHAR(200), iname VARCHAR(128), icreator VARCHAR(128), indextype CHAR(1), nlevels INTEGER, clusterratio INTEGER, firstkeycount INTEGER, fullkeycount INTEGER, nleaf INTEGER, colnumbers BYTEA, keytype CHAR(1));
INSERT INTO system.syscatalog VALUES ('STOCK', 'APP', 'T', 700, 10, 3, 55), ('RSTOCK', 'APP', 'R', 5, 7, 0, 50), ('VSTOCK', 'APP', 'V', 5, 2, 0, 0), ('AL', 'APP', 'A', 0, 0, 0, 0), ('ODD', 'APP', 'X', 0, 0, 0, 0), ('KINDS', 'APP', 'T', 1, 1, 0, 0), ('BADTYPE', 'APP', 'T', 1, 1, 0, 0), ('BADLIST', 'APP', 'T', 1, 1, 0, 0), ('T30', repeat('S', 30), 'T', 1, 1, 0, 0);
INSERT INTO system.syscolumns VALUES ('STOCK', 'APP', 'ID', 1, 'DBAINT', 4, 'N', 700, 4, NULL), ('STOCK', 'APP', 'NAME', 2, 'VARCHAR', 20, 'Y', 650, 11, NULL), ('STOCK', 'APP', 'PRICE', 3, 'DECIMAL', 1794, 'Y', 40, 4, NULL), ('STOCK', 'APP', 'CODE', 4, 'CHAR', 4, 'Y', NULL, 4, NULL), ('STOCK', 'APP', 'MADE', 5, 'DATE', 4, 'Y', 30, 4, NULL), ('STOCK', 'APP', 'AT', 6, 'TIMESTMP', 10, 'Y', 30, 10, NULL), ('STOCK', 'APP', 'QTY', 7, 'DBAHW', 2, 'Y', 5, 2, NULL);
INSERT INTO system.syscolumns VALUES ('RSTOCK', 'APP', 'ID', 1, 'INTEGER', 4, 'N', 5, 4, NULL), ('VSTOCK', 'APP', 'ID', 1, 'INTEGER', 4, 'N', 5, 4, NULL), ('T30', repeat('S', 30), 'ID', 1, 'INTEGER', 4, 'N', 1, 4, NULL);
INSERT INTO system.syscolumns VALUES ('KINDS', 'APP', 'LV', 1, 'LNGVCHAR', 300, 'Y', 1, 100, NULL), ('KINDS', 'APP', 'LB', 2, 'LNGVCHAR', 300, 'Y', 1, 100, 'B'), ('KINDS', 'APP', 'G', 3, 'GRAPHIC', 20, 'Y', 1, 20, NULL), ('KINDS', 'APP', 'VG', 4, 'VARGRAPH', 40, 'Y', 1, 20, NULL);
INSERT INTO system.syscolumns VALUES ('BADTYPE', 'APP', 'PIC', 1, 'BLOB', 1000, 'Y', 1, 100, NULL);
INSERT INTO system.syscolumns VALUES ('BADLIST', 'APP', 'ID', 1, 'INTEGER', 4, 'N', 1, 4, NULL);
-- Key lists: 2, 3, -1 (PRICE ascending, ID descending); 2, 3, 9 (a
-- number naming no column); a count of 17, more than the list holds.
INSERT INTO system.sysindexes VALUES ('STOCK', 'APP', 'STOCK_PX', 'APP', 'U', 2, 9512, 700, 700, 3, decode('00020003ffff' || repeat('00', 28), 'hex'), 'P'), ('STOCK', 'APP', 'STOCK_MX', 'APP', 'D', 1, -1, 40, 40, 1, decode('000200030009' || repeat('00', 28), 'hex'), NULL);
INSERT INTO system.sysindexes VALUES ('BADLIST', 'APP', 'BAD_IX', 'APP', 'D', 1, 100, 1, 1, 1, decode('0011' || repeat('0001', 16), 'hex'), NULL);
