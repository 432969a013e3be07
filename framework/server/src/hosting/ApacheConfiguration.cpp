/*
 * Writes the files an Apache process for this application starts from: httpd.conf, the MIME types
 * and the certificate files. TXApp::GenerateApacheConfigurationFile runs the steps; BuildHttpdConf
 * combines the catalogue, the application and the ini file's Apache section, and asks the Apache
 * program which modules it has compiled in. The directives gather in a TApacheParamList, whose
 * Text() lays them out in columns. The configuration and the writers take file names from the same
 * getters, so both mean the same files. An httpd.conf in the root directory replaces the generated
 * one.
 */
#include "ApacheConfiguration.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/XApp.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace ombrel {

namespace {

// The modules the generated configuration uses: name, file, and the source name under which
// `apache2 -l` lists it when it is compiled in.
struct TApacheModule {
    const char* Name;
    const char* File;
    const char* Source;
};

// Loaded whether or not TLS is used. mod_access_compat supplies the Order, Allow and Deny
// directives written below, so it must stay while they are used.
constexpr TApacheModule cModules[] = {
    {"mpm_event_module", "mod_mpm_event.so", "event.c"},
    {"authz_core_module", "mod_authz_core.so", "mod_authz_core.c"},
    {"access_compat_module", "mod_access_compat.so", "mod_access_compat.c"},
    {"mime_module", "mod_mime.so", "mod_mime.c"},
    {"dir_module", "mod_dir.so", "mod_dir.c"},
    {"setenvif_module", "mod_setenvif.so", "mod_setenvif.c"},
    {"autoindex_module", "mod_autoindex.so", "mod_autoindex.c"},
    {"negotiation_module", "mod_negotiation.so", "mod_negotiation.c"},
};
// Kept apart because it is loaded only when there are certificates to serve.
constexpr TApacheModule cSslModule = {"ssl_module", "mod_ssl.so", "mod_ssl.c"};

// Escapes nothing: a path must have passed CheckApachePath before, or a quote in it would end the
// value early.
std::string Quoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

std::string ConfigFile(std::string_view Name) { return XApp().GetConfigDir() + PathDelim + std::string(Name); }
std::string LogFile(std::string_view Name) { return XApp().GetLogDir() + PathDelim + std::string(Name); }

// A configuration value that is a path: checked, in Apache form.
std::string ApachePath(std::string_view FileName) {
    std::string Path = FormatFileNameForApache(FileName);
    CheckApachePath(Path);
    return Path;
}

// Asks the loader which file holds this very function, which gives the library itself and not the
// program that loaded it. The name may be relative as it was loaded, so it is made absolute; empty
// when the loader does not know it.
std::string ThisLibrary() {
    Dl_info Info{};
    if (dladdr(reinterpret_cast<void*>(&ThisLibrary), &Info) && Info.dli_fname)
        return std::filesystem::absolute(Info.dli_fname).string();
    return {};
}

// mod_ombrel.so beside the library; where there is none (a library of the build's tests folder),
// the one in the lib folder beside the program's bin folder (build/bin/../lib).
std::string DefaultModule(const std::string& Library) {
    namespace fs = std::filesystem;
    const std::string Beside = ExtractFilePath(Library) + "mod_ombrel.so";
    // With an error code the file tests do not throw; a folder that cannot be read counts as
    // holding no module.
    std::error_code Error;
    if (fs::exists(Beside, Error))
        return Beside;
    const fs::path Program = fs::read_symlink("/proc/self/exe", Error);
    if (Error)
        return Beside;
    // Goes up from the program file to its folder and that folder's parent: /opt/app/bin/server
    // gives /opt/app/lib/mod_ombrel.so.
    const fs::path Built = (Program.parent_path().parent_path() / "lib" / "mod_ombrel.so").lexically_normal();
    // When neither file exists the path beside the library is returned all the same, so the result
    // is not proof of a file.
    return fs::exists(Built, Error) ? Built.string() : Beside;
}

// Without a listen address the port stands alone, as in "8080", and Apache listens on all
// interfaces. An address with a colon is taken as IPv6 and put in brackets, so that its own colons
// are not mixed up with the one before the port.
std::string ListenValue(const TApacheSettings& Settings, int32_t Port) {
    if (Settings.ListenAddress.empty())
        return IntToStr(Port);
    std::string Address = Settings.ListenAddress.find(':') != std::string::npos ? "[" + Settings.ListenAddress + "]"
                                                                                : Settings.ListenAddress;
    return Address + ":" + IntToStr(Port);
}

// The name Apache gives itself (its own guess warns when the host has no full domain name): the
// listen address, else the host's name when it is a plain host name, else localhost.
std::string ServerNameValue(const TApacheSettings& Settings) {
    if (!Settings.ListenAddress.empty())
        return Settings.ListenAddress.find(':') != std::string::npos ? "[" + Settings.ListenAddress + "]"
                                                                     : Settings.ListenAddress;
    char Host[256] = {};
    // The buffer starts zeroed and its last byte is withheld from gethostname, so even a name that
    // was cut short ends in a NUL.
    if (gethostname(Host, sizeof Host - 1) != 0 || Host[0] == '\0')
        return "localhost";
    const std::string Name = Host;
    // Any other character, an underscore for example, makes the whole name fall back to localhost.
    const bool Plain = std::all_of(Name.begin(), Name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    return Plain ? Name : "localhost";
}

// Overwrites the file in place and raises when it cannot be opened or written; a failed write can
// leave it shortened.
void WriteFile(const std::string& FileName, std::string_view Text, mode_t Mode = 0644) {
    int Fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
    if (Fd < 0)
        throw Exception("Cannot create file \"" + FileName + "\"");
    // An existing file keeps the mode it had; a key file is narrowed whatever it was.
    if (Mode != 0644)
        fchmod(Fd, Mode);
    // write may take fewer bytes than it was given, so the loop goes on from the first byte not
    // yet written.
    std::size_t Done = 0;
    while (Done < Text.size()) {
        ssize_t n = write(Fd, Text.data() + Done, Text.size() - Done);
        if (n < 0) {
            // Closed by hand before the throw, since no object owns the descriptor.
            close(Fd);
            throw Exception("Cannot write file \"" + FileName + "\"");
        }
        Done += static_cast<std::size_t>(n);
    }
    close(Fd);
}

// Lines 1 to 8 of the folder block of the application.
void AddPluginBlock(TApacheParamList& List) {
    std::string Root = ApachePath(Catalog().GetProperty_RootDirectory());
    // The opening tag is split into a name and a value like any directive, so that it lines up in
    // the same columns; Apache accepts the blanks between them.
    List.AddParam("<Directory", Quoted(Root) + ">");
    List.AddParam("    Options", "MultiViews");
    List.AddParam("    AllowOverride", "None");
    List.AddParam("    Order", "allow,deny");
    List.AddParam("    Allow", "from all");
    List.AddParam("    DirectoryIndex", Quoted(ReplaceString(TXApp::GetDirectoryIndex(), "\\", "/") + ".htm"));
    // Hands the requests that fall in this folder to the handler named ombrel instead of Apache's
    // own file serving.
    List.AddParam("    SetHandler", "ombrel");
    List.AddParam("</Directory>", "");
}

// TLS is on only when both files are named and both are found among the catalogue's resources.
// With less, the virtual host would name files that Generate_CertificateFiles does not write.
bool HasCertificates() {
    const TCatalog& Cat = Catalog();
    return !Cat.CertificateFile.empty() && !Cat.CertificateKeyFile.empty() &&
           Cat.GetProperty_ResourceData(Cat.CertificateFile) && Cat.GetProperty_ResourceData(Cat.CertificateKeyFile);
}

// Fills List with the whole configuration. Apache acts on LoadModule while reading from the top,
// so each module must stand above the directives it supplies.
void BuildHttpdConf(TApacheParamList& List) {
    TXApp& App = XApp();
    TCatalog& Cat = Catalog();
    TApacheSettings Settings = TApacheSettings::Load();
    bool Tls = HasCertificates();
    std::string Root = ApachePath(Cat.GetProperty_RootDirectory());
    std::string ConfigDir = ApachePath(App.GetConfigDir());
    std::string Library = ThisLibrary();
    std::string Module = Settings.Module.empty() ? DefaultModule(Library) : Settings.Module;
    // These values are written as they stand, so they are only checked; ApachePath would also put
    // the root directory before a relative one.
    CheckApachePath(Library);
    CheckApachePath(Module);
    CheckApachePath(Settings.ModulesFolder);
    CheckApachePath(Settings.ListenAddress);
    // The address goes unquoted into Listen and the VirtualHost tag, where a blank would start
    // another argument and an angle bracket would break the tag.
    if (Settings.ListenAddress.find_first_of(" \t<>") != std::string::npos)
        throw EApacheConfigurationPath("The listen address \"" + Settings.ListenAddress + "\" is not an address");

    List.AddParam("User", App.ApacheUser);
    List.AddParam("Group", App.ApacheGroup);
    // A module that is compiled in must not be loaded a second time. When the program cannot be
    // asked the set is empty, and a LoadModule line is written for each one.
    std::set<std::string> BuiltIn = ApacheBuiltInModules(Settings.Program);
    auto Load = [&](const TApacheModule& m, const std::string& File) {
        if (!BuiltIn.count(m.Source))
            List.AddColumnLine("LoadModule", std::string(m.Name) + " " + Quoted(File));
    };
    std::string Modules = IncludeTrailingPathDelimiter(Settings.ModulesFolder);
    for (const TApacheModule& m : cModules)
        Load(m, Modules + m.File);
    if (Tls)
        Load(cSslModule, Modules + cSslModule.File);
    List.AddColumnLine("LoadModule", "ombrel_module " + Quoted(Module));
    // Apache resolves relative runtime files against this folder, which puts the ScoreBoardFile
    // "apache_status" below into the configuration folder.
    List.AddColumnLine("DefaultRuntimeDir", Quoted(ConfigDir + "/"));

    List.AddParam("Listen", ListenValue(Settings, Cat.HttpPort));
    if (Tls)
        List.AddParam("Listen", ListenValue(Settings, Cat.HttpsPort));
    List.AddParam("ServerRoot", Quoted(Root + "/"));
    List.AddParam("DocumentRoot", Quoted(Root + "/"));
    List.AddParam("TypesConfig", Quoted(ApachePath(GetMimeTypesFileName())));
    List.AddParam("ErrorLog", Quoted(ApachePath(GetErrorLogFileName())));
    List.AddParam("PidFile", Quoted(ApachePath(GetHttpdPidFileName())));
    List.AddParam("Mutex", "file:" + ConfigDir + " default");
    List.AddParam("ScoreBoardFile", "apache_status");
    List.AddParam("CustomLog", Quoted(ApachePath(GetAccessLogfileName())) + " combined");
    List.AddParam("AccessFileName", ".htaccess");
    List.AddParam("<Files", ".htaccess>");
    List.AddParam("    Order", "allow,deny");
    List.AddParam("    Deny", "from all");
    List.AddParam("</Files>", "");
    AddPluginBlock(List);
    List.AddParam("Timeout", "300");
    List.AddParam("KeepAlive", "On");
    // No limit on the requests of a kept connection: with one, clients and a balancer in front
    // reconnect every so many requests.
    List.AddParam("MaxKeepAliveRequests", "0");
    List.AddParam("KeepAliveTimeout", "15");
    // Zero means the serving process is not replaced after some number of requests, which would
    // throw away what it keeps in memory.
    List.AddParam("MaxRequestsPerChild", "0");
    // One serving process: the application keeps its caches, locks and threads per process.
    std::string Threads = App.GetProperty_ServerMode() == TRunMode::rmDebug ? "20" : "500";
    List.AddColumnLine("StartServers", "1");
    List.AddColumnLine("ServerLimit", "1");
    // ThreadLimit caps ThreadsPerChild and its default of 64 would cut 500 down, so both get the
    // same number.
    List.AddColumnLine("ThreadLimit", Threads);
    List.AddParam("ThreadsPerChild", Threads);
    // Apache 2.4 raises a lower MaxClients to ThreadsPerChild with a warning, and ignores
    // DefaultType with one: the value it takes, and no DefaultType.
    List.AddParam("MaxClients", Threads);
    List.AddParam("UseCanonicalName", "On");
    List.AddParam("ServerName", ServerNameValue(Settings));
    List.AddParam("HostnameLookups", "Off");
    List.AddParam("LogLevel", "warn");
    for (const char* Format :
         {"\"%h %l %u %t \\\"%r\\\" %>s %b \\\"%{Referer}i\\\" \\\"%{User-Agent}i\\\"\" combined",
          "\"%h %l %u %t \\\"%r\\\" %>s %b\" common", "\"%{Referer}i -> %U\" referer", "\"%{User-agent}i\" agent"})
        List.AddParam("LogFormat", Format);
    List.AddParam("ServerSignature", "On");
    List.AddParam("IndexOptions", "FancyIndexing");
    List.AddParam("AddIconByEncoding", "(CMP,/icons/compressed.gif) x-compress x-gzip");
    List.AddParam("ReadmeName", "README");
    List.AddParam("HeaderName", "HEADER");
    List.AddParam("IndexIgnore", ".??* *~ *# HEADER* README* RCS CVS *,v *,t");
    List.AddParam("AddEncoding", "x-compress Z");
    List.AddParam("AddEncoding", "x-gzip gz tgz");
    for (const char* Language : {"da .dk", "nl .nl", "en .en", "et .ee", "fr .fr", "de .de", "el .el", "it .it",
                                 "pt .pt", "ltz .lu", "ca .ca", "es .es", "sv .se", "cz .cz"})
        List.AddParam("AddLanguage", Language);
    List.AddParam("LanguagePriority", "en da nl et fr de el it pt ltz ca es sv");
    for (const char* Match :
         {"\"Mozilla/2\" nokeepalive", "\"MSIE 4\\.0b2;\" nokeepalive downgrade-1.0 force-response-1.0",
          "\"RealPlayer 4\\.0\" force-response-1.0", "\"Java/1\\.0\" force-response-1.0",
          "\"JDK/1\\.0\" force-response-1.0"})
        List.AddParam("BrowserMatch", Match);
    List.AddColumnLine("OmbrelRoot", Quoted(Root));
    List.AddColumnLine("OmbrelLibrary", Quoted(Library));
    // Debug mode gives "Debug" and each other mode "Worker"; the same test chose 20 or 500 threads
    // above.
    List.AddColumnLine("OmbrelServerMode", App.GetProperty_ServerMode() == TRunMode::rmDebug ? "Debug" : "Worker");
    if (Tls) {
        // For an empty listen address ListenValue returns the bare port, which will not do as a
        // virtual host's address, so _default_ with the port takes its place.
        List.AddLine("<VirtualHost " +
                     (Settings.ListenAddress.empty() ? "_default_:" + IntToStr(Cat.HttpsPort)
                                                     : ListenValue(Settings, Cat.HttpsPort)) +
                     ">");
        List.AddColumnLine("    SSLEngine", "on");
        List.AddColumnLine("    SSLCertificateFile", Quoted(ApachePath(GetCertificateFileName())));
        List.AddColumnLine("    SSLCertificateKeyFile", Quoted(ApachePath(GetCertificateKeyFileName())));
        List.AddColumnLine("    CustomLog", Quoted(ApachePath(GetSSLReqLogFileName())) + " combined");
        List.AddLine("</VirtualHost>");
    }
}

// Copies the manual httpd.conf when there is one, else builds it. The empty Index.htm is written
// in either case.
void Generate_HttpdConf() {
    WriteFile(GetHttpdAutoFileName(), "");
    std::string Manual = GetManualHttpdConfFileName();
    if (FileExists(Manual)) {
        // Taken over byte for byte: none of the settings, path checks or TLS lines of
        // BuildHttpdConf apply to a manual file.
        std::ifstream In(Manual, std::ios::binary);
        WriteFile(GetHttpdConfFileName(),
                  std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()));
        return;
    }
    // The text is complete before the file is opened, so a path that is refused leaves the
    // previous httpd.conf as it was.
    TApacheParamList List;
    BuildHttpdConf(List);
    WriteFile(GetHttpdConfFileName(), List.Text());
}

void Generate_MimeTypes() {
    std::string Text;
    // One line per type, the MIME type and then its extension, for example "text/html htm"; this
    // is the form TypesConfig reads.
    for (const TMIMEType* Type : Catalog().MIMETypes)
        Text += Type->MimeType + " " + Type->Extension + "\n";
    WriteFile(GetMimeTypesFileName(), Text);
}

void Generate_CertificateFiles() {
    const TCatalog& Cat = Catalog();
    // Certificate and key are handled separately, each written only when it is named and found. A
    // file left from an earlier run is not removed when its name is gone from the catalogue.
    if (const TResourceData* Certificate =
            Cat.CertificateFile.empty() ? nullptr : Cat.GetProperty_ResourceData(Cat.CertificateFile))
        WriteFile(GetCertificateFileName(), Certificate->Bytes());
    // The private key is for this user alone.
    if (const TResourceData* Key =
            Cat.CertificateKeyFile.empty() ? nullptr : Cat.GetProperty_ResourceData(Cat.CertificateKeyFile))
        WriteFile(GetCertificateKeyFileName(), Key->Bytes(), 0600);
}

} // namespace

