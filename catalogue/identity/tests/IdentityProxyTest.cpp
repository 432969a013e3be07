// The identity service's proxy over a test transport: the request envelopes it writes (header,
// namespaces, element order, xsi:types, nil values left out, empty versus nil SessionID,
// polymorphic users) for every operation of the table, and the replies it reads (polymorphic
// users, paged results, faults, and replies that are broken or of an unexpected shape).

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/server/HttpClient.h>
#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

// What the test transport saw and what it answers.
struct TExchangeLog {
    std::string Url, SoapAction, Request;
    // Serves both as the transport's return value and as the number in the status line.
    std::int32_t Code = 200;
    std::string Reply;
    // Lets a test show that a refused call posted nothing, which the stored request text alone
    // could not.
    int Posts = 0;
};
// Global because the transport is installed as a plain function and has no object in which to keep
// its state.
TExchangeLog Log;

// Takes the place of the real HTTP post: it records what the proxy sends and answers from Log. The
// reply stays in Log afterwards, so one assignment serves several calls.
std::int32_t TestTransport(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion, std::string&,
                           std::string& Status, std::string& Reply, const std::string& Request) {
    Log.Url = Url;
    Log.SoapAction = SoapAction;
    Log.Request = Request;
    ++Log.Posts;
    Status = "HTTP/1.1 " + std::to_string(Log.Code);
    Reply = Log.Reply;
    return Log.Code;
}

const std::string cEnvelopeStart =
    "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>";
const std::string cEnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string Envelope(const std::string& Body) { return cEnvelopeStart + Body + cEnvelopeEnd; }

// A reply of Op holding Inner inside its response element.
std::string Response(const std::string& Op, const std::string& Inner) {
    return Envelope("<" + Op + "Response xmlns=\"urn:ombrel:identity\">" + Inner + "</" + Op + "Response>");
}

// Detail is placed as it is after faultactor, so an empty one gives a fault without any detail
// element.
std::string Fault(const std::string& Detail) {
    return Envelope("<SOAP-ENV:Fault><faultcode>soap:Server</faultcode><faultstring>Invalid user name or "
                    "password.</faultstring><faultactor/>" +
                    Detail + "</SOAP-ENV:Fault>");
}

struct IdentityProxy : ::testing::Test {
    void SetUp() override {
        // Has to come before any reply is read: the classes named in xsi:type are found through
        // this registration.
        RegisterIdentityServiceTypes();
        // The log outlives a single test, so the code, reply and post count of the one before are
        // cleared here.
        Log = {};
        SetHttpPostImpl(&TestTransport);
        Proxy.FUrl = "http://127.0.0.1:1/?cls=soap";
        Proxy.APIVersion = "3.0";
        Proxy.SessionID = "Sess-1";
    }
    // The transport is a setting of the whole process; this puts the real one back for whatever
    // runs next.
    void TearDown() override { SetHttpPostImpl(&HTTPClient_PostCurl); }

    // The request text without its line breaks and indentation (attributes continued on a
    // new line keep one blank before them).
    static std::string Flat() {
        // Joins the lines so that fragments can be compared without regard to layout. A line break
        // and indentation between two tags vanish, while "<a", a break and "x=" become "<a x=".
        std::string Out;
        bool LineStart = false;
        for (char c : Log.Request) {
            if (c == '\r' || c == '\n') {
                LineStart = true;
                continue;
            }
            // Skips blanks only until the first other character of a line, so blanks inside a line
            // are kept.
            if (LineStart && c == ' ')
                continue;
            // The blank is needed only when a tag goes on over the line break. After a finished
            // tag, or before a new one, it would add text that was not sent.
            if (LineStart && c != '<' && !Out.empty() && Out.back() != '>')
                Out += ' ';
            LineStart = false;
            Out += c;
        }
        return Out;
    }
    static bool Sent(const std::string& Fragment) { return Flat().find(Fragment) != std::string::npos; }
    // Each fragment is sent, after the one before it.
    static bool SentInOrder(const std::vector<std::string>& Fragments) {
        const std::string Text = Flat();
        std::size_t At = 0;
        for (const std::string& F : Fragments) {
            At = Text.find(F, At);
            if (At == std::string::npos)
                return false;
            // Moves past the match, so that fragments cannot overlap and two equal ones need two
            // places in the text.
            At += F.size();
        }
        return true;
    }

