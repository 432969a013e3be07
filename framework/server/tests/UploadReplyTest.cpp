// The callback line of an upload's reply: accepted callback names and escaped values.
#include "UploadReply.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(UploadReplyTest, LineCallsTheCallbackWithEscapedValues) {
    EXPECT_EQ(UploadCallbackLine("up.done", "17", true, "Saved"), "window.top.window.up.done(\"17\",true,\"Saved\");");
    EXPECT_EQ(UploadCallbackLine("f", "", false, ""), "window.top.window.f(\"\",false,\"\");");
    std::string Line = UploadCallbackLine("f", "1\");alert(1);//", false, "</script><script>x\\\n");
    EXPECT_EQ(Line.find("</script>"), std::string::npos) << Line;
    EXPECT_EQ(Line.find('\n'), std::string::npos) << Line;
    EXPECT_NE(Line.find("\"1\\\");alert(1);//\""), std::string::npos) << Line;
}

TEST(UploadReplyTest, ARefusedCallbackNameGivesNoLine) {
    EXPECT_EQ(UploadCallbackLine("alert(document.cookie);f", "1", true, ""), "");
}

} // namespace
} // namespace ombrel
