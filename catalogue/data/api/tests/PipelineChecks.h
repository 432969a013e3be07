#pragma once
// Checks the request pipeline's tests share: the retry lines a write logged, and paging through
// a table of 1,234 test parts in pages of 500.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/api/_jrv_CRUDImplementations.h>

#include "LogCapture.h"
#include "TestEntities.h"

namespace ombrel::test {

// The "Failed to <verb> (<n>)" lines logged, without their thread prefix.
inline std::vector<std::string> RetryLines(const TLogCapture& Log) {
    std::vector<std::string> Lines;
    for (const std::string& M : Log.Messages())
        if (M.find("] Failed to ") != std::string::npos)
            Lines.push_back(M.substr(M.find("] ") + 2));
    return Lines;
}

// Pages through 1,234 stored parts with the filter: 500, 500 and 234 entities, the cursors
// "500", "1000" and "", each part once. The GUIDs seen, in order of their pages.
inline std::set<std::string> ExpectPagesOf500(TActionRequest& Request, std::string_view Filter) {
    std::set<std::string> Seen;
    std::string Cursor;
    const struct {
        int Count;
        bool More;
        const char* Next;
    } Pages[] = {{500, true, "500"}, {500, true, "1000"}, {234, false, ""}};
    for (const auto& Expected : Pages) {
        _TTestPartList Page(TTestPart::StaticClass());
        JRV_GetResult Result;
        GetImplementation(TTestPart::StaticClass(), Request, Cursor, Result, Page, Filter);
        EXPECT_TRUE(Result.Success) << Result.Message;
        EXPECT_EQ(Page.Count(), Expected.Count);
        EXPECT_EQ(bool(Result.MoreDataAvailable), Expected.More);
        EXPECT_EQ(Result.OutputCursor, Expected.Next);
        for (int i = 0; i < Page.Count(); ++i)
            EXPECT_TRUE(Seen.insert(Page.GetItems(i)->GUID).second) << Page.GetItems(i)->GUID;
        Cursor = Result.OutputCursor;
    }
    EXPECT_EQ(Seen.size(), 1234u);
    return Seen;
}

} // namespace ombrel::test