    // The test framework builds a new fixture for each test, so no results or faults carry over
    // from one to the next.
    TIdentityManagerServiceSoapIntf Proxy;
};

TEST_F(IdentityProxy, TestConnectionSendsOnlyTheVersionHeaderAndReadsTheServerTime) {
    Log.Reply =
        Response("TestConnection", "<ServerTime xsi:type=\"xsd:dateTime\">2026-03-04T05:06:07.890Z</ServerTime>");
    TDateTime ServerTime = Proxy.TestConnection();
    // SetUp gave the proxy a session, yet the header holds only the version: whether the session
    // is sent depends on the operation, not on its being set.
    EXPECT_EQ(Flat(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<SOAP-ENV:Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                      "<SOAP-ENV:Header>"
                      "<APIVersion xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">3.0</APIVersion>"
                      "</SOAP-ENV:Header>"
                      "<SOAP-ENV:Body xmlns=\"urn:ombrel:identity\">"
                      "<TestConnection xmlns=\"urn:ombrel:identity\" />"
                      "</SOAP-ENV:Body>"
                      "</SOAP-ENV:Envelope>");
    EXPECT_EQ(Log.SoapAction, "TestConnection");
    EXPECT_EQ(Log.Url, "http://127.0.0.1:1/?cls=soap");
    // The time comes back with its milliseconds and as written in the reply, with no shift to a
    // local time zone.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", ServerTime), "2026-03-04 05:06:07.890");
}

TEST_F(IdentityProxy, EmptyAddressUsesTheDefaultEndpoint) {
    Proxy.FUrl.clear();
    Log.Reply = Response("Logout", "");
    Proxy.Logout();
    EXPECT_EQ(Log.Url, "http://127.0.0.1:8081/?cls=soap");
}

// Every operation of the table: the action, the namespaces, the session header only where the
// table says, the request elements in order with their xsi:types.
TEST_F(IdentityProxy, EveryOperationWritesItsRowOfTheTable) {
    // Adding or removing an operation means changing this number, and also the count of those with
    // a session at the end of the test.
    ASSERT_EQ(IdentityOperations().size(), 49u);
    int WithSession = 0;
    for (const TIdentityOperation& Op : IdentityOperations()) {
        SCOPED_TRACE(std::string(Op.Name));
        // Compares addresses: the lookups by id and by name must both lead to this very row of the
        // table.
        EXPECT_EQ(&IdentityOperation(Op.Id), &Op);
        EXPECT_EQ(FindIdentityOperation(Op.Name), &Op);
        std::vector<TIdentityValue> Values(Op.RequestCount);
        // Owns the request objects. The values only point to them, so this list has to live until
        // the call is over.
        std::vector<TOwned<TSerializable>> Objects;
        std::vector<std::string> Expected;
        for (std::size_t i = 0; i < Op.RequestCount; ++i) {
            const TIdentityElement& E = Op.Request[i];
            TIdentityValue& V = Values[i];
            switch (E.Kind) {
            case TIdentityValueKind::ivString:
                // The text holds the element's position, "v0", "v1" and so on, so two exchanged
                // arguments would be noticed.
                V.Text = "v" + std::to_string(i);
                Expected.push_back("<" + std::string(E.Name) + " xsi:type=\"xsd:string\">" + V.Text + "</" +
                                   std::string(E.Name) + ">");
                break;
            case TIdentityValueKind::ivInteger:
                // Gives each position its own number and makes the early ones negative: position 1
                // sends -6.
                V.Integer = static_cast<std::int32_t>(i) - 7;
                Expected.push_back("<" + std::string(E.Name) + " xsi:type=\"xsd:int\">" + std::to_string(V.Integer) +
                                   "</" + std::string(E.Name) + ">");
                break;
            case TIdentityValueKind::ivBoolean:
                V.Boolean = 1;
                Expected.push_back("<" + std::string(E.Name) + " xsi:type=\"xsd:boolean\">true</" +
                                   std::string(E.Name) + ">");
                break;
            case TIdentityValueKind::ivObject:
                Objects.push_back(CreateAs<TSerializable>(E.ObjectClass()));
                V.Object = Objects.back().get();
                // Only the opening tag is expected, because the content depends on the class of
                // the object.
                Expected.push_back("<" + std::string(E.Name) + " xsi:type=\"" + std::string(E.XsiType) + "\">");
                break;
            default:
                FAIL() << "no request element is of this kind";
            }
        }
        // An empty response element is enough here, as this test looks at the request and ignores
        // the result.
        Log.Reply = Response(std::string(Op.Name), "");
        const int Posts = Log.Posts;
        switch (Values.size()) {
        case 0:
            Proxy.CallOperation(Op.Id, {});
            break;
        case 1:
            Proxy.CallOperation(Op.Id, {std::move(Values[0])});
            break;
        default:
            break;
        }
        if (Values.size() > 1) {
            // CallOperation takes its arguments as a list: build it from the values.
            TIdentityValue V0 = std::move(Values[0]), V1 = std::move(Values[1]);
            if (Values.size() == 2)
                Proxy.CallOperation(Op.Id, {std::move(V0), std::move(V1)});
            else if (Values.size() == 3)
                Proxy.CallOperation(Op.Id, {std::move(V0), std::move(V1), std::move(Values[2])});
            else
                Proxy.CallOperation(Op.Id, {std::move(V0), std::move(V1), std::move(Values[2]), std::move(Values[3]),
                                            std::move(Values[4])});
        }
        ASSERT_EQ(Log.Posts, Posts + 1);
        EXPECT_EQ(Log.SoapAction, Op.Name);
        EXPECT_TRUE(Sent("<" + std::string(Op.Name) + " xmlns=\"urn:ombrel:identity\"")) << Flat();
        EXPECT_TRUE(Sent("<APIVersion xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">3.0</APIVersion>"));
        const bool Session =
            Sent("<SessionID xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">Sess-1</SessionID>");
        // Compared in both directions: a session sent where the row has none fails just as a
        // missing one does.
        EXPECT_EQ(Session, Op.Session) << Flat();
        WithSession += Session;
        if (Expected.empty()) {
            // An operation without request elements is written as one self-closed element.
            Expected.push_back("<" + std::string(Op.Name) + " xmlns=\"urn:ombrel:identity\" />");
        } else {
            // With the opening tag first and the closing tag last, the ordered search also shows
            // that the arguments lie inside the operation's element.
            Expected.insert(Expected.begin(), "<" + std::string(Op.Name) + " xmlns=\"urn:ombrel:identity\">");
            Expected.push_back("</" + std::string(Op.Name) + ">");
        }
        EXPECT_TRUE(SentInOrder(Expected)) << Flat();
        EXPECT_EQ(Proxy.Method, nullptr) << "the exchange ended";
    }
    // Of the 49 operations 41 send the session, which leaves eight that do not.
    EXPECT_EQ(WithSession, 41);
}

TEST_F(IdentityProxy, EmptySessionIsSentAndNilSessionIsLeftOut) {
    Log.Reply = Response("Logout", "");
    // An empty session is still a value and goes out as an empty element; only the nil string set
    // further down removes the element.
    Proxy.SessionID = "";
    Proxy.Logout();
    EXPECT_TRUE(Sent("<SessionID xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\" />")) << Flat();
    Proxy.SessionID = NilString;
    Proxy.Logout();
    // Searches for the bare name, so that an empty or self-closed element would be found too.
    EXPECT_FALSE(Sent("SessionID")) << Flat();
}

TEST_F(IdentityProxy, NilArgumentsAreLeftOut) {
    Log.Reply = Response("Login", "");
    Proxy.Login("ann", std::string(NilString), NilBoolean);
    // The closing tag right after Username shows that the nil password and the nil Boolean left
    // nothing behind, not even empty elements.
    EXPECT_TRUE(Sent("<Login xmlns=\"urn:ombrel:identity\"><Username xsi:type=\"xsd:string\">ann</Username></Login>"))
        << Flat();
    Log.Reply = Response("GainReputationPoints", "");
    Proxy.GainReputationPoints("acc", NilInteger);
    EXPECT_TRUE(Sent("<AccountID xsi:type=\"xsd:string\">acc</AccountID></GainReputationPoints>")) << Flat();

    // The same for fields of objects: a nil Boolean and a nil integer are not written.
    TOwned<TIDS_Tool> Tool = New<TIDS_Tool>();
    Tool->IsFooterItem = NilBoolean;
    Tool->Order = NilInteger;
    Tool->Name = NilString;
    Log.Reply = Response("AddTool", "");
    Proxy.AddTool(Tool.get());
    EXPECT_FALSE(Sent("IsFooterItem")) << Flat();
    EXPECT_FALSE(Sent("<Order")) << Flat();
    EXPECT_FALSE(Sent("<Name")) << Flat();
    // Visibility was not set by this test and goes out as 0: zero is an ordinary value, and only
    // the nil integer is left out.
    EXPECT_TRUE(Sent("<Visibility xsi:type=\"xsd:int\">0</Visibility>")) << Flat();
}

TEST_F(IdentityProxy, AddUserSendsTheRegisteredTypeOfItsUser) {
    TOwned<TIDS_CreateUser> NewUser = New<TIDS_CreateUser>();
    NewUser->UserName = "ann";
    NewUser->Password = "s3cret";
    Log.Reply = Response("AddUser", "<AddUserGUID xsi:type=\"xsd:string\">U-9</AddUserGUID>");
    EXPECT_EQ(Proxy.AddUser(NewUser.get()), "U-9");
    // The type sent is the class of the object passed in, not just the general user class. The
    // unset UserId goes out as an empty element.
    EXPECT_TRUE(Sent("<User xsi:type=\"IDS_CreateUser\"><UserId xsi:type=\"xsd:string\" />")) << Flat();
    // The password belongs to the derived class and follows the last field of the plain user.
    EXPECT_TRUE(Sent("<Records xsi:type=\"IDS_Parameters\" /></Groups>"
                     "<Password xsi:type=\"xsd:string\">s3cret</Password></User>"))
        << Flat();

    TOwned<TIDS_User> Plain = New<TIDS_User>();
    Plain->UserName = "bob";
    Proxy.UpdateUser(Plain.get());
    EXPECT_TRUE(Sent("<User xsi:type=\"IDS_User\">")) << Flat();
    EXPECT_FALSE(Sent("Password")) << Flat();

    // A user object of another class is refused before anything is posted.
    const int Posts = Log.Posts;
    TOwned<TIDS_Tool> NotAUser = New<TIDS_Tool>();
    // Goes through CallOperation because its values take any object, which lets the test hand over
    // a class that is not a user. The value only points to the tool, which stays owned by
    // NotAUser.
    EXPECT_THROW(Proxy.CallOperation(TIdentityOperationId::UpdateUser, {[&] {
                                         TIdentityValue V;
                                         V.Object = NotAUser.get();
                                         return V;
                                     }()}),
                 EInvalidCast);
    EXPECT_EQ(Log.Posts, Posts);
}

// %TYPE% marks the place where a test puts the type of the user. Some inner items carry no
// xsi:type, so the reader also has to manage by element names alone.
const std::string cLoginResult =
    "<LoginResult xsi:type=\"IDS_LoginResult\">"
    "<SessionId xsi:type=\"xsd:string\">ABCD-1234</SessionId>"
    "<User xsi:type=\"%TYPE%\"><UserId xsi:type=\"xsd:string\">U-1</UserId>"
    "<UserName xsi:type=\"xsd:string\">&lt;ann&gt; &amp; Jürgen</UserName>"
    "<PrimaryAdministrator xsi:type=\"xsd:boolean\">true</PrimaryAdministrator>"
    "<Parameters xsi:type=\"IDS_Parameters\"><Records xsi:type=\"IDS_Parameter\">"
    "<item><Name xsi:type=\"xsd:string\">Colour</Name><Value xsi:type=\"xsd:string\">blue</Value></item>"
    "</Records></Parameters>"
    "<Groups xsi:type=\"IDS_Assets\"><Records xsi:type=\"IDS_Parameters\"><item><Records "
    "xsi:type=\"IDS_Parameter\"><item><Name>GroupId</Name><Value>G-1</Value></item></Records></item>"
    "</Records></Groups>"
    "<Password xsi:type=\"xsd:string\">pw</Password></User>"
    "<LastUseDate xsi:type=\"xsd:dateTime\">2026-01-02T03:04:05.000Z</LastUseDate>"
    "<PasswordExpired xsi:type=\"xsd:boolean\">false</PasswordExpired>"
    "</LoginResult>";

std::string LoginResultOf(const std::string& Type) {
    std::string S = cLoginResult;
    // 6 is the length of the marker "%TYPE%".
    S.replace(S.find("%TYPE%"), 6, Type);
    return S;
}

TEST_F(IdentityProxy, SessionInfoReadsTheUserAsTheClassItsTypeNames) {
    struct TCase {
        std::string Type;
        // The class the reader has to create. A prefix such as "ns1:" is ignored, while an unknown
        // name, or a known class that is not a user, falls back to the plain user class.
        TClass Class;
        std::string Password;
    } Cases[] = {
        {"IDS_CreateUser", TIDS_CreateUser::StaticClass(), "pw"},
        {"ns1:IDS_CreateUser", TIDS_CreateUser::StaticClass(), "pw"},
        {"IDS_User", TIDS_User::StaticClass(), ""},
        {"IDS_Nobody", TIDS_User::StaticClass(), ""},
        {"IDS_Tool", TIDS_User::StaticClass(), ""},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Type);
        Log.Reply = Response("GetSessionInfo", LoginResultOf(c.Type));
        // The result stays in the proxy's care, so the test reads it through a plain pointer and
        // does not free it.
        TIDS_LoginResult* Result = Proxy.GetSessionInfo();
        ASSERT_NE(Result, nullptr);
        EXPECT_EQ(Result->SessionId, "ABCD-1234");
        ASSERT_NE(Result->User, nullptr);
        EXPECT_EQ(Result->User->ClassType(), c.Class);
        // The entities are turned back into characters, and the letter outside ASCII arrives
        // unchanged.
        EXPECT_EQ(Result->User->UserName, "<ann> & Jürgen");
        EXPECT_EQ(Result->User->PrimaryAdministrator, 1);
        ASSERT_EQ(Result->User->Parameters->Records->Count(), 1);
        EXPECT_EQ(Result->User->Parameters->Records->GetItems(0)->Value, "blue");
        ASSERT_EQ(Result->User->Groups->Records->Count(), 1);
        // Groups are nested one level deeper than Parameters: each record is itself a list of name
        // and value pairs.
        EXPECT_EQ(Result->User->Groups->Records->GetItems(0)->Records->GetItems(0)->Value, "G-1");
        // Only the derived class has a password. The other branch makes sure that a row which
        // expects one did not end up with a plain user.
        if (auto* Created = dynamic_cast<TIDS_CreateUser*>(Result->User.get()))
            EXPECT_EQ(Created->Password, c.Password);
        else
            EXPECT_EQ(c.Password, "");
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Result->LastUseDate), "2026-01-02 03:04:05");
    }
}

TEST_F(IdentityProxy, QueryPagesReadTheirRecords) {
    TOwned<TIDS_UserFilter> Filter = New<TIDS_UserFilter>();
    Filter->UserIds.Add("U-1");
    // An empty entry in the list must be sent as an empty item and not dropped, since dropping it
    // would change the filter.
    Filter->UserIds.Add("");
    Log.Reply = Response("QueryUsersDetails",
                         "<QueryResult xsi:type=\"IDS_QueryUsers\"><Done xsi:type=\"xsd:boolean\">false</Done>"
                         "<RecordLocator xsi:type=\"xsd:string\">2</RecordLocator>"
                         "<Records xsi:type=\"IDS_User\"><item><UserId>U-1</UserId></item>"
                         "<anything><UserId>U-2</UserId></anything></Records></QueryResult>");
    TIDS_QueryUsers* Page = Proxy.QueryUsersDetails(Filter.get(), 10, "");
    EXPECT_TRUE(Sent("<Filter xsi:type=\"IDS_UserFilter\">")) << Flat();
    EXPECT_TRUE(Sent("<UserIds xsi:type=\"_StringList\"><item>U-1</item><item /></UserIds>")) << Flat();
    EXPECT_TRUE(Sent("<BatchSize xsi:type=\"xsd:int\">10</BatchSize><RecordLocator xsi:type=\"xsd:string\" />"))
        << Flat();
    EXPECT_EQ(Page->Done, 0);
    EXPECT_EQ(Page->RecordLocator, "2");
    // Both children count as records although the second is called "anything": the reader goes by
    // place, not by the item's name.
    ASSERT_EQ(Page->Records->Count(), 2);
    EXPECT_EQ(Page->Records->GetItems(1)->UserId, "U-2");

    // Done false with an empty Records element, and a reply without Records: empty lists.
    for (const std::string& Records : {std::string("<Records xsi:type=\"IDS_User\"/>"), std::string()}) {
        Log.Reply = Response("QueryUsersDetails", "<QueryResult><Done>false</Done>" + Records + "</QueryResult>");
        TIDS_QueryUsers* Empty = Proxy.QueryUsersDetails(Filter.get(), 0, "2");
        // The list exists even when the reply had no Records element, so callers can ask for its
        // count without a null check.
        EXPECT_EQ(Empty->Records->Count(), 0);
        EXPECT_EQ(Empty->Done, 0);
    }
}

TEST_F(IdentityProxy, ResultsFreedBeforeTheProxyAreNotFreedAgain) {
    Log.Reply = Response("GetUserInfo", "<UserDetails xsi:type=\"IDS_User\"><UserId>U-1</UserId></UserDetails>");
    // Made on the heap so that the test decides when the proxy goes, which has to be after one of
    // its results was freed.
    auto Proxy2 = std::make_unique<TIdentityManagerServiceSoapIntf>();
    TIDS_User* First = Proxy2->GetUserInfo();
    TIDS_User* Second = Proxy2->GetUserInfo();
    // Each call adds its result, and the second call leaves the first result alive.
    EXPECT_EQ(Proxy2->GarbageCollector.size(), 2u);
    Free(First);
    // Freeing a result takes it off the proxy's list. If it stayed there, the proxy's end would
    // free it a second time.
    EXPECT_EQ(Proxy2->GarbageCollector.size(), 1u);
    EXPECT_EQ(Second->UserId, "U-1");
    Proxy2.reset();
}

TEST_F(IdentityProxy, FaultsReturnEmptyResultsWithTheirCode) {
    struct TCase {
        std::string Detail, ErrorCode;
    } Cases[] = {
        {"<SOAP-ENV:FaultDetail><ErrorCode>401</ErrorCode><ErrorMessage>no</ErrorMessage></SOAP-ENV:FaultDetail>",
         "401"},
        {"<FaultDetail/>", ""},
        {"", ""},
        {"<FaultDetail>text only</FaultDetail>", ""},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Detail);
        // The fault must be recognised by its body, so it is sent with status 500 and again with
        // 200.
        for (std::int32_t Code : {500, 200}) {
            Log.Code = Code;
            Log.Reply = Fault(c.Detail);
            TIDS_LoginResult* Result = Proxy.Login("ann", "x", 1);
            EXPECT_EQ(Proxy.FFaultString, "Invalid user name or password.");
            EXPECT_EQ(Proxy.FErrorCode, c.ErrorCode);
            // A fault does not raise: the caller gets an empty result complete with its user
            // object, and has to look at FFaultString to learn that the call failed.
            ASSERT_NE(Result, nullptr);
            EXPECT_EQ(Result->SessionId, "");
            EXPECT_EQ(Result->User->UserId, "");
            Log.Reply = Fault(c.Detail);
            EXPECT_EQ(Proxy.CreateGroup("g"), "");
            // Results that are not objects come back as an empty text or zero, which a caller
            // cannot tell from a real zero without looking at the fault.
            EXPECT_EQ(Proxy.GainReputationPoints("a", 1), 0);
        }
    }
}

