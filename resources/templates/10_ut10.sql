-- UT10 universal transmitter (type code 000D): one universal input, one analogue output, two
-- relays. Template 39 serves firmware 0106 and later, template 13 the firmware up to 0105, which
-- lacks the hidden calibration offset and the window function of the relays.

INSERT INTO mb_text (id, txt_de, txt_en, txt_fr) VALUES
    (200, '{{UT10}} Universaltransmitter{{abv16}}', '{{UT10}} universal transmitter{{abv16}}', 'Transmetteur universel {{UT10}}{{abv16}}'),
    (201, '{{UT10}} Universaltransmitter', '{{UT10}} universal transmitter', 'Transmetteur universel {{UT10}}'),
    (202, 'Eingang', 'Input', 'Entrée'),
    (203, 'Analogausgang', 'Analogue output', 'Sortie analogique'),
    (204, 'Relais 1', 'Relay 1', 'Relais 1'),
    (205, 'Relais 2', 'Relay 2', 'Relais 2'),
    (206, 'Eingangsart', 'Input type', 'Type d’entrée'),
    (207, 'Anschlussart', 'Connection', 'Raccordement'),
    (208, 'Widerstandsthermometer', 'RTD sensor', 'Sonde à résistance'),
    (209, 'Thermoelement-Typ', 'Thermocouple type', 'Type de thermocouple'),
    (210, 'Messbereichsanfang', 'Range start', 'Début d’échelle'),
    (211, 'Messbereichsende', 'Range end', 'Fin d’échelle'),
    (212, 'Messbereichsanfang (°C)', 'Range start (°C)', 'Début d’échelle (°C)'),
    (213, 'Messbereichsende (°C)', 'Range end (°C)', 'Fin d’échelle (°C)'),
    (214, 'Einheit', 'Unit', 'Unité'),
    (215, 'Verhalten bei Fühlerbruch', 'Sensor-break behaviour', 'Comportement en rupture de capteur'),
    (216, 'Ausgangsart', 'Output type', 'Type de sortie'),
    (217, 'Fehlerwert (mA)', 'Error value (mA)', 'Valeur de défaut (mA)'),
    (218, 'Fehlerwert (V)', 'Error value (V)', 'Valeur de défaut (V)'),
    (219, 'Ausgang bei Messbereichsanfang', 'Output at range start', 'Sortie en début d’échelle'),
    (220, 'Ausgang bei Messbereichsende', 'Output at range end', 'Sortie en fin d’échelle'),
    (221, 'Funktion', 'Function', 'Fonction'),
    (222, 'Kontakt', 'Contact', 'Contact'),
    (223, 'Schaltpunkt', 'Setpoint', 'Seuil'),
    (224, 'Hysterese', 'Hysteresis', 'Hystérésis'),
    (225, 'Oberer Schaltpunkt', 'Upper setpoint', 'Seuil haut'),
    (226, 'Schaltverzögerung (s)', 'Switching delay (s)', 'Temporisation (s)'),
    (227, 'Messwert', 'Measured value', 'Valeur mesurée'),
    (228, 'Ausgangswert', 'Output value', 'Valeur de sortie'),
    -- The grid shows the counter's number alone: its caption names the unit.
    (229, 'Betriebsstunden (h)', 'Operating hours (h)', 'Heures de fonctionnement (h)'),
    (230, '0–20 mA', '0–20 mA', '0–20 mA'),
    (231, '4–20 mA', '4–20 mA', '4–20 mA'),
    (232, '0–10 V', '0–10 V', '0–10 V'),
    (233, 'Widerstandsthermometer', 'RTD', 'Sonde à résistance'),
    (234, 'Thermoelement', 'Thermocouple', 'Thermocouple'),
    (235, 'Potentiometer', 'Potentiometer', 'Potentiomètre'),
    (236, 'Widerstand', 'Resistance', 'Résistance'),
    (237, '2-Leiter', '2-wire', '2 fils'),
    (238, '3-Leiter', '3-wire', '3 fils'),
    (239, '4-Leiter', '4-wire', '4 fils'),
    (240, 'Pt100', 'Pt100', 'Pt100'),
    (241, 'Pt500', 'Pt500', 'Pt500'),
    (242, 'Pt1000', 'Pt1000', 'Pt1000'),
    (243, 'Ni100', 'Ni100', 'Ni100'),
    (244, 'Typ J', 'Type J', 'Type J'),
    (245, 'Typ K', 'Type K', 'Type K'),
    (246, 'Typ N', 'Type N', 'Type N'),
    (247, 'Typ T', 'Type T', 'Type T'),
    (248, 'Typ S', 'Type S', 'Type S'),
    (249, 'Typ R', 'Type R', 'Type R'),
    (250, 'Typ B', 'Type B', 'Type B'),
    (251, 'Typ E', 'Type E', 'Type E'),
    (252, 'mA', 'mA', 'mA'),
    (253, 'V', 'V', 'V'),
    (254, '°C', '°C', '°C'),
    (255, '°F', '°F', '°F'),
    (256, '%', '%', '%'),
    (257, 'Ω', 'Ω', 'Ω'),
    (258, 'Ausgang auf Fehlerwert', 'Output to error value', 'Sortie sur valeur de défaut'),
    (259, 'Letzten Wert halten', 'Hold last value', 'Maintenir la dernière valeur'),
    (260, 'Auf Messbereichsende', 'Go to range end', 'Aller en fin d’échelle'),
    (262, 'Aus', 'Off', 'Arrêt'),
    (263, 'Minimum-Alarm', 'Minimum alarm', 'Alarme minimum'),
    (264, 'Maximum-Alarm', 'Maximum alarm', 'Alarme maximum'),
    (265, 'Fenster', 'Window', 'Fenêtre'),
    (266, 'Fühlerbruch', 'Sensor break', 'Rupture de capteur'),
    (267, 'Schließer', 'Normally open', 'Contact à fermeture'),
    (268, 'Öffner', 'Normally closed', 'Contact à ouverture'),
    (271, 'Messbereichsüberschreitung', 'Over-range', 'Dépassement haut'),
    (272, 'Messbereichsunterschreitung', 'Under-range', 'Dépassement bas'),
    (273, 'Relais 1 ein', 'Relay 1 on', 'Relais 1 activé'),
    (274, 'Relais 2 ein', 'Relay 2 on', 'Relais 2 activé');

