-- A small company parts store: what the demo searches through Supplier_ODBC.so.
-- Prices are in EUR per piece; Price10 and Price100 are the breaks at 10 and 100 pieces.
CREATE TABLE Parts (
  StockCode     VARCHAR(20) PRIMARY KEY,
  Manufacturer  VARCHAR(60) NOT NULL,
  MfrPartNumber VARCHAR(60) NOT NULL,
  AltMaker      VARCHAR(60),
  AltPartNumber VARCHAR(60),
  Description   VARCHAR(200),
  Package       VARCHAR(30),
  Stock         INTEGER,
  Price1        DECIMAL(10,4),
  Price10       DECIMAL(10,4),
  Price100      DECIMAL(10,4),
  Currency      VARCHAR(3),
  Bin           VARCHAR(10)
);

INSERT INTO Parts VALUES ('R-0001', 'Yageo', 'RC0603FR-0710KL', 'Vishay', 'CRCW060310K0FKEA', 'Resistor 10 kOhm 1% 0.1 W thick film', '0603', 12000, 0.0100, 0.0080, 0.0040, 'EUR', 'A01');
INSERT INTO Parts VALUES ('R-0002', 'Yageo', 'RC0603FR-071KL', 'Vishay', 'CRCW06031K00FKEA', 'Resistor 1 kOhm 1% 0.1 W thick film', '0603', 9500, 0.0100, 0.0080, 0.0040, 'EUR', 'A02');
INSERT INTO Parts VALUES ('R-0003', 'Yageo', 'RC0603FR-07100RL', NULL, NULL, 'Resistor 100 Ohm 1% 0.1 W thick film', '0603', 4000, 0.0100, 0.0080, 0.0040, 'EUR', 'A03');
INSERT INTO Parts VALUES ('R-0004', 'Panasonic', 'ERJ-3EKF4701V', NULL, NULL, 'Resistor 4.7 kOhm 1% 0.1 W thick film', '0603', 3000, 0.0200, 0.0150, 0.0070, 'EUR', 'A04');
INSERT INTO Parts VALUES ('R-0005', 'Bourns', 'CR0805-FX-1002ELF', NULL, NULL, 'Resistor 10 kOhm 1% 0.125 W thick film', '0805', 2500, 0.0200, 0.0140, 0.0060, 'EUR', 'A05');
INSERT INTO Parts VALUES ('R-0006', 'Vishay', 'WSL2512R0100FEA', NULL, NULL, 'Current sense resistor 10 mOhm 1% 1 W', '2512', 450, 0.6200, 0.5100, 0.3900, 'EUR', 'A06');
INSERT INTO Parts VALUES ('C-0001', 'Murata', 'GRM188R71C104KA01D', 'Samsung', 'CL10B104KO8NNNC', 'Capacitor ceramic 100 nF 16 V X7R', '0603', 20000, 0.0100, 0.0090, 0.0050, 'EUR', 'B01');
INSERT INTO Parts VALUES ('C-0002', 'Murata', 'GRM21BR61E106KA73L', NULL, NULL, 'Capacitor ceramic 10 uF 25 V X5R', '0805', 3200, 0.1200, 0.0900, 0.0550, 'EUR', 'B02');
INSERT INTO Parts VALUES ('C-0003', 'Kemet', 'C0603C103K5RACTU', NULL, NULL, 'Capacitor ceramic 10 nF 50 V X7R', '0603', 6000, 0.0200, 0.0150, 0.0080, 'EUR', 'B03');
INSERT INTO Parts VALUES ('C-0004', 'TDK', 'C1608C0G1H220J080AA', NULL, NULL, 'Capacitor ceramic 22 pF 50 V C0G', '0603', 5000, 0.0200, 0.0160, 0.0090, 'EUR', 'B04');
INSERT INTO Parts VALUES ('C-0005', 'Panasonic', 'EEE-FK1V101P', NULL, NULL, 'Capacitor aluminium 100 uF 35 V', 'SMD 6.3x7.7', 800, 0.3100, 0.2500, 0.1800, 'EUR', 'B05');
INSERT INTO Parts VALUES ('C-0006', 'Kemet', 'T491A106K016AT', NULL, NULL, 'Capacitor tantalum 10 uF 16 V', '1206', 1200, 0.2400, 0.1900, 0.1300, 'EUR', 'B06');
INSERT INTO Parts VALUES ('L-0001', 'Wurth Elektronik', '744043100', NULL, NULL, 'Inductor 10 uH 1.25 A shielded', '4.8x4.8', 600, 0.7400, 0.6300, 0.4900, 'EUR', 'C01');
INSERT INTO Parts VALUES ('L-0002', 'Murata', 'BLM18PG221SN1D', NULL, NULL, 'Ferrite bead 220 Ohm at 100 MHz 1.4 A', '0603', 7000, 0.0400, 0.0300, 0.0180, 'EUR', 'C02');
INSERT INTO Parts VALUES ('D-0001', 'Nexperia', 'BAT54S,215', NULL, NULL, 'Schottky diode dual series 30 V 200 mA', 'SOT-23', 2600, 0.0900, 0.0700, 0.0350, 'EUR', 'D01');
INSERT INTO Parts VALUES ('D-0002', 'onsemi', 'MBRS340T3G', NULL, NULL, 'Schottky rectifier 40 V 3 A', 'SMC', 900, 0.3300, 0.2600, 0.1700, 'EUR', 'D02');
INSERT INTO Parts VALUES ('D-0003', 'Littelfuse', 'SMAJ5.0A', NULL, NULL, 'TVS diode 5 V 400 W unidirectional', 'SMA', 1500, 0.2100, 0.1600, 0.0900, 'EUR', 'D03');
INSERT INTO Parts VALUES ('D-0004', 'Kingbright', 'APTD1608SGC', NULL, NULL, 'LED green 570 nm', '0603', 4200, 0.0800, 0.0600, 0.0350, 'EUR', 'D04');
INSERT INTO Parts VALUES ('Q-0001', 'Nexperia', 'BSS138,215', 'onsemi', 'BSS138', 'MOSFET N-channel 50 V 220 mA', 'SOT-23', 3100, 0.1000, 0.0800, 0.0400, 'EUR', 'E01');
INSERT INTO Parts VALUES ('Q-0002', 'Infineon', 'IRLML6402TRPBF', NULL, NULL, 'MOSFET P-channel 20 V 3.7 A', 'SOT-23', 1400, 0.2900, 0.2300, 0.1400, 'EUR', 'E02');
INSERT INTO Parts VALUES ('Q-0003', 'Nexperia', 'BC847B,215', 'onsemi', 'BC847BLT1G', 'Transistor NPN 45 V 100 mA', 'SOT-23', 5000, 0.0300, 0.0250, 0.0120, 'EUR', 'E03');
INSERT INTO Parts VALUES ('U-0001', 'Texas Instruments', 'LM358DR', 'onsemi', 'LM358DR2G', 'Operational amplifier dual general purpose', 'SOIC-8', 1100, 0.2200, 0.1800, 0.1100, 'EUR', 'F01');
INSERT INTO Parts VALUES ('U-0002', 'Texas Instruments', 'NE555DR', NULL, NULL, 'Timer single precision', 'SOIC-8', 700, 0.2500, 0.2000, 0.1300, 'EUR', 'F02');
INSERT INTO Parts VALUES ('U-0003', 'STMicroelectronics', 'STM32F103C8T6', NULL, NULL, 'Microcontroller ARM Cortex-M3 64 KB flash 72 MHz', 'LQFP-48', 250, 4.1500, 3.7000, 3.1000, 'EUR', 'F03');
INSERT INTO Parts VALUES ('U-0004', 'Microchip', 'ATMEGA328P-AU', NULL, NULL, 'Microcontroller AVR 32 KB flash 20 MHz', 'TQFP-32', 320, 2.3000, 2.0500, 1.8000, 'EUR', 'F04');
INSERT INTO Parts VALUES ('U-0005', 'Texas Instruments', 'TPS62160DGKR', NULL, NULL, 'Step-down converter 3 V to 17 V 1 A', 'VSSOP-8', 400, 1.4200, 1.2100, 0.9800, 'EUR', 'F05');
INSERT INTO Parts VALUES ('U-0006', 'Diodes Incorporated', 'AP2112K-3.3TRG1', NULL, NULL, 'LDO regulator 3.3 V 600 mA', 'SOT-23-5', 2200, 0.3000, 0.2400, 0.1500, 'EUR', 'F06');
INSERT INTO Parts VALUES ('U-0007', 'Microchip', '24LC256-I/SN', NULL, NULL, 'EEPROM 256 Kbit I2C', 'SOIC-8', 600, 0.8500, 0.7600, 0.6400, 'EUR', 'F07');
INSERT INTO Parts VALUES ('U-0008', 'FTDI', 'FT232RL-REEL', NULL, NULL, 'USB to UART bridge', 'SSOP-28', 180, 4.0200, 3.6500, 3.2000, 'EUR', 'F08');
INSERT INTO Parts VALUES ('U-0009', 'NXP', 'PCA9306DCUR', 'Texas Instruments', 'PCA9306DCUR', 'Voltage level translator I2C dual', 'VSSOP-8', 900, 0.6700, 0.5600, 0.4300, 'EUR', 'F09');
INSERT INTO Parts VALUES ('X-0001', 'Abracon', 'ABM8-16.000MHZ-B2-T', NULL, NULL, 'Crystal 16 MHz 18 pF', '3.2x2.5', 1000, 0.3400, 0.2900, 0.2100, 'EUR', 'G01');
INSERT INTO Parts VALUES ('X-0002', 'Epson', 'FC-135 32.7680KA-A3', NULL, NULL, 'Crystal 32.768 kHz 12.5 pF', '3.2x1.5', 800, 0.4100, 0.3500, 0.2700, 'EUR', 'G02');
INSERT INTO Parts VALUES ('J-0001', 'Molex', '105017-0001', NULL, NULL, 'Connector USB micro-B receptacle', 'SMD', 650, 0.5200, 0.4400, 0.3300, 'EUR', 'H01');
INSERT INTO Parts VALUES ('J-0002', 'JST', 'B2B-PH-K-S', NULL, NULL, 'Connector header 2 positions 2 mm', 'THT', 2000, 0.0900, 0.0700, 0.0450, 'EUR', 'H02');
INSERT INTO Parts VALUES ('J-0003', 'Wurth Elektronik', '61300411121', NULL, NULL, 'Pin header 4 positions 2.54 mm', 'THT', 3500, 0.1400, 0.1100, 0.0700, 'EUR', 'H03');
INSERT INTO Parts VALUES ('F-0001', 'Littelfuse', '0466001.NR', NULL, NULL, 'Fuse fast 1 A 63 V', '1206', 1300, 0.2700, 0.2200, 0.1500, 'EUR', 'I01');
INSERT INTO Parts VALUES ('S-0001', 'C&K', 'PTS645SM43SMTR92 LFS', NULL, NULL, 'Tactile switch 6x6 mm 160 gf', 'SMD', 1700, 0.1300, 0.1000, 0.0700, 'EUR', 'J01');