TEST_F(IdentityProxy, UnusableRepliesRaiseAndLeaveNoResult) {
    // Complete and readable, so that cutting it in half tests a broken text, and sending it whole
    // with 502 shows that the status alone is enough to refuse it.
    const std::string Good = Response("GetAccountInfo", "<AccountDetails><AccountId>A</AccountId></AccountDetails>");
    struct TCase {
        // The row with 500 holds a fault without a faultstring. Unlike the faults of the test
        // before, it raises.
        std::int32_t Code;
        std::string Reply;
    } Cases[] = {
        {200, Good.substr(0, Good.size() / 2)},
        {200, "<html><body>Bad gateway</body></html>"},
        {200, ""},
        {200, "<?xml version=\"1.0\"?><Other/>"},
        {502, Good},
        {500, Envelope("<SOAP-ENV:Fault><faultcode>x</faultcode></SOAP-ENV:Fault>")},
        {-1, ""},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Reply);
        Log.Code = c.Code;
        Log.Reply = c.Reply;
        EXPECT_THROW(Proxy.GetAccountInfo(), EYRQException);
        // The result object of a failed call must not stay listed, or each failure would leave one
        // more behind until the proxy ends.
        EXPECT_TRUE(Proxy.GarbageCollector.empty());
        // The exchange has to be closed after an exception as well; the next row uses the same
        // proxy again.
        EXPECT_EQ(Proxy.Method, nullptr);
    }
}

