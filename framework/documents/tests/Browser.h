// Test support: Debian's chromium, headless, loading pages of an ombrel-host on loopback. Every
// chromium has a fresh profile below the build tree (removed afterwards), resolves only HostName (to
// 127.0.0.1) and reaches nothing beyond loopback, and runs in a process group of its own that is
// killed when the run passes 60 seconds, which fails the run. Script variables and element
// positions are read with playwright-core (node, installed by scripts/install-deps) attached to
// a chromium the object starts with its first page read and keeps until it ends, over its
// DevTools port on 127.0.0.1; each read has a fresh context in it. One browser object per test
// thread.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <canvas/Bitmap32.h>

namespace documents::testing {

// A cookie set before a page opens: sent to every request of Url's host.
class TDevToolsChromium;

struct TBrowserCookie {
    std::string Name;
    std::string Value;
    std::string Url;
};

class TBrowser {
public:
    TBrowser();
    ~TBrowser();

    static constexpr const char* HostName = "ombrel.test";

    // Why the browser cannot run here (no chromium, no node or no playwright-core); empty when it can.
    std::string Missing() const;

    // The DOM after the page has loaded, as chromium's --dump-dom writes it.
    ::testing::AssertionResult DumpDom(const std::string& Url, std::string& Dom) const;
    // The page drawn with scripts off in a viewport of Width x Height pixels.
    ::testing::AssertionResult Screenshot(const std::string& Url, int Width, int Height,
                                          canvas::TBitmap32& Pixels) const;
    // Opens Url (after setting Cookies) and evaluates each expression in the loaded page; Values
    // gets their results in order (JSON values: undefined comes back as null).
    ::testing::AssertionResult Evaluate(const std::string& Url, const std::vector<std::string>& Expressions,
                                        boost::json::array& Values,
                                        const std::vector<TBrowserCookie>& Cookies = {}) const;
    // As Evaluate, in the page that Url's page leads the browser to (its address holds LeadsTo)
    // once that has loaded: a form the page posts, a link it follows.
    ::testing::AssertionResult EvaluateWhereItLeads(const std::string& Url, const std::string& LeadsTo,
                                                    const std::vector<std::string>& Expressions,
                                                    boost::json::array& Values,
                                                    const std::vector<TBrowserCookie>& Cookies = {}) const;
    // As Evaluate, with the page's own scripts off (its noscript sections are read as markup);
    // the expressions still run.
    ::testing::AssertionResult EvaluateWithoutScripts(const std::string& Url,
                                                      const std::vector<std::string>& Expressions,
                                                      boost::json::array& Values) const;

    // Opens Url with its scripts on, as a user's browser does: Problems gets what went wrong while
    // it loaded (console errors, uncaught script errors, failed requests, replies with an error
    // status; empty when nothing did) and Text the page's visible text.
    ::testing::AssertionResult OpenAsAUser(const std::string& Url, std::vector<std::string>& Problems,
                                           std::string& Text) const;

    // The flags of every run, before those of the run's kind.
    static std::vector<std::string> CommonFlags(const std::filesystem::path& Profile);

private:
    // The chromium the page reader attaches to; none before the first read or after a failed one.
    mutable std::unique_ptr<TDevToolsChromium> FChromium;
};

} // namespace documents::testing
