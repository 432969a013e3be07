-- The sample root's database: suppliers (with a drawing the uploader stores) and their parts, made at build time on a copy of the
-- Firebird template. 120 parts over 3 suppliers and 4 categories; one description holds markup
-- and quotes, which pages must show as text.
CREATE TABLE SUPPLIERS (
  SUPPLIER_ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(60) NOT NULL,
  COUNTRY VARCHAR(40),
  DRAWING BLOB SUB_TYPE 0
);
CREATE TABLE PARTS (
  PART_ID INTEGER NOT NULL PRIMARY KEY,
  SUPPLIER_ID INTEGER NOT NULL REFERENCES SUPPLIERS (SUPPLIER_ID),
  PART_NO VARCHAR(20) NOT NULL,
  DESCRIPTION VARCHAR(120),
  CATEGORY VARCHAR(30),
  PRICE NUMERIC(10, 2)
);
COMMIT;

INSERT INTO SUPPLIERS VALUES (1, 'Northwind Fasteners', 'Norway', NULL);
INSERT INTO SUPPLIERS VALUES (2, 'Halden Bearings', 'Sweden', NULL);
INSERT INTO SUPPLIERS VALUES (3, 'Kestrel Seals', 'Denmark', NULL);

SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 120) DO
  BEGIN
    INSERT INTO PARTS VALUES (:I, MOD(:I - 1, 3) + 1, 'P-' || LPAD(:I, 4, '0'), 'Part number ' || :I,
      DECODE(MOD(:I, 4), 0, 'Bolts', 1, 'Nuts', 2, 'Seals', 'Bearings'), 1.25 * :I);
    I = I + 1;
  END
END^
SET TERM ; ^

UPDATE PARTS SET DESCRIPTION = '<script>alert("x")</script> & "quoted" <b>bold</b>' WHERE PART_ID = 2;
COMMIT;

-- The sample serves as a user of its own (OMBREL_DOCUMENTS in description.txt): it reads and
-- edits the two tables and may not change the schema.
GRANT SELECT, INSERT, UPDATE, DELETE ON SUPPLIERS TO USER OMBREL_DOCUMENTS;
GRANT SELECT, INSERT, UPDATE, DELETE ON PARTS TO USER OMBREL_DOCUMENTS;
COMMIT;
