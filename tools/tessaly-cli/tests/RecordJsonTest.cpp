/*
 * Checks the JSON text made from strings and supplier records, and the exit codes of the finished
 * program. The JSON tests call the functions directly and compare exact texts or fragments. The
 * program tests go through the shell, drop all output and tell apart 2 for refused arguments, 1
 * for a failed run and 0 for success.
 */
#include "RecordJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <ole/ole.h>

namespace tessaly_cli {
namespace {

TEST(RecordJsonTest, StringsAreEscapedAndUtf8) {
    EXPECT_EQ(JsonString(u"plain"), "\"plain\"");
    EXPECT_EQ(JsonString(u"a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
    // The length is passed because a constructor given only the pointer would stop at the zero
    // after "x".
    EXPECT_EQ(JsonString(std::u16string(u"x\0y", 3)), "\"x\\u0000y\"");
    // The expected literal is split because a hex escape takes in every hex digit that follows,
    // and "F" is one.
    EXPECT_EQ(JsonString(u"\u00B5F"), "\"\xC2\xB5"
                                      "F\"");
    EXPECT_EQ(JsonBstr(nullptr), "\"\"");
}

TEST(RecordJsonTest, RecordListsItsArraysByTheirCounts) {
    ole::Bstr name(u"StubA"), price(u"0.45"), pname(u"Package"), pvalue(u"8-DIP");
    // The record holds plain pointers to these locals, which must outlive the call that writes it.
    // Entry 0 of both arrays makes one price break.
    BSTR pricing[] = {price.Get()};
    int32_t breaks[] = {10};
    TItemParameter parameter{pname.Get(), pvalue.Get(), nullptr};
    TSupplierSourceRecord record{};
    record.SupplierName = name.Get();
    record.UnitPriceCount = 1;
    record.Pricing = pricing;
    record.BreakQuantity = breaks;
    record.ParametersCount = 1;
    record.Parameters = &parameter;
    record.AvailabilityCount = -2; // negative: no entries
    std::string json = SourceRecordJson("mpn", record);
    EXPECT_NE(json.find("\"search\":\"mpn\""), std::string::npos);
    EXPECT_NE(json.find("\"SupplierName\":\"StubA\""), std::string::npos);
    EXPECT_NE(json.find("\"Pricing\":[{\"price\":\"0.45\",\"quantity\":10}]"), std::string::npos);
    EXPECT_NE(json.find("\"Parameters\":[{\"name\":\"Package\",\"value\":\"8-DIP\",\"unit\":\"\"}]"),
              std::string::npos);
    EXPECT_NE(json.find("\"Availability\":[]"), std::string::npos);
}

int RunCli(const std::string& arguments) {
    // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 stands
    // for a run that did not exit normally.
    int status = std::system((std::string(TESSALY_CLI) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TessalyCliTest, BadArgumentsAreRefusedWithUsage) {
    for (const char* arguments : {"", "--folder", "--folder a --plugin b", "--folder a --count many",
                                  "--folder a --skip 256", "--folder a --options novalue", "--folder a --bogus 1"})
        EXPECT_EQ(RunCli(arguments), 2) << arguments;
}

TEST(TessalyCliTest, MissingOptionsFileOrSupplierFails) {
    // These arguments are well formed and fail only when used, hence 1 and not 2.
    EXPECT_EQ(RunCli(std::string("--folder ") + SUPPLIER_FOLDER + " --options StubA=/nonexistent/file"), 1);
    EXPECT_EQ(RunCli(std::string("--folder ") + SUPPLIER_FOLDER + " --options Nobody=" + SAMPLE_OPTIONS), 1);
    EXPECT_EQ(RunCli(std::string("--folder ") + SUPPLIER_FOLDER + " --options StubA=" + SAMPLE_OPTIONS +
                     " --list --mpn LM358"),
              0);
}

} // namespace
} // namespace tessaly_cli