INSERT INTO mb_select (id, title, type, multiple) VALUES
    (10, 'SELECT_UT_INPUT', 0, ''),
    (11, 'SELECT_UT_WIRES', 0, ''),
    (12, 'SELECT_UT_RTD', 0, ''),
    (13, 'SELECT_UT_TC', 0, ''),
    (14, 'SELECT_UT_UNIT', 0, ''),
    (15, 'SELECT_UT_BREAK', 0, ''),
    (16, 'SELECT_UT_OUTPUT', 0, ''),
    (17, 'SELECT_UT_RELAY', 0, ''),
    (18, 'SELECT_CONTACT', 0, ''),
    (19, 'BINARY_UT_STATUS', 1, '1');

INSERT INTO mb_option (pid, value, sorting, textID, symbol, selected) VALUES
    (10, 0, 1, 230, -1, ''),
    (10, 1, 2, 231, -1, '1'),
    (10, 2, 3, 232, -1, ''),
    (10, 3, 4, 233, -1, ''),
    (10, 4, 5, 234, -1, ''),
    (10, 5, 6, 235, -1, ''),
    (10, 6, 7, 236, -1, ''),
    (11, 2, 1, 237, -1, ''),
    (11, 3, 2, 238, -1, '1'),
    (11, 4, 3, 239, -1, ''),
    (12, 0, 1, 240, -1, '1'),
    (12, 1, 2, 241, -1, ''),
    (12, 2, 3, 242, -1, ''),
    (12, 3, 4, 243, -1, ''),
    (13, 0, 1, 244, -1, ''),
    (13, 1, 2, 245, -1, '1'),
    (13, 2, 3, 246, -1, ''),
    (13, 3, 4, 247, -1, ''),
    (13, 4, 5, 248, -1, ''),
    (13, 5, 6, 249, -1, ''),
    (13, 6, 7, 250, -1, ''),
    (13, 7, 8, 251, -1, ''),
    (14, 0, 1, 252, -1, '1'),
    (14, 1, 2, 253, -1, ''),
    (14, 2, 3, 254, -1, ''),
    (14, 3, 4, 255, -1, ''),
    (14, 4, 5, 256, -1, ''),
    (14, 5, 6, 257, -1, ''),
    (15, 0, 1, 258, -1, '1'),
    (15, 1, 2, 259, -1, ''),
    (15, 2, 3, 260, -1, ''),
    (16, 0, 1, 230, -1, ''),
    (16, 1, 2, 231, -1, '1'),
    (16, 2, 3, 232, -1, ''),
    -- The relay's tree icon shows whether it switches at all.
    (17, 0, 1, 262, 25, '1'),
    (17, 1, 2, 263, 24, ''),
    (17, 2, 3, 264, 24, ''),
    (17, 3, 4, 265, 24, ''),
    (17, 4, 5, 266, 24, ''),
    (18, 0, 1, 267, -1, '1'),
    (18, 1, 2, 268, -1, ''),
    (19, 1, 1, 266, -1, ''),
    (19, 2, 2, 271, -1, ''),
    (19, 4, 3, 272, -1, ''),
    (19, 8, 4, 273, -1, ''),
    (19, 16, 5, 274, -1, '');

