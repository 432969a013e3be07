/*
 * Checks that a SOAP envelope object builds its header, body, message and fault elements when they
 * are first asked for, and finds them in text it has read. The accessors hand out pointers into
 * the document's own tree, so a repeated call must return the same element. SetValue() replaces
 * that tree, and the accessors must then answer from the new one.
 */
#include <ombrel/server/SoapDocument.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(SoapDocument, NewEnvelopeCreatesItsPartsOnce) {
    TSoapDocument Doc("GetPartResponse");
    EXPECT_EQ(Doc.ElementName, "SOAP-ENV:Envelope");
    EXPECT_EQ(Doc.Attribute("xmlns:SOAP-ENV"), cSoapEnvelopeNamespace);
    // Asked before a fault accessor runs, because asking for FaultCode() and the like creates the
    // fault.
    EXPECT_FALSE(Doc.HasFault());
    TXMLElement* Message = Doc.SoapMessage();
    EXPECT_EQ(Message->ElementName, "GetPartResponse");
    EXPECT_EQ(Message->Parent, Doc.SoapBody());
    EXPECT_EQ(Doc.SoapBody()->ElementName, "SOAP-ENV:Body");
    EXPECT_EQ(Doc.SoapBody()->Attribute("xmlns"), cSoapBodyNamespace);
    EXPECT_EQ(Doc.SoapMessage(), Message);
    EXPECT_EQ(Doc.SoapHeader()->ElementName, "SOAP-ENV:Header");
    // Header and body are the two children, although SoapBody() has been called several times by
    // now.
    EXPECT_EQ(Doc.ChildCount(), 2);
    EXPECT_EQ(Doc.SoapBody()->ChildCount(), 1);
}

TEST(SoapDocument, FaultStructureIsCreatedOnRequest) {
    TSoapDocument Doc("X");
    Doc.FaultCode()->SetElementData("soap:Server");
    Doc.FaultString()->SetElementData("broken");
    Doc.Faultdetail()->AddChild("ErrorCode", "17");
    EXPECT_TRUE(Doc.HasFault());
    TXMLElement* Fault = Doc.SoapFault();
    EXPECT_EQ(Fault->ElementName, "SOAP-ENV:Fault");
    EXPECT_EQ(Fault->ChildData("FaultString"), "broken");
    EXPECT_EQ(Doc.Faultdetail()->ChildData("ErrorCode"), "17");
}

TEST(SoapDocument, ReadEnvelopeFindsPrefixedAndLowerCaseParts) {
    TSoapDocument Doc("ping");
    // The fault stands before ping in the body, so SoapMessage() cannot simply take the first
    // child.
    Doc.SetValue("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                 "<soap:Body><soap:Fault><faultcode>soap:Client</faultcode><faultstring>no</faultstring>"
                 "</soap:Fault><m:ping xmlns:m=\"urn:x\"><a>1</a></m:ping></soap:Body></soap:Envelope>");
    EXPECT_TRUE(Doc.HasFault());
    EXPECT_EQ(Doc.FaultCode()->ElementData(), "soap:Client");
    EXPECT_EQ(Doc.FaultString()->ElementData(), "no");
    EXPECT_EQ(Doc.SoapMessage()->ChildData("a"), "1");
    // A second read forgets the elements of the first tree.
    Doc.SetValue("<Envelope><Body><pong /></Body></Envelope>");
    // The document was made for ping, so the message name has to be changed to match the new text.
    Doc.SetProperty_SoapBodyName("pong");
    EXPECT_FALSE(Doc.HasFault());
    EXPECT_EQ(Doc.SoapMessage()->ElementName, "pong");
}

TEST(SoapDocument, DocumentStyleMessageIsTheBody) {
    TSoapDocument Doc("Ignored");
    Doc.SoapStyle = ssDocument;
    EXPECT_EQ(Doc.SoapMessage(), Doc.SoapBody());
}

TEST(SoapDocument, TextRoundTrip) {
    TSoapDocument Out("EchoResponse");
    Out.SoapMessage()->AddChild("Text", "a < b & c");
    TSoapDocument In("EchoResponse");
    In.SetValue(Out.Value());
    EXPECT_EQ(In.SoapMessage()->ChildData("Text"), "a < b & c");
}

} // namespace
} // namespace ombrel