// Reads the Apache section of the ini file named after the application in the root directory;
// without that file the defaults of TApacheSettings stand.
TApacheSettings TApacheSettings::Load() {
    TApacheSettings Settings;
    std::string FileName =
        Catalog().GetProperty_RootDirectory() + PathDelim + TXApp::GetProperty_ApplicationName() + ".ini";
    if (!FileExists(FileName))
        return Settings;
    TIniText Ini = TIniText::Load(FileName);
    // The present value is passed as the default, so a missing key changes nothing.
    Settings.Program = Ini.ReadString("Apache", "Program", Settings.Program);
    Settings.ModulesFolder = Ini.ReadString("Apache", "ModulesFolder", Settings.ModulesFolder);
    Settings.Module = Ini.ReadString("Apache", "Module", Settings.Module);
    Settings.ListenAddress = Ini.ReadString("Apache", "ListenAddress", Settings.ListenAddress);
    return Settings;
}

// Only names added here count for the column width; AddColumnLine takes part in the columns
// without widening them.
void TApacheParamList::AddParam(std::string_view Name, std::string_view Value) {
    FLongestName = std::max(FLongestName, static_cast<int>(Name.size()));
    FLines.push_back(std::string(Name) + std::string(cApacheParamSeparator) + std::string(Value));
}