INSERT INTO mb_node
    (id, pid, sorting, title, parentID, name, fullnameID, devid, vendorID, icon, icon_active,
     minversion, maxversion, cond, vallist, load, collapse) VALUES
    (39, 0, 1, '{{UT10}}{{abv16}}', 0, '{{UT10}}', 200, '000D', 1, 20, 21, '0106', '', '', '',
     '41001,41101,41301,41311', ''),
    (1391, 0, 1, 'Input', 39, 'Input', 202, '000D', 1, 22, 22, '', '', '', '', '', ''),
    (1392, 0, 2, 'Analogue output', 39, 'Analogue output', 203, '000D', 1, 23, 23, '', '', '', '', '', ''),
    (1393, 0, 3, 'Relay 1', 39, 'Relay 1', 204, '000D', 1, 25, 25, '', '', '', '', '', ''),
    (1394, 0, 4, 'Relay 2', 39, 'Relay 2', 205, '000D', 1, 25, 25, '', '', '', '', '', ''),
    (1395, 0, 5, 'Device data', 39, 'Device data', 17, '000D', 1, 27, 27, '', '', '', '', '', ''),
    (1396, 0, 6, 'Modbus interface', 39, 'Modbus interface', 18, '000D', 1, 26, 26, '', '', '', '', '', ''),
    (13, 0, 1, '{{UT10}}', 0, '{{UT10}}', 201, '000D', 1, 20, 21, '', '0105', '', '',
     '41001,41101,41301,41311', ''),
    (1131, 0, 1, 'Input', 13, 'Input', 202, '000D', 1, 22, 22, '', '', '', '', '', ''),
    (1132, 0, 2, 'Analogue output', 13, 'Analogue output', 203, '000D', 1, 23, 23, '', '', '', '', '', ''),
    (1133, 0, 3, 'Relay 1', 13, 'Relay 1', 204, '000D', 1, 25, 25, '', '', '', '', '', ''),
    (1134, 0, 4, 'Relay 2', 13, 'Relay 2', 205, '000D', 1, 25, 25, '', '', '', '', '', ''),
    (1135, 0, 5, 'Device data', 13, 'Device data', 17, '000D', 1, 27, 27, '', '', '', '', '', ''),
    (1136, 0, 6, 'Modbus interface', 13, 'Modbus interface', 18, '000D', 1, 26, 26, '', '', '', '', '', '');

