#pragma once
// The Firebird template database the build makes: an empty dialect-3 database with default
// character set UTF8, written through the connector's create call. The catalogue's Firebird
// data source copies it to make its embedded database. Runs on one thread.

#include <string>

namespace ombrel {

// Writes the template to Output, creating its folder; an existing file is replaced only once
// the new one is complete. Raises with the client's text on failure.
void WriteFirebirdTemplate(const std::string& Output);

// The program: "ombrel-fbtemplate OUTPUT". 0 when written, 1 on failure (message on stderr),
// 2 for a wrong command line.
int FbTemplateMain(int Argc, const char* const* Argv);

} // namespace ombrel