void TApacheParamList::AddColumnLine(std::string_view Name, std::string_view Value) {
    // Taken before the line is appended, so the size is the index the new line will have.
    FColumnLines.insert(FLines.size());
    FLines.push_back(std::string(Name) + std::string(cApacheParamSeparator) + std::string(Value));
}

void TApacheParamList::AddLine(std::string_view Line) { FLines.emplace_back(Line); }

// Values start six places after the longest AddParam name. In the full configuration that is
// MaxKeepAliveRequests with 20 characters, so names are padded to 26.
std::string TApacheParamList::Text() const {
    std::size_t Width = static_cast<std::size_t>(FLongestName + 6);
    std::string Text;
    for (const std::string& Line : FLines) {
        auto Separator = Line.find(cApacheParamSeparator);
        // Lines from AddLine hold no separator and are written unchanged.
        if (Separator == std::string::npos) {
            Text += Line + "\n";
            continue;
        }
        std::string Name = Line.substr(0, Separator);
        // The separator itself is dropped, so this padding is all that parts name and value. Names
        // given to AddColumnLine must therefore stay shorter than Width: the indented
        // SSLCertificateKeyFile has 25 characters and gets a single blank.
        if (Name.size() < Width)
            Name.resize(Width, ' ');
        Text += Name + Line.substr(Separator + cApacheParamSeparator.size()) + "\n";
    }
    return Text;
}