INSERT INTO mb_parameter
    (pid, sorting, modreg, regcnt, access, type, value, min, max, factory, textID, copyto,
     refresh, block, byteofs, label, cond, vallist) VALUES
    -- Device node: address and measuring point, live counters, the factory-reset command.
    (39, 1, 45010, 1, 3, 'UINT16', '1', '1', '247', '1', 3, 'mb_node.addr', '1', '0', '0', '', '', ''),
    (39, 2, 45151, 8, 3, 'ASCII16', '', '', '', '', 4, 'mb_node.tag', '1', '0', '0', '', '', ''),
    (39, 3, 42004, 2, 1, 'UINT32', '0', '', '', '0', 229, '', '', '0', '0', '', '', ''),
    (39, 4, 42006, 1, 1, 'BINARY_UT_STATUS', '0', '', '', '0', 13, '', '', '0', '0', '', '', ''),
    (39, 5, 48201, 1, 2, 'SELECT_NOYES', '0', '', '', '0', 14, '', '', '0', '0', '', '', ''),
    -- Input: type and connection share the first register of the block (high and low byte).
    (1391, 1, 41001, 1, 3, 'SELECT_UT_INPUT', '1', '', '', '1', 206, '', '2', '41001:8', '0:1', 'IT', '', ''),
    (1391, 2, 41001, 1, 3, 'SELECT_UT_WIRES', '3', '', '', '3', 207, '', '2', '41001:8', '1:1', '', 'IT', '3,5,6'),
    (1391, 3, 41002, 1, 3, 'UINT16', '10', '0', '600', '10', 41, '', '', '41001:8', '2:2', '', '', ''),
    (1391, 4, 41003, 1, 3, 'SELECT_UT_RTD', '0', '', '', '0', 208, '', '', '41001:8', '4:2', '', 'IT', '3'),
    (1391, 5, 41004, 1, 3, 'SELECT_UT_TC', '1', '', '', '1', 209, '', '', '41001:8', '6:2', '', 'IT', '4'),
    (1391, 6, 41011, 2, 3, 'FLOAT', '4', '-20', '20', '4', 210, '', '', '0', '0', '', 'IT', '0,1,2'),
    (1391, 7, 41013, 2, 3, 'FLOAT', '20', '-20', '20', '20', 211, '', '', '0', '0', '', 'IT', '0,1,2'),
    (1391, 8, 41015, 2, 3, 'FLOAT', '0', '-200', '1800', '0', 212, '', '', '0', '0', '', 'IT', '3,4'),
    (1391, 9, 41017, 2, 3, 'FLOAT', '100', '-200', '1800', '100', 213, '', '', '0', '0', '', 'IT', '3,4'),
    (1391, 10, 41019, 1, 3, 'SELECT_UT_UNIT', '0', '', '', '0', 214, '', '', '0', '0', '', '', ''),
    (1391, 11, 41020, 1, 3, 'SELECT_UT_BREAK', '0', '', '', '0', 215, '', '', '0', '0', '', '', ''),
    (1391, 12, 41021, 2, 7, 'INT32', '0', '-100000', '100000', '0', 43, '', '', '0', '0', '', '', ''),
    (1391, 13, 41023, 1, 1, 'RESERVED', '', '', '', '', 42, '', '', '0', '0', '', '', ''),
    -- Analogue output: the error value's limits follow the output type.
    (1392, 1, 41101, 1, 3, 'SELECT_UT_OUTPUT', '1', '', '', '1', 216, '', '2', '0', '0', 'OT', '', ''),
    (1392, 2, 41102, 2, 3, 'FLOAT', '3.5', '0', '22', '3.5', 217, '', '', '0', '0', '', 'OT', '0,1'),
    (1392, 3, 41102, 2, 3, 'FLOAT', '0', '0', '11', '0', 218, '', '', '0', '0', '', 'OT', '2'),
    (1392, 4, 41104, 2, 3, 'FLOAT', '4', '-1', '22', '4', 219, '', '', '0', '0', '', '', ''),
    (1392, 5, 41106, 2, 3, 'FLOAT', '20', '-1', '22', '20', 220, '', '', '0', '0', '', '', ''),
    -- Relays: function and contact in the first register of each block, the delay in the second.
    (1393, 1, 41301, 1, 3, 'SELECT_UT_RELAY', '0', '', '', '0', 221, '', '2', '41301:4', '0:1', 'R1', '', ''),
    (1393, 2, 41301, 1, 3, 'SELECT_CONTACT', '0', '', '', '0', 222, '', '2', '41301:4', '1:1', '', 'R1', '1,2,3,4'),
    (1393, 3, 41302, 1, 3, 'UINT16', '0', '0', '600', '0', 226, '', '', '41301:4', '2:2', '', 'R1', '1,2,3,4'),
    (1393, 4, 41303, 2, 3, 'FLOAT', '16', '-1000', '10000', '16', 223, '', '', '0', '0', '', 'R1', '1,2,3'),
    (1393, 5, 41305, 2, 3, 'FLOAT', '0.5', '0', '1000', '0.5', 224, '', '', '0', '0', '', 'R1', '1,2,3'),
    (1393, 6, 41307, 2, 3, 'FLOAT', '18', '-1000', '10000', '18', 225, '', '', '0', '0', '', 'R1', '3'),
    (1394, 1, 41311, 1, 3, 'SELECT_UT_RELAY', '0', '', '', '0', 221, '', '2', '41311:4', '0:1', 'R2', '', ''),
    (1394, 2, 41311, 1, 3, 'SELECT_CONTACT', '0', '', '', '0', 222, '', '2', '41311:4', '1:1', '', 'R2', '1,2,3,4'),
    (1394, 3, 41312, 1, 3, 'UINT16', '0', '0', '600', '0', 226, '', '', '41311:4', '2:2', '', 'R2', '1,2,3,4'),
    (1394, 4, 41313, 2, 3, 'FLOAT', '8', '-1000', '10000', '8', 223, '', '', '0', '0', '', 'R2', '1,2,3'),
    (1394, 5, 41315, 2, 3, 'FLOAT', '0.5', '0', '1000', '0.5', 224, '', '', '0', '0', '', 'R2', '1,2,3'),
    (1394, 6, 41317, 2, 3, 'FLOAT', '10', '-1000', '10000', '10', 225, '', '', '0', '0', '', 'R2', '3'),
    -- Device data: the identification text goes to the device node (three-part copy-to).
    (1395, 1, 43003, 12, 1, 'ASCII24', '', '', '', '', 8, 'mb_node.parentID.rfid', '1', '0', '0', '', '', ''),
    (1395, 2, 43029, 1, 1, 'UINT16', '0', '', '', '0', 9, '', '', '0', '0', '', '', ''),
    (1395, 3, 43031, 8, 1, 'ASCII16', '', '', '', '', 10, '', '', '0', '0', '', '', ''),
    (1395, 4, 43039, 12, 1, 'ASCII24', '', '', '', '', 11, '', '', '0', '0', '', '', ''),
    -- Modbus interface: the registers after the address.
    (1396, 1, 45011, 1, 3, 'SELECT_BAUD', '6', '', '', '6', 5, '', '', '0', '0', '', '', ''),
    (1396, 2, 45012, 1, 3, 'SELECT_FRAMING', '0', '', '', '0', 6, '', '', '0', '0', '', '', ''),
    (1396, 3, 45013, 1, 3, 'UINT16', '0', '0', '100', '0', 7, '', '', '0', '0', '', '', '');