TEST_F(IdentityProxy, RepliesOfAnUnexpectedShapeAreReadAsFarAsTheyMatch) {
    struct TCase {
        std::string Inner;
        std::string AccountId;
        // The number of users expected. A Users element that holds only text reads as an empty
        // list and does not raise.
        int Users;
    } Cases[] = {
        // Reordered and extra elements.
        {"<AccountDetails><Users><Records><item><UserId>U</UserId></item></Records></Users><Extra>1</Extra>"
         "<AccountId>A</AccountId></AccountDetails><More/>",
         "A", 1},
        // Missing reply element.
        {"", "", 0},
        // The reply element in the wrong place, and a list that is a text.
        {"<Other><AccountDetails><AccountId>A</AccountId></AccountDetails></Other>", "", 0},
        {"<AccountDetails><Users>text</Users></AccountDetails>", "", 0},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Inner);
        Log.Reply = Response("GetAccountInfo", c.Inner);
        TIDS_Account* Account = Proxy.GetAccountInfo();
        // Holds for the row without a reply element too: the caller gets an empty account, not
        // null.
        ASSERT_NE(Account, nullptr);
        EXPECT_EQ(Account->AccountId, c.AccountId);
        EXPECT_EQ(Account->Users->Records->Count(), c.Users);
    }
}

