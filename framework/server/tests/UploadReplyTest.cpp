// The callback line of an upload's reply and the callback names a request may give.
#include "UploadReply.h"

#include <ombrel/server/ScriptCallback.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(UploadReplyTest, LineCallsTheCallbackWithEscapedValues) {
    EXPECT_EQ(UploadCallbackLine("$gv_.done", "17", true, "Saved"),
              "window.top.window.$gv_.done(\"17\",true,\"Saved\");");
    EXPECT_EQ(UploadCallbackLine("$gv_.f", "", false, ""), "window.top.window.$gv_.f(\"\",false,\"\");");
    std::string Line = UploadCallbackLine("$gv_.f", "1\");alert(1);//", false, "</script><script>x\\\n");
    EXPECT_EQ(Line.find("</script>"), std::string::npos) << Line;
    EXPECT_EQ(Line.find('\n'), std::string::npos) << Line;
    EXPECT_NE(Line.find("\"1\\\");alert(1);//\""), std::string::npos) << Line;
}

TEST(UploadReplyTest, ARefusedCallbackNameGivesNoLine) {
    for (const char* Callback : {"alert(document.cookie);f", "eval", "up.done", ""})
        EXPECT_EQ(UploadCallbackLine(Callback, "1", true, ""), "") << Callback;
}

// Only a function of the client framework's own object may be called back: no global, no path
// into another object, nothing every object inherits.
TEST(ClientCallbackNames, OnlyFunctionsOfTheClientFramework) {
    for (const char* Good :
         {"$gv_.f", "$gv_._f", "$gv_._", "$gv_.onUploaded", "$gv_.A9b$", "$gv_.$x", "$gv_.constructorOf",
          "$gv_.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_TRUE(IsClientCallbackName(Good)) << Good;
    for (const char* Bad : {// globals and paths into them, as a page of another site would send them
                            "eval", "setTimeout", "setInterval", "Function", "location.assign", "location.replace",
                            "document.write", "window.eval", "top.eval", "parent.uploaded", "app.loaded",
                            // the framework's object itself, paths below it and inherited members
                            "$gv_", "$gv_.", "$gv_.a.b", "$gv_..a", "$gv_.constructor", "$gv_.__proto__",
                            "$gv_.__defineGetter__", "$gv_.toString", "$gv_.valueOf", "$gv_.hasOwnProperty",
                            // not identifiers
                            "", "$gv_.9a", "$gv_.f()", "$gv_.a b", "$gv_.a\nb", "$gv_.a-b", "$gv_.a[0]",
                            "$gv_[\"eval\"]", "$gv_.\xC3\xA9t\xC3\xA9", "$gv_.a;b", "$GV_.f", " $gv_.f", "$gv_.f ",
                            "$gv_.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(IsClientCallbackName(Bad)) << Bad;
    EXPECT_TRUE(IsAcceptedCallbackParameter(""));
    EXPECT_TRUE(IsAcceptedCallbackParameter("$gv_.f"));
    EXPECT_FALSE(IsAcceptedCallbackParameter("eval"));
}

} // namespace
} // namespace ombrel