-- Template 13: the rows of template 39 on the matching nodes, less what firmware 0106 added.
INSERT INTO mb_parameter
    (pid, sorting, modreg, regcnt, access, type, value, min, max, factory, textID, copyto,
     refresh, block, byteofs, label, cond, vallist)
SELECT CASE pid WHEN 39 THEN 13 ELSE pid - 260 END, sorting, modreg, regcnt, access, type, value,
       min, max, factory, textID, copyto, refresh, block, byteofs, label, cond,
       CASE WHEN label = '' AND cond IN ('R1', 'R2') THEN replace(vallist, ',3', '') ELSE vallist END
FROM mb_parameter
WHERE pid IN (39, 1391, 1392, 1393, 1394, 1395, 1396)
  AND NOT (pid = 1391 AND modreg = 41021)
  AND NOT (cond IN ('R1', 'R2') AND vallist = '3')
ORDER BY pid, sorting;

-- Wiring: the input on the single left place, relay 1 or else the output on the right upper
-- place, relay 2 or else the supply on the right lower place. An input type with a choice of
-- connection first gets the picture of the list's default (3-wire), which the chosen connection
-- then replaces: a device read while the connection did not apply holds 0 there, and the input
-- must not vanish from the picture until a connection is chosen.
INSERT INTO mb_png
    (devid, pos, png, modreg1, mask1, vlist1, modreg2, mask2, vlist2, modreg3, mask3, vlist3) VALUES
    ('000D', 0, 'DEVICE_GR', 0, 0, '', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_MA_L', 41001, 65280, '0,256', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_V_L', 41001, 65280, '512', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_RTD3_L', 41001, 65280, '768', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_RTD2_L', 41001, 65280, '768', 41001, 255, '2', 0, 0, ''),
    ('000D', 1, 'IN1_RTD3_L', 41001, 65280, '768', 41001, 255, '3', 0, 0, ''),
    ('000D', 1, 'IN1_RTD4_L', 41001, 65280, '768', 41001, 255, '4', 0, 0, ''),
    ('000D', 1, 'IN1_TC_L', 41001, 65280, '1024', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_POTI3_L', 41001, 65280, '1280', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_POTI4_L', 41001, 65280, '1280', 41001, 255, '4', 0, 0, ''),
    ('000D', 1, 'IN1_WID3_L', 41001, 65280, '1536', 0, 0, '', 0, 0, ''),
    ('000D', 1, 'IN1_WID2_L', 41001, 65280, '1536', 41001, 255, '2', 0, 0, ''),
    ('000D', 1, 'IN1_WID3_L', 41001, 65280, '1536', 41001, 255, '3', 0, 0, ''),
    ('000D', 1, 'IN1_WID4_L', 41001, 65280, '1536', 41001, 255, '4', 0, 0, ''),
    ('000D', 4, 'OUT4_STROM_R', 41101, 255, '0,1', 0, 0, '', 0, 0, ''),
    ('000D', 4, 'OUT4_SPG_R', 41101, 255, '2', 0, 0, '', 0, 0, ''),
    ('000D', 4, 'OUT4_RELAY_R', 41301, 65280, '256,512,768,1024', 0, 0, '', 0, 0, ''),
    ('000D', 5, 'POWER', 0, 0, '', 0, 0, '', 0, 0, ''),
    ('000D', 5, 'OUT4_RELAY_R', 41311, 65280, '256,512,768,1024', 0, 0, '', 0, 0, ''),
    ('000D', 6, 'MODBUS', 0, 0, '', 0, 0, '', 0, 0, ''),
    ('000D', 8, 'TRENNLINIE', 0, 0, '', 0, 0, '', 0, 0, '');