TEST_F(IdentityProxy, OddRecordLocatorsAndNumbersArriveAsSent) {
    for (std::string Locator : {"x7", "-5", "99999999999999999999", "<&>"}) {
        // Only this locator has characters that XML reserves; the other three go into the reply as
        // they are.
        std::string Escaped = Locator == "<&>" ? "&lt;&amp;&gt;" : Locator;
        Log.Reply = Response("QueryAccountDetails", "<QueryResult><Done>maybe</Done><RecordLocator>" + Escaped +
                                                        "</RecordLocator></QueryResult>");
        TOwned<TIDS_AccountFilter> Filter = New<TIDS_AccountFilter>();
        TIDS_QueryAccounts* Page = Proxy.QueryAccountDetails(Filter.get(), 0, "");
        // The locator stays a text throughout. Twenty nines do not fit a 64-bit integer, so a
        // detour through a number would change it.
        EXPECT_EQ(Page->RecordLocator, Locator);
    }
    Log.Reply = Response("SpendReputationPoints", "<CurrentPoints>lots</CurrentPoints>");
    // A text that is not a number reads as 0 and does not raise, while the negative number below
    // keeps its sign.
    EXPECT_EQ(Proxy.SpendReputationPoints("a", 1), 0);
    Log.Reply = Response("SpendReputationPoints", "<CurrentPoints>-12</CurrentPoints>");
    EXPECT_EQ(Proxy.SpendReputationPoints("a", 1), -12);
}

} // namespace
} // namespace ombrel
