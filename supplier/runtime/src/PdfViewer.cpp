/*
 * Opens a PDF file in the desktop's default viewer, at a given page when the viewer is one whose
 * page option is known. OpenPDFAtPage finds the file, asks GetPDFOpenCommand for a command, puts
 * the file and page arguments in and runs the result. The command comes from asking xdg-mime for
 * the default viewer's desktop entry and splitting its Exec line; xdg-open is the fallback. Where
 * no page option is known, the file still opens and a warning is shown for pages other than the
 * first.
 */
#include "tessaly/PdfViewer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tessaly/Dialogs.h"
#include "tessaly/Preferences.h"
#include "tessaly/Process.h"
#include "tessaly/Registry.h"
#include "tessaly/RuntimeFolders.h"

// POSIX leaves this declaration to the program; posix_spawnp passes it on so the child inherits
// the environment.
extern char** environ;

namespace fs = std::filesystem;

namespace tessaly {

namespace {

// Command-line page options of the viewers that take one, from their manual pages.
struct TPageOption {
    const char* program;
    // The first "%d" in each argument is replaced by the page number.
    std::vector<std::string> arguments;
};
const TPageOption kPageOptions[] = {
    {"evince", {"--page-index=%d"}},
    {"okular", {"--page", "%d"}},
    {"zathura", {"--page=%d"}},
};

// The first line a program writes to standard output (at most 4 KB read); empty when it cannot
// be started or fails.
std::string FirstOutputLine(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Runs in the child, in this order: standard output is pointed at the pipe first, then both
    // original ends are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's own write end is closed by now. If it stayed open, read would never report the
    // end of the output and the loop below would hang.
    std::string output;
    if (rc == 0) {
        std::array<char, 512> buffer;
        ssize_t got = 0;
        while (output.size() < 4096 && (got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0)
            output.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    if (rc != 0)
        return {};
    // Waiting collects the child, so no zombie remains. The read end is closed before this, so a
    // child still writing gets a broken pipe instead of blocking forever on a full one.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    output = output.substr(0, output.find('\n'));
    while (!output.empty() && (output.back() == '\r' || output.back() == ' '))
        output.pop_back();
    return output;
}

// Lists the folders in search order: the user's own first, then the system ones. An unset or empty
// variable falls back to the default of the XDG base directory specification.
std::vector<fs::path> ApplicationFolders() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && *dataHome != '\0')
        folders.push_back(fs::path(dataHome) / "applications");
    else if (home != nullptr && *home != '\0')
        folders.push_back(fs::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty())
            folders.push_back(fs::path(dir) / "applications");
    return folders;
}

std::string Trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The Exec value of a desktop entry's [Desktop Entry] group; empty when there is none.
std::string DesktopEntryExec(const std::string& desktopId) {
    // The id is joined to each folder below, so one with a slash or ".." is refused; it could lead
    // outside them.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId.find("..") != std::string::npos)
        return {};
    for (const fs::path& folder : ApplicationFolders()) {
        std::ifstream entry(folder / desktopId);
        if (!entry)
            continue;
        std::string line;
        bool inMainGroup = false;
        while (std::getline(entry, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Other groups, such as those for extra actions, can have an Exec key of their own,
            // which must not be taken.
            if (!line.empty() && line.front() == '[')
                inMainGroup = line == "[Desktop Entry]";
            else if (size_t eq = line.find('=');
                     inMainGroup && eq != std::string::npos && Trimmed(line.substr(0, eq)) == "Exec")
                return Trimmed(line.substr(eq + 1));
        }
        // The first folder that has the entry decides, even without an Exec line, so a user's
        // entry hides the system's.
        return {};
    }
    return {};
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string Formatted(const std::string& format, int page) {
    std::string text = format;
    size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(page));
    return text;
}

// The page-selection warning, unless the user switched it off.
void ShowPageWarning() {
    // With no stored value the warning is shown; only an explicit false silences it.
    std::optional<bool> enabled =
        RegistryReadBool(TRegistryRoot::CurrentUser, GetFormsRegistryKey(), "EnableAcrobatVersionPopup");
    if (enabled.has_value() && !*enabled)
        return;
    // The host's product name comes from its client interface, which gives no texts here.
    const std::string productName;
    ShowDialogWithCaption("Warning",
                          "Some features of the " + productName +
                              " documentation system use functionality unavailable in your version of Acrobat "
                              "Reader. We recommend version 6.0 or higher.\r\n"
                              "Please get the latest version of your PDF viewer from its maker's web site.",
                          TMsgDlgType::mtWarning, false, {TMsgDlgBtn::mbOK});
}

} // namespace

// Splits an Exec line into arguments and records in FilePosition where the file belongs among
// them. "okular %U" gives the argument "okular", position 1 and the page arguments "--page" and
// "%d". Throws std::invalid_argument when a quote is left open.
TPdfViewerCommand ParseDesktopExec(const std::string& exec) {
    TPdfViewerCommand command;
    std::string argument;
    // inArgument is kept apart from the text so that a quoted empty argument, "", still counts as
    // one.
    bool inArgument = false, quoted = false, filePlaced = false;
    auto finish = [&] {
        if (inArgument)
            command.Arguments.push_back(argument);
        argument.clear();
        inArgument = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                // Inside quotes a backslash takes the next character literally, so \" does not end
                // the quote.
                argument += exec[++i];
            } else {
                argument += c;
            }
        } else if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                argument += '%';
                inArgument = true;
            } else if (std::string_view("fFuU").find(code) != std::string_view::npos && !filePlaced) {
                // Ends a pending argument first, so that it is counted in the position. Later file
                // codes are dropped, as the file is passed once.
                finish();
                command.FilePosition = command.Arguments.size();
                filePlaced = true;
            }
            // Other field codes (icon, name, entry file, deprecated ones) give no argument here.
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (quoted)
        throw std::invalid_argument("Unterminated quote in the viewer's command: " + exec);
    finish();
    // Without a file code the file goes last.
    if (!filePlaced)
        command.FilePosition = command.Arguments.size();
    if (!command.Arguments.empty()) {
        // Only the file name is compared, so "/usr/bin/evince" matches "evince".
        const std::string program = fs::path(command.Arguments.front()).filename().string();
        for (const auto& option : kPageOptions)
            if (program == option.program)
                command.PageArguments = option.arguments;
    }
    return command;
}