std::string GetHttpdConfFileName() { return ConfigFile("httpd.conf"); }
std::string GetManualHttpdConfFileName() { return Catalog().GetProperty_RootDirectory() + PathDelim + "httpd.conf"; }
std::string GetHttpdAutoFileName() { return ConfigFile("Index.htm"); }
std::string GetMimeTypesFileName() { return ConfigFile("mime.types"); }
std::string GetSSLReqLogFileName() { return ConfigFile("ssl_request.log"); }
// An empty catalogue name would yield the configuration folder itself, so callers make sure first
// that a certificate is named; the key file below follows the same rule.
std::string GetCertificateFileName() { return ConfigFile(Catalog().CertificateFile); }
std::string GetCertificateKeyFileName() { return ConfigFile(Catalog().CertificateKeyFile); }
std::string GetErrorLogFileName() { return LogFile("error.log"); }
std::string GetHttpdPidFileName() { return ConfigFile("httpd.pid"); }
std::string GetAccessLogfileName() { return LogFile("access.log"); }

// A relative name is completed with the root directory: with the root /srv/app, img\a.css becomes
// /srv/app/img/a.css. An empty name stays empty and does not turn into the root.
std::string FormatFileNameForApache(std::string_view FileName) {
    std::string Name(FileName);
    if (!Name.empty() && Name[0] != PathDelim)
        Name = IncludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory()) + Name;
    return ReplaceString(Name, "\\", "/");
}

