// Form and report templates read into documents when the catalogue starts, through the loader
// the documents' start installs, and the classes documents are made of.
#include "SampleRecords.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/documents/WebDocument.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

class TOrderForm : public TWebDocument {
    OMBREL_DECLARE_CLASS(TOrderForm, TWebDocument)
};
OMBREL_DEFINE_CLASS_INLINE(TOrderForm)

class TPlainReport : public TWebDocument {
    OMBREL_DECLARE_CLASS(TPlainReport, TWebDocument)
};
OMBREL_DEFINE_CLASS_INLINE(TPlainReport)

const char* cOrder = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                     "<yrq:object yrq:class=\"TForm\" yrq:name=\"Order\" ColumnCount=\"2s\" DataSource='Parts' "
                     "PageSize=\"10d\" ViewMode=\"vmContinuous\" Width=\"20000\" NoSuchProperty=\"1\">\r\n"
                     "<SQLFilter>\"NUM &gt; 3\"</SQLFilter><ContentLayout>clFlow</ContentLayout>\r\n"
                     "</yrq:object>\r\n";
const char* cCut = "<?xml version=\"1.0\"?>\n<yrq:object ColumnCount=\"3\"><SQLFilter>x</SQL";

struct DocumentTemplates : ::testing::Test {
    TTestRoot Root;

    // The documents' start registers its own classes; a test replaces them before Start.
    void SetUp() override { RegisterDocuments(); }
    void Start() {
        auto Documents = SampleDocumentCatalog(); // form Order; reports Invoice and Summary
        Documents.Forms[0].TemplateName = "forms/Order.xml";
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cDocumentCatalogName, WriteDocumentCatalogRecord(Documents));
        Root.Archive.Add("forms\\Order.xml", "xml", cOrder);
        Root.Archive.Add("Invoice.xml", "xml", cCut);
        Root.WriteArchive();
        Catalog().Initialize();
    }
    void TearDown() override { SetDocumentTemplateLoader(nullptr); }
};

TEST_F(DocumentTemplates, CatalogueStartReadsEachTemplateIntoADocumentOfItsClass) {
    RegisterDocumentClass("Form", TOrderForm::StaticClass());
    RegisterDocumentClass("Report", nullptr);
    Start();
    TWebDocumentData* Order = Catalog().GetProperty_DocumentData("Order");
    ASSERT_NE(Order, nullptr);
    auto* Doc = dynamic_cast<TWebDocument*>(Order->Template.get());
    ASSERT_NE(Doc, nullptr);
    EXPECT_EQ(Doc->ClassType(), TOrderForm::StaticClass());
    EXPECT_EQ(Order->DocumentClass, TOrderForm::StaticClass());
    EXPECT_EQ(Doc->DocumentName, "forms/Order");
    EXPECT_EQ(Doc->Name, "Order"); // the root's "yrq:name"
    EXPECT_EQ(Doc->TemplateFile, "forms/Order.xml");
    EXPECT_EQ(Doc->fColumnCount, 2);
    EXPECT_EQ(Doc->fDataSource, "Parts");
    EXPECT_EQ(Doc->fPageSize, 10);
    EXPECT_EQ(Doc->fViewMode, TPageViewMode::vmContinuous);
    EXPECT_EQ(Doc->fSQLFilter, "NUM > 3");
    EXPECT_EQ(Doc->fContentLayout, TContentLayout::clFlow);
    EXPECT_EQ(Doc->fWidth, 20000);

    // A template cut in the middle leaves a document with nothing read; the catalogue goes on.
    TWebDocumentData* Invoice = Catalog().GetProperty_DocumentData("Invoice");
    ASSERT_NE(Invoice, nullptr);
    auto* Cut = dynamic_cast<TWebDocument*>(Invoice->Template.get());
    ASSERT_NE(Cut, nullptr);
    EXPECT_EQ(Cut->ClassType(), TWebDocument::StaticClass()); // no "Report" class registered
    EXPECT_EQ(Cut->fColumnCount, 0);
    EXPECT_EQ(Cut->fPageSize, -1);
    // A document without a template resource has none.
    EXPECT_EQ(Catalog().GetProperty_DocumentData("Summary")->Template, nullptr);
}

TEST(DocumentClasses, TheObjectTypeThenTheKindThenThePlainDocument) {
    RegisterDocumentClass("Report", TPlainReport::StaticClass());
    RegisterDocumentClass("OrderForm", TOrderForm::StaticClass());
    TReportData Report;
    EXPECT_EQ(DocumentClassOf(Report), TPlainReport::StaticClass());
    Report.XMLObjectType = "orderform"; // names compare without regard to case
    EXPECT_EQ(DocumentClassOf(Report), TOrderForm::StaticClass());
    Report.XMLObjectType = "Unregistered";
    EXPECT_EQ(DocumentClassOf(Report), TPlainReport::StaticClass());
    EXPECT_EQ(FindDocumentClass("Missing"), nullptr);
    RegisterDocumentClass("Report", nullptr);
    EXPECT_EQ(FindDocumentClass("report"), nullptr);
    EXPECT_EQ(DocumentClassOf(Report), TWebDocument::StaticClass());
}

} // namespace
} // namespace ombrel