-- Diagnostics. The terminal temperature comes in 0.1 K.
INSERT INTO mb_diag
    (devid, minversion, maxversion, sorting, modreg, regcnt, block, byteofs, access, type, textID,
     format, offset, factor, live) VALUES
    ('000D', '', '', 1, 42001, 2, '0', '0', 1, 'FLOAT', 227, '%.3f', '', '', 'sine 3 21 120'),
    ('000D', '', '', 2, 42008, 2, '0', '0', 1, 'FLOAT', 228, '%.2f mA', '', '', 'sine 3.5 20.5 120'),
    ('000D', '', '', 3, 42003, 1, '0', '0', 1, 'INT16', 19, '%.1f °C', '-2732', '0.1', 'walk 35 1.5'),
    -- The raw calibration offset is read for service purposes only and never shown.
    ('000D', '0106', '', 4, 41021, 2, '0', '0', 5, 'INT32', 43, '%.0f', '', '', 'fixed'),
    ('000D', '', '', 5, 42004, 2, '0', '0', 1, 'UINT32', 12, '%.0f h', '', '', 'count 12000 0.1'),
    ('000D', '', '', 6, 43039, 12, '0', '0', 1, 'ASCII24', 11, '%g', '', '', 'fixed'),
    ('000D', '', '', 7, 42006, 1, '0', '0', 1, 'BINARY_UT_STATUS', 13, '%g', '', '',
     'above 2 41013;below 4 41011;above 8 41303 when 41301 65280;above 16 41313 when 41311 65280'),
    ('000D', '', '', 8, 42007, 1, '0', '0', 1, 'BINARY_DEVERROR', 36, '%g', '', '', 'fixed');