void CheckApachePath(std::string_view Path) {
    // A quote would end the quoted value and a line break would start a directive of its own.
    // Bytes from 0x80 up pass, so UTF-8 names are allowed, and so does an empty path.
    for (unsigned char c : Path)
        if (c == '"' || c < 0x20 || c == 0x7F)
            throw EApacheConfigurationPath("The path \"" + std::string(Path) +
                                           "\" holds a quote or a control character and cannot go into the Apache "
                                           "configuration");
}

// Runs the program with -l and collects the source names it prints. A program that is missing, not
// executable or cannot be started gives an empty set, not an exception.
std::set<std::string> ApacheBuiltInModules(const std::string& Program) {
    std::set<std::string> Modules;
    int Pipe[2];
    // The pipe is made last, so the earlier tests can return without anything to close. Both ends
    // are close-on-exec; the copy made as the child's standard output is not, and survives.
    if (Program.empty() || access(Program.c_str(), X_OK) != 0 || pipe2(Pipe, O_CLOEXEC) != 0)
        return Modules;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn wants writable argument strings, hence the local copies.
    std::string Exe = Program, Switch = "-l";
    char* Argv[] = {Exe.data(), Switch.data(), nullptr};
    pid_t Child = 0;
    bool Started = posix_spawn(&Child, Exe.c_str(), &Actions, nullptr, Argv, environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    // The parent must give up its writing end, or the read below would never see the end of the
    // output.
    close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    ssize_t n;
    // Reads until the child closes its output, and only then waits for it; a child blocked on a
    // full pipe would otherwise never exit. A read broken by a signal is repeated.
    while (Started && (n = read(Pipe[0], Buffer, sizeof Buffer)) != 0) {
        if (n > 0)
            Output.append(Buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(Pipe[0]);
    if (!Started)
        return Modules;
    int Status = 0;
    // Collects the child so that no zombie remains; its exit status is not looked at.
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    std::size_t Start = 0;
    while (Start < Output.size()) {
        std::size_t End = Output.find('\n', Start);
        // The last line may lack its newline.
        if (End == std::string::npos)
            End = Output.size();
        std::string Name = Trim(std::string_view(Output).substr(Start, End - Start));
        // Keeps indented entries such as "  core.c", stored as "core.c", and drops the heading,
        // which does not end in ".c".
        if (Name.size() > 2 && Name.compare(Name.size() - 2, 2, ".c") == 0)
            Modules.insert(Name);
        Start = End + 1;
    }
    return Modules;
}

// The configuration comes first, so when it raises, the MIME types and certificates are not
// written either.
void TXApp::GenerateApacheConfigurationFile() {
    Generate_HttpdConf();
    Generate_MimeTypes();
    Generate_CertificateFiles();
}

// Returns the same folder block as the generated file holds, but joined from the raw lines with
// CRLF, without the column padding of Text().
std::string TXApp::GetHttpConfPluginBlock() {
    TApacheParamList List;
    AddPluginBlock(List);
    std::string Text;
    for (const std::string& Line : List.Lines())
        Text += Line + "\r\n";
    return Text;
}

} // namespace ombrel
