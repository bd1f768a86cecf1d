-- The midrange family's catalog (schema kobri) as a fixture, and the
-- sysviews of the schemas it names ("APP" and one whose name holds a
-- double quote). Column numbers count from 1; the rows of ITEMS describe
-- "APP"."ITEMS".
CREATE SCHEMA kobri;
CREATE TABLE kobri.systables (table_schema VARCHAR(200), table_name VARCHAR(200), type CHAR(1));
CREATE TABLE kobri.syscolumns (table_schema VARCHAR(200), table_name VARCHAR(200), name VARCHAR(128), colno INTEGER, coltype CHAR(8), length INTEGER, scale INTEGER, is_nullable CHAR(1), "CCSID" INTEGER, has_default CHAR(1));
CREATE TABLE kobri.sysindexes (table_schema VARCHAR(200), table_name VARCHAR(200), index_schema CHAR(20), name CHAR(30), uniquerule CHAR(1));
CREATE TABLE kobri.syskeys (index_schema VARCHAR(128), index_name VARCHAR(128), colname VARCHAR(128), ordering CHAR(1), colseq INTEGER);
CREATE TABLE kobri.syscst (table_schema VARCHAR(200), table_name VARCHAR(200), constraint_name CHAR(30), constraint_type VARCHAR(17), constraint_schema CHAR(20));
CREATE TABLE kobri.syskeycst (constraint_schema VARCHAR(128), constraint_name VARCHAR(128), column_name VARCHAR(128), ordinal_position INTEGER);
CREATE TABLE "APP".sysviews ("TABLE_SCHEMA" VARCHAR(200), "TABLE_NAME" VARCHAR(200), "IS_UPDATABLE" CHAR(1));
CREATE SCHEMA "Q""S";
CREATE TABLE "Q""S".sysviews ("TABLE_SCHEMA" VARCHAR(200), "TABLE_NAME" VARCHAR(200), "IS_UPDATABLE" CHAR(1));
INSERT INTO kobri.systables VALUES ('APP', 'ITEMS', 'T'), ('APP', 'LOGICAL', 'L'), ('APP', 'PHYSICAL', 'P'), ('APP', 'ITEMS_V', 'V'), ('APP', 'ITEMS_W', 'V'), ('APP', 'NOVIEW', 'V'), ('APP', 'BADVIEW', 'V'), ('APP', 'AL', 'A'), ('APP', 'ODD', 'S'), ('APP', 'KINDS', 'T'), ('APP', 'BADTYPE', 'T'), ('APP', 'WIDEKEY', 'T'), ('Q"S', 'V''1', 'V');
INSERT INTO "APP".sysviews VALUES ('APP', 'ITEMS_V', 'N'), ('APP', 'ITEMS_W', 'Y'), ('APP', 'BADVIEW', '?');
INSERT INTO "Q""S".sysviews VALUES ('Q"S', 'V''1', 'N');
INSERT INTO kobri.syscolumns VALUES ('APP', 'ITEMS', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N'), ('APP', 'ITEMS', 'NAME', 2, 'VARCHAR', 20, NULL, 'Y', 37, 'N'), ('APP', 'ITEMS', 'PRICE', 3, 'DECIMAL', 7, 2, 'Y', NULL, 'N'), ('APP', 'ITEMS', 'CODE', 4, 'CHAR', 4, NULL, 'Y', 37, 'Y'), ('APP', 'ITEMS', 'MADE', 5, 'DATE', 4, NULL, 'Y', NULL, 'N'), ('APP', 'ITEMS', 'AT', 6, 'TIMESTMP', 10, NULL, 'Y', NULL, 'N'), ('APP', 'ITEMS', 'QTY', 7, 'SMALLINT', 2, 0, 'Y', NULL, 'I'), ('APP', 'ITEMS', 'BIG', 8, 'BIGINT', 8, 0, 'Y', NULL, 'A');
INSERT INTO kobri.syscolumns VALUES ('APP', 'LOGICAL', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N'), ('APP', 'PHYSICAL', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N'), ('APP', 'ITEMS_V', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N'), ('APP', 'ITEMS_W', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N'), ('Q"S', 'V''1', 'ID', 1, 'INTEGER', 4, 0, 'N', NULL, 'N');
-- Length-dependent type ids, bit data by CCSID 65535, graphic lengths.
INSERT INTO kobri.syscolumns VALUES ('APP', 'KINDS', 'C254', 1, 'CHAR', 254, NULL, 'Y', 37, 'N'), ('APP', 'KINDS', 'C255', 2, 'CHAR', 255, NULL, 'Y', 37, 'N'), ('APP', 'KINDS', 'C32673', 3, 'CHAR', 32673, NULL, 'Y', 37, 'N'), ('APP', 'KINDS', 'V32672', 4, 'VARCHAR', 32672, NULL, 'Y', 37, 'N'), ('APP', 'KINDS', 'V32673', 5, 'VARCHAR', 32673, NULL, 'Y', 37, 'N'), ('APP', 'KINDS', 'G127', 6, 'GRAPHIC', 127, NULL, 'Y', 13488, 'N'), ('APP', 'KINDS', 'G128', 7, 'GRAPHIC', 128, NULL, 'Y', 13488, 'N'), ('APP', 'KINDS', 'VG16337', 8, 'VARG', 16337, NULL, 'Y', 13488, 'N'), ('APP', 'KINDS', 'BITS', 9, 'CHAR', 10, NULL, 'Y', 65535, 'N'), ('APP', 'KINDS', 'NUM', 10, 'NUMERIC', 9, 2, 'Y', NULL, 'N');
INSERT INTO kobri.syscolumns VALUES ('APP', 'BADTYPE', 'LINK', 1, 'DATALINK', 200, NULL, 'Y', 37, 'N');
INSERT INTO kobri.sysindexes VALUES ('APP', 'ITEMS', 'APPIX', 'ITEMS_AB', 'U'), ('APP', 'WIDEKEY', 'APPIX', 'WIDE_IX', 'D');
INSERT INTO kobri.syskeys VALUES ('APPIX', 'ITEMS_AB', 'NAME', 'A', 1), ('APPIX', 'ITEMS_AB', 'PRICE', 'D', 2);
INSERT INTO kobri.syskeys SELECT 'APPIX', 'WIDE_IX', repeat('K', 120) || n, 'A', n FROM generate_series(1, 13) AS n;
INSERT INTO kobri.syscst VALUES ('APP', 'ITEMS', 'ITEMS_PK', 'PRIMARY KEY', 'CSTSCH'), ('APP', 'ITEMS', 'ITEMS_UQ', 'UNIQUE', 'CSTSCH'), ('APP', 'ITEMS', 'ITEMS_CK', 'CHECK', 'CSTSCH');
INSERT INTO kobri.syskeycst VALUES ('CSTSCH', 'ITEMS_PK', 'ID', 1), ('CSTSCH', 'ITEMS_UQ', 'NAME', 1);
