-- The subscription sets of the promotion examples: apply qualifier AQ1 with
-- SET1 (an "F" and an "S" row) and SET2 (an "S" row); AQ2 has no set.
INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES
  ('AQ1', 'SET1', 'F', 1, 'TGTSRV', 'TGTSRV', 'SRCSRV', 'SRCSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 1, '0201'),
  ('AQ1', 'SET1', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201'),
  ('AQ1', 'SET2', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, NULL, 'E', NULL, 'NIGHTLY', NULL, NULL, NULL, NULL, NULL, 0, '0201');
INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES
  ('AQ1', 'SET1', 'S', 'ADM', 'ORDERS', 0, 'TGT', 'ORDERS', 'Y', 'Y', 8, 'REGION = ''EAST'''),
  ('AQ1', 'SET1', 'S', 'ADM', 'CUSTOMERS', 0, 'TGT', 'CUSTOMERS', 'Y', 'Y', 7, NULL),
  ('AQ1', 'SET2', 'S', 'ADM', 'PRICES', 0, 'TGT', 'PRICES', 'Y', 'Y', 8, NULL);
INSERT INTO JVB.JQZSNAP_SUBS_COLS VALUES
  ('AQ1', 'SET1', 'S', 'TGT', 'ORDERS', 'A', 'ID', 'Y', 1, 'ID'),
  ('AQ1', 'SET1', 'S', 'TGT', 'ORDERS', 'A', 'CUSTOMER', 'N', 2, 'CUSTOMER'),
  ('AQ1', 'SET1', 'S', 'TGT', 'CUSTOMERS', 'A', 'ID', 'Y', 1, 'ID'),
  ('AQ1', 'SET2', 'S', 'TGT', 'PRICES', 'A', 'ITEM', 'Y', 1, 'ITEM');
INSERT INTO JVB.JQZSNAP_SUBS_STMTS VALUES
  ('AQ1', 'SET1', 'F', 'B', 1, 'E', 'DELETE FROM TGT.ORDERS WHERE NAME = ''O''''NEIL''', '02000');
