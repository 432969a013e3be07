#pragma once
// The checks of the database supplier's options text before the catalogue stores it, and of a
// connection string a client asks about: the connection opens (through unixODBC, only with a
// registered driver or a defined data source and none of the keys that make a driver load code or
// read the server's files), an enabled table is mapped, and each enabled table maps the fields the
// supplier searches need. Every check answers true or false with a message and raises nothing.
//
// Shared state: the allowed folders of database files, set at start-up. Any thread may call any
// of the checks at any time. No message holds a password.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/ini/IniText.h>
#include <odbcsupplier/OdbcQuery.h>

namespace ombrel {

class TActionRequest;

// The search parameters every enabled table must map, in the order they are checked.
inline constexpr std::array<std::string_view, 2> cSystemParametes = {"Supplier Part Num", "Manufacturer Part Num"};

// The time-outs of a connection opened only to see whether it opens.
inline constexpr quillon::OdbcTimeouts cValidationTimeouts{.loginSeconds = 10, .querySeconds = 10};

// The options text: not empty, its connection opens (ValidateODBCConnection), its quote texts
// are a pair the ODBC supplier accepts (quillon::CheckQuoteTexts), its tables are mapped
// (ValidateTableMapping). The request is not used.
bool ValidateDBLink(TActionRequest* Request, std::string_view Options, std::string& Message);

// Opens the connection string (ADO or ODBC form) and closes it again; false with the refusal of
// CheckODBCConnectionKeys or the driver's error text. A SQLite driver's "Database" must name an
// existing file inside one of the folders SetODBCFileFolders gave; a missing file is never made.
bool ValidateODBCConnection(std::string_view ConnectionString, std::string& Message,
                            quillon::OdbcTimeouts Timeouts = cValidationTimeouts);

// Which connection strings the server hands to unixODBC, decided from the text alone (it opens
// nothing): a "DRIVER" that names a registered driver or a "DSN" that names a defined data
// source, and none of "FILEDSN", "SAVEFILE" or the drivers' keys that load code or read the
// server's own files. False with a message naming the refused key or value.
bool CheckODBCConnectionKeys(std::string_view ConnectionString, std::string& Message);

// The folders a SQLite database file opened by ValidateODBCConnection, and the key and
// certificate files and folders a connection string names, may lie in (links resolved); none by
// default. Set by the catalogue's start-up before requests run, read-only
// afterwards.
void SetODBCFileFolders(std::vector<std::string> Folders);

// Whether an options text may reach the database supplier: true when it holds no
// "ConnectionString" in "DatabaseLinks" (or an empty one), or one that passes
// CheckODBCConnectionKeys. Opens nothing.
bool CheckSupplierOptionsConnection(std::string_view Options, std::string& Message);

// The check an options text meets whenever it is stored, with or without a file name: its
// connection string passes CheckSupplierOptionsConnection, the files it names pass the folder
// and existence checks of ValidateODBCConnection, and its quote texts are a pair the ODBC
// supplier accepts. Opens no connection. False with the first refusal.
bool CheckSupplierOptions(std::string_view Options, std::string& Message);

// Whether two options texts open the same connection, their passwords aside: the "ConnectionString"
// of "DatabaseLinks", in ODBC form and read both ways CheckODBCConnectionKeys reads it, has the same
// keys (letter case aside) with the same values in the same order once "PWD" and "Password" are
// left out. So driver, server, port, database, user, data source and key files are all the same.
bool SameConnectionButPasswords(std::string_view Options, std::string_view OtherOptions);

// At least one section "TABLE..." with "Enabled" true and a "TableName", each of them passing
// ValidateFieldMapping, checked in text order; the first failure is the answer.
bool ValidateTableMapping(const TIniText& Ini, std::string& Message);

// The "FIELDMAP..." sections of TableName map every one of cSystemParametes.
bool ValidateFieldMapping(const TIniText& Ini, std::string_view TableName, std::string& Message);

} // namespace ombrel