// An empty Arguments list in the result means that no way to open a PDF was found; callers must
// test for it.
TPdfViewerCommand GetPDFOpenCommand() {
    std::string exec = DesktopEntryExec(FirstOutputLine({"xdg-mime", "query", "default", "application/pdf"}));
    if (!exec.empty()) {
        try {
            TPdfViewerCommand command = ParseDesktopExec(exec);
            if (!command.Arguments.empty())
                return command;
        } catch (const std::invalid_argument&) {
            // A broken desktop entry: the desktop's opener decides instead.
        }
    }
    if (OnPath("xdg-open"))
        return ParseDesktopExec("xdg-open");
    return {};
}

// False means that the file was not found, no viewer is available or the start failed; only the
// missing viewer shows an error here. Pages below 1 are taken as 1.
bool OpenPDFAtPage(const std::string& fileName, int page) {
    if (fileName.empty())
        return false;
    std::error_code error;
    fs::path file = fileName;
    if (!fs::is_regular_file(file, error)) {
        // Falls back to the help folder using the bare file name: "docs/a.pdf" is looked for there
        // as "a.pdf".
        file = fs::path(GetExeHelpFolder()) / fs::path(fileName).filename();
        if (!fs::path(fileName).has_filename() || !fs::is_regular_file(file, error))
            return false;
    }
    // An absolute path also starts with a slash, so a file name beginning with a dash is not read
    // as an option.
    file = fs::absolute(file, error);
    if (error)
        return false;
    if (page < 1)
        page = 1;

    TPdfViewerCommand command = GetPDFOpenCommand();
    if (command.Arguments.empty()) {
        ShowErrorDialog("Acrobat Reader is not detected in the system.\r\nCannot open " + file.filename().string() +
                        " file.");
        return false;
    }
    std::vector<std::string> argv = command.Arguments;
    // The file goes in before the page arguments, because FilePosition was counted without them.
    // For page 5, "okular" first becomes "okular /d/a.pdf", then "okular --page 5 /d/a.pdf".
    argv.insert(argv.begin() + static_cast<std::ptrdiff_t>(command.FilePosition), file.string());
    if (!command.PageArguments.empty()) {
        std::vector<std::string> pageArguments;
        for (const auto& a : command.PageArguments)
            pageArguments.push_back(Formatted(a, page));
        argv.insert(argv.begin() + 1, pageArguments.begin(), pageArguments.end());
    } else if (page != 1) {
        ShowPageWarning();
    }
    // Results up to 31 count as failure, the convention of the Windows ShellExecute function.
    return RunProgram(argv) > 31;
}

} // namespace tessaly
