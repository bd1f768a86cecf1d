-- The user tables and views that the seeded remote catalogs describe, in
-- the schema "APP" (names as the catalogs hold them, upper case). A
-- nickname's columns are compared with information_schema.columns of these.
CREATE SCHEMA "APP";
CREATE TABLE "APP"."ITEMS" ("ID" INTEGER NOT NULL, "NAME" VARCHAR(20), "PRICE" DECIMAL(7,2), "CODE" CHAR(4), "MADE" DATE, "AT" TIMESTAMP, "QTY" SMALLINT, "BIG" BIGINT, PRIMARY KEY ("ID"));
CREATE VIEW "APP"."ITEMS_V" AS SELECT "ID", "NAME" FROM "APP"."ITEMS";
CREATE TABLE "APP"."STOCK" ("ID" INTEGER NOT NULL, "NAME" VARCHAR(20), "PRICE" DECIMAL(7,2), "CODE" CHAR(4), "MADE" DATE, "AT" TIMESTAMP, "QTY" SMALLINT);
