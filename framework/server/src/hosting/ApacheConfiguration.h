// The Apache 2 configuration of a stand-alone application: the file names in its configuration
// folder (the cache folder), the [Apache] settings of the application's INI file, and the
// parameter list "httpd.conf" is written from. The generation itself is the application
// object's (GenerateApacheConfigurationFile, GetHttpConfPluginBlock). Used on the thread that
// runs the application's start-up.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The name-value separator of a parameter line.
inline constexpr std::string_view cApacheParamSeparator = "!@~#$";

// A path that cannot go into the configuration (a double quote or a control character would
// end its value and add directives).
class EApacheConfigurationPath : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EApacheConfigurationPath"; }
};

// [Apache] of the application's INI file in the root directory.
struct TApacheSettings {
    std::string Program = "/usr/sbin/apache2";
    std::string ModulesFolder = "/usr/lib/apache2/modules";
    std::string Module;        // empty: mod_ombrel.so beside the library
    std::string ListenAddress; // empty: every address
    static TApacheSettings Load();
};

// Ordered configuration lines. A parameter is a name and a value joined by the separator; at
// writing its name is padded with blanks to the longest parameter name plus six. A column
// line is padded the same way but does not count towards the longest name; any other line is
// written unchanged.
class TApacheParamList {
public:
    void AddParam(std::string_view Name, std::string_view Value);
    void AddColumnLine(std::string_view Name, std::string_view Value);
    void AddLine(std::string_view Line);
    // The lines as stored (parameters with the separator).
    const std::vector<std::string>& Lines() const { return FLines; }
    // The file text: each line followed by a line feed.
    std::string Text() const;

private:
    std::vector<std::string> FLines;
    std::set<std::size_t> FColumnLines;
    int FLongestName = -1;
};

// The configuration files.
std::string GetHttpdConfFileName();
std::string GetManualHttpdConfFileName();
std::string GetHttpdAutoFileName();
std::string GetMimeTypesFileName();
std::string GetSSLReqLogFileName();
std::string GetCertificateFileName();
std::string GetCertificateKeyFileName();
std::string GetErrorLogFileName();
std::string GetHttpdPidFileName();
std::string GetAccessLogfileName();

// A relative name made absolute against the server root, with "/" for every "\".
std::string FormatFileNameForApache(std::string_view FileName);
// Raises EApacheConfigurationPath when Path holds a double quote or a control character.
void CheckApachePath(std::string_view Path);
// The module source names `Program -l` lists as compiled in ("mod_so.c", "event.c", ...); none
// when it cannot be run.
std::set<std::string> ApacheBuiltInModules(const std::string& Program);

} // namespace ombrel
