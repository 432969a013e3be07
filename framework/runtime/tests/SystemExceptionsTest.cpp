// Coded exceptions, raising, wrapping of foreign exceptions and the context stack.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace ombrel {
namespace {

// Every test starts with instrumentation on and the thread's stack empty.
class ContextStackTest : public ::testing::Test {
protected:
    // Runs before each test body, since a ContextScope adds its line only while instrumentation is
    // on; ScopePopsOnEveryExitAndOnlyWhenEnabled shows the other state.
    void SetUp() override { InitializeContextStack(); }
    void TearDown() override {
        // Initialize calls nest, so one Finalize may leave the stack alive. Many tests here leave
        // their Initialize open and count on this loop to close it, whatever the depth; otherwise
        // their title and lines would reach the next test on the same thread.
        while (ContextStack().IsInitialized())
            ContextStack().Finalize();
        FinalizeContextStack();
    }
};

// Runs Body and hands back the exception it raised, so that a test can check several of its
// properties after the handler has ended. E is named by the caller and must be copyable; an
// exception of an unrelated class is not caught here and escapes to the test.
template <class E, class F>
E Caught(F&& Body) {
    try {
        Body();
    } catch (const E& Ex) {
        // Returns a copy of type E: if Body raised a class derived from E, the parts that class
        // adds are cut off.
        return Ex;
    }
    // Reached when Body returns normally. The failure is recorded first; the throw then leaves the
    // function, which has no E to return.
    ADD_FAILURE() << "nothing of the expected class was raised";
    throw std::logic_error("unreachable");
}

TEST_F(ContextStackTest, UninitialisedThreadGivesJustALineEnd) {
    EXPECT_FALSE(ContextStack().IsInitialized());
    // Without a preceding Initialize these three calls must have no effect: the pushed text does
    // not show up below, and neither does the extra text given to AsString.
    ContextStack().Push("ignored");
    ContextStack().Pop();
    ContextStack().Finalize();
    EXPECT_EQ(ContextStack().AsString(), "\r\n");
    EXPECT_EQ(ContextStack().AsString("extra"), "\r\n");
}

// The title stands bare on the first line, and a line at depth n gets 4*n blanks before its mark:
// 4 for "A", 8 for "B=2". Extra text takes the indent of the deepest line and, unlike pushed
// lines, ends without a line break.
TEST_F(ContextStackTest, LinesAreIndentedByDepth) {
    ContextStack().Initialize("D");
    ContextStack().Push("A");
    ContextStack().Push("B=%d", {2});
    EXPECT_EQ(ContextStack().AsString(), "D\r\n    |____A\r\n        |____B=2\r\n");
    EXPECT_EQ(ContextStack().AsString("x"), "D\r\n    |____A\r\n        |____B=2\r\n        |____x");
}

TEST_F(ContextStackTest, ExtraTextOnAStackWithoutLinesHasTheIndentOfZero) {
    ContextStack().Initialize("D");
    // With a title but no pushed lines, the extra text gets eight blanks and no "|____" mark,
    // unlike the "x" in LinesAreIndentedByDepth.
    EXPECT_EQ(ContextStack().AsString("x"), "D\r\n        x");
}

TEST_F(ContextStackTest, UnbalancedPopIsHarmless) {
    ContextStack().Initialize("D");
    // The depth must stop at zero. If this Pop took it to -1, the following Push would only bring
    // it back to 0 and the later pops would go further below.
    ContextStack().Pop();
    ContextStack().Push("A");
    ContextStack().Pop();
    ContextStack().Pop();
    EXPECT_EQ(ContextStack().AsString(), "D\r\n");
}

// Lines popped, and the lines of a thread's earlier request (more than it keeps), leave nothing
// behind in the lines pushed after them.
TEST_F(ContextStackTest, LinesPushedAfterOthersShowOnlyTheirOwnText) {
    // Longer than the text a std::string usually holds within itself, so reuse of a line's
    // allocated room is covered too.
    const std::string Long = "a line longer than a short string, number ";
    // The second pass runs on the same thread's stack after the first has finalised it, so
    // anything the first left behind would show in its expected texts.
    for (const char* Request : {"first", "second"}) {
        ContextStack().Initialize(Request);
        for (int i = 0; i < 40; ++i)
            ContextStack().Push(Long + std::to_string(i));
        // 40 pushes less 39 pops leave the line with number 0 at depth 1. "B" then takes depth 2,
        // where the long line with number 1 stood before.
        for (int i = 0; i < 39; ++i)
            ContextStack().Pop();
        ContextStack().Push("B");
        EXPECT_EQ(ContextStack().AsString(), std::string(Request) + "\r\n    |____" + Long + "0\r\n        |____B\r\n");
        ContextStack().Finalize();
        ContextStack().Initialize(Request);
        ContextStack().Push("C=%d", {3});
        EXPECT_EQ(ContextStack().AsString(), std::string(Request) + "\r\n    |____C=3\r\n");
        // A formatted scope line in the room of a longer one popped before, and one whose format
        // raises: the first shows whole, nothing of the second.
        ContextStack().Push(Long);
        ContextStack().Pop();
        {
            ContextScope Scope("D=%s", {"d"});
            // "%d" with a text argument raises inside the constructor, so no scope object exists
            // and no destructor will pop for it. The constructor itself must therefore leave the
            // depth unchanged, which the next check shows: "D=d" is still the last line.
            EXPECT_THROW(ContextScope("left %d", {"not a number"}), EConvertError);
            EXPECT_EQ(ContextStack().AsString(), std::string(Request) + "\r\n    |____C=3\r\n        |____D=d\r\n");
        }
        ContextStack().Finalize();
    }
}

TEST_F(ContextStackTest, NestedInitialiseKeepsLinesUntilTheLastFinalise) {
    ContextStack().Initialize("outer");
    ContextStack().Push("A");
    // A nested Initialize replaces the title but keeps the line "A". The first Finalize only
    // undoes one level and does not bring the title "outer" back; the second one ends the stack.
    ContextStack().Initialize("inner");
    EXPECT_EQ(ContextStack().AsString(), "inner\r\n    |____A\r\n");
    ContextStack().Finalize();
    EXPECT_TRUE(ContextStack().IsInitialized());
    EXPECT_EQ(ContextStack().AsString(), "inner\r\n    |____A\r\n");
    ContextStack().Finalize();
    EXPECT_FALSE(ContextStack().IsInitialized());
    EXPECT_EQ(ContextStack().AsString(), "\r\n");
    // A surplus Finalize must not make the next Initialize count for nothing.
    ContextStack().Finalize();
    ContextStack().Initialize("again");
    EXPECT_TRUE(ContextStack().IsInitialized());
}

TEST_F(ContextStackTest, EachThreadHasItsOwnStack) {
    ContextStack().Initialize("main");
    ContextStack().Push("A");
    std::string Other;
    // The new thread starts uninitialised although the main one has a title, hence the bare line
    // end at the front of Other. Joining at once makes it correct to read Other afterwards without
    // a lock.
    std::thread([&] {
        Other = ContextStack().AsString();
        ContextStack().Initialize("worker");
        ContextStack().Push("W");
        Other += ContextStack().AsString();
        ContextStack().Finalize();
    }).join();
    EXPECT_EQ(Other, "\r\nworker\r\n    |____W\r\n");
    EXPECT_EQ(ContextStack().AsString(), "main\r\n    |____A\r\n");
}

TEST_F(ContextStackTest, ScopePopsOnEveryExitAndOnlyWhenEnabled) {
    ContextStack().Initialize("D");
    {
        ContextScope Scope("Unit.Class.Method(Name=%s)", {"n"});
        EXPECT_EQ(ContextStack().AsString(), "D\r\n    |____Unit.Class.Method(Name=n)\r\n");
    }
    // The line "Op" has to be popped while the exception leaves InContext, so the stack is back to
    // its title in the next check. The runtime_error arrives as EYRQException because InContext
    // wraps it.
    EXPECT_THROW(InContext("Op", [] { throw std::runtime_error("x"); }), EYRQException);
    EXPECT_EQ(ContextStack().AsString(), "D\r\n");
    // Switching off half-way leaves the thread's title and lines in place; only scopes stop adding
    // to them. TearDown makes this call a second time, so it must bear repetition.
    FinalizeContextStack();
    {
        ContextScope Scope("Off");
        EXPECT_EQ(ContextStack().AsString(), "D\r\n");
    }
    // A direct Push still works while scopes are off. The scope that follows pushed nothing, so it
    // must pop nothing either, or "Kept" would be lost.
    ContextStack().Push("Kept");
    { ContextScope Scope("Off"); }
    EXPECT_EQ(ContextStack().AsString(), "D\r\n    |____Kept\r\n");
}

TEST_F(ContextStackTest, ContextArgKeepsTheFirst256Characters) {
    EXPECT_EQ(ContextArg("short"), "short");
    EXPECT_EQ(ContextArg(std::string(300, 'a')), std::string(256, 'a'));
    // The limit counts characters, not bytes: 300 characters of two bytes each make 600 bytes, and
    // the 256 that are kept make 512.
    std::string Wide;
    for (int I = 0; I < 300; ++I)
        Wide += "\xC3\xA9";
    EXPECT_EQ(ContextArg(Wide).size(), 512u);
}

// Covers the form with format arguments on a thread without a title: the body still runs and its
// value comes through.
TEST_F(ContextStackTest, InContextReturnsTheBodysValue) {
    EXPECT_EQ(InContext("Op(%d)", {1}, [] { return 42; }), 42);
}

TEST_F(ContextStackTest, EscapingForeignExceptionIsWrappedWithTheContextOfItsOrigin) {
    ContextStack().Initialize("Request");
    // The exception passes through both operations. The inner one turns it into an EYRQException
    // while both lines are still on the stack, which is why the context lists them both.
    auto E = Caught<EYRQException>([] {
        InContext("Outer.Op", [] { InContext("Inner.Op(Name=%s)", {"x"}, [] { throw EConvertError("bad number"); }); });
    });
    // A wrapped message is the class name, " - " and the original text; code 0 and llError are
    // what a foreign exception gets, as it carries neither.
    EXPECT_EQ(E.Message(), "EConvertError - bad number");
    EXPECT_EQ(E.ErrorCode(), 0);
    EXPECT_EQ(E.LogLevel(), llError);
    // The innermost wrap decides the context; the outer operation passes it through.
    EXPECT_EQ(E.Context(), "Request\r\n    |____Outer.Op\r\n        |____Inner.Op(Name=x)\r\n");
    // The exception keeps its own text of the context, so popping both lines on the way out does
    // not change what E.Context() gave above.
    EXPECT_EQ(ContextStack().AsString(), "Request\r\n");
}

// Both kinds keep their message, code and level. A wrap would show as a class name before the
// message, as in "EConvertError - bad number", and the client exception would no longer be caught
// by its own class.
TEST_F(ContextStackTest, HandleContextExceptionPassesOwnExceptionsThroughUnchanged) {
    auto Client =
        Caught<EYRQClientException>([] { InContext("Op", [] { RaiseClientError("Session refused", -1, llDebug); }); });
    EXPECT_EQ(Client.Message(), "Session refused");
    EXPECT_EQ(Client.ErrorCode(), -1);
    EXPECT_EQ(Client.LogLevel(), llDebug);

    auto Server = Caught<EYRQException>([] { InContext("Op", [] { RaiseError("user", "inner", 7, llWarn); }); });
    EXPECT_EQ(Server.Message(), "inner");
    EXPECT_EQ(Server.ErrorCode(), 7);
    EXPECT_EQ(Server.LogLevel(), llWarn);
}

TEST_F(ContextStackTest, HandleContextExceptionWrapsAnExceptionObjectPassedIn) {
    // The exception is held in a pointer and not being handled at this point, so
    // HandleContextException must work from its argument rather than from a surrounding catch
    // block.
    auto Pending = std::make_exception_ptr(std::out_of_range("index 3"));
    auto E = Caught<EYRQException>([&] { HandleContextException(Pending); });
    EXPECT_EQ(E.Message(), "std::out_of_range - index 3");
}

TEST_F(ContextStackTest, NonStandardExceptionIsNamedByItsType) {
    // An int has no message text, so the part after the separator stays empty while the separator
    // itself is kept.
    auto E = Caught<EYRQException>([] { InContext("Op", [] { throw 5; }); });
    EXPECT_EQ(E.Message(), "int - ");
}

TEST(SystemExceptions, ConstructionTakesUserMessageWhenMessageIsEmpty) {
    EYRQException E("", "for the user", 3, llInfo);
    EXPECT_EQ(E.Message(), "for the user");
    EXPECT_EQ(E.UserMessage(), "for the user");
    EXPECT_EQ(E.ErrorCode(), 3);
    EXPECT_EQ(E.LogLevel(), llInfo);
    // This test has no fixture, so the thread's stack is uninitialised and the context is just a
    // line end.
    EXPECT_EQ(E.Context(), "\r\n");
    EXPECT_STREQ(E.ClassName(), "EYRQException");
    EXPECT_STREQ(E.what(), "for the user");
}

TEST(SystemExceptions, RaiseErrorFormsTable) {
    // Each row wraps one overload call in a function, so that calls with different argument lists
    // share one loop. Rows that pass no code or level expect 0 and llError.
    struct Case {
        const char* Name;
        std::function<void()> Raise;
        std::string Message;
        std::string UserMessage;
        std::int32_t Code;
        TLogLevel Level;
    };
    const Case Cases[] = {
        {"plain", [] { RaiseError("m"); }, "m", "", 0, llError},
        {"plain coded", [] { RaiseError("m", 4, llFatal); }, "m", "", 4, llFatal},
        {"formatted",
         [] {
             // A brace list right after the first text makes that text the format of the message,
             // so the user message stays empty. In the next row the list follows the second text,
             // and the first one becomes the user message.
             RaiseError("n=%d %s", {5, "x"}, 1, llWarn);
         },
         "n=5 x", "", 1, llWarn},
        {"user formatted", [] { RaiseError("u", "n=%d", {6}); }, "n=6", "u", 0, llError},
        {"user", [] { RaiseError("u", "m", 2, llTrace); }, "m", "u", 2, llTrace},
        {"user only", [] { RaiseError("u", ""); }, "u", "u", 0, llError},
    };
    for (const Case& C : Cases) {
        // Adds the row's name to any failure below, since the checks look alike for all rows.
        SCOPED_TRACE(C.Name);
        auto E = Caught<EYRQException>(C.Raise);
        EXPECT_EQ(E.Message(), C.Message);
        EXPECT_EQ(E.UserMessage(), C.UserMessage);
        EXPECT_EQ(E.ErrorCode(), C.Code);
        EXPECT_EQ(E.LogLevel(), C.Level);
    }
}

TEST(SystemExceptions, WrappingAServerExceptionJoinsUserMessagesAndTakesNewCodes) {
    EYRQException Inner("inner text", "B", 9, llFatal);
    // The new user text goes before the old: "A" and "B" give "AB". Code and level come from this
    // call, not the 9 and llFatal of Inner, and the message gets no class name in front.
    auto E = Caught<EYRQException>([&] { RaiseError("A", Inner, -1, llDebug); });
    EXPECT_EQ(E.Message(), "inner text");
    EXPECT_EQ(E.UserMessage(), "AB");
    EXPECT_EQ(E.ErrorCode(), -1);
    EXPECT_EQ(E.LogLevel(), llDebug);
}

TEST(SystemExceptions, WrappingForeignExceptionsNamesTheirClass) {
    struct Case {
        std::function<void()> Raise;
        std::string Message;
    };
    // A client exception is treated as foreign here and gets its class name in front, unlike an
    // EYRQException. bad_alloc shows its name twice because its what() text is the class name
    // itself.
    const Case Cases[] = {
        {[] { RaiseError(EConvertError("x"), 0, llError); }, "EConvertError - x"},
        {[] { RaiseError(EAbort("stop")); }, "EAbort - stop"},
        {[] { RaiseError(EYRQClientException("refused", -1, llDebug)); }, "EYRQClientException - refused"},
        {[] { RaiseError(std::runtime_error("io")); }, "std::runtime_error - io"},
        {[] { RaiseError("u", std::bad_alloc()); }, "std::bad_alloc - std::bad_alloc"},
    };
    for (const Case& C : Cases) {
        auto E = Caught<EYRQException>(C.Raise);
        EXPECT_EQ(E.Message(), C.Message);
    }
}

TEST(SystemExceptions, ClassNamesAndLevels) {
    EXPECT_STREQ(EExceptionWithCode("m", 1).ClassName(), "EExceptionWithCode");
    EXPECT_STREQ(EYRQClientException("m", 1, llOff).ClassName(), "EYRQClientException");
    EXPECT_EQ(ExceptionClassName(std::logic_error("l")), "std::logic_error");
    EXPECT_EQ(sizeof(TLogLevel), 1u);
    // These checks fix the order and the one-byte size of the levels, so inserting or moving a
    // value shows up here.
    EXPECT_LT(llAll, llTrace);
    EXPECT_LT(llFatal, llOff);
    EXPECT_EQ(static_cast<int>(llOff), 7);
}

} // namespace
} // namespace ombrel
