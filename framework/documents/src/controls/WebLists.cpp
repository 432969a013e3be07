// List boxes and combo boxes.
#include "WebLists.h"

#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/server/HttpServer.h>
#include "WebButtons.h"
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include "WebEdits.h"

namespace ombrel {

// Renders list boxes as HTML lists and supplies the rows of a combo box's drop-down part. A
// ComboBox holds the lookup settings, completes them from the field's relationship when loaded,
// and loads the lookup once on first request. Its PopupListbox copies those rows into its own
// lists just before drawing and then lets ListBox write them. ListBox asks the virtual
// GetItemValue for each row's value, which is how a lookup row can show one text and carry
// another.
OMBREL_DEFINE_CLASS(ListBox, Field<&ListBox::Items>("Items"), Field<&ListBox::Sorted>("Sorted"),
                    Field<&ListBox::EncodeHTMLEntities>("EncodeHTMLEntities"))
OMBREL_DEFINE_CLASS(PopupListbox)
OMBREL_DEFINE_CLASS(ButtonEditor)
OMBREL_DEFINE_CLASS(ComboBox, Field<&ComboBox::LookupTextField>("LookupTextField"),
                    Field<&ComboBox::LookupDataField>("LookupDataField"),
                    Field<&ComboBox::LookupDataSource>("LookupDataSource"),
                    Field<&ComboBox::LookupMaxRecords>("LookupMaxRecords"), Field<&ComboBox::Items>("Items"),
                    EnumField<&ComboBox::Style>("Style", "csDropDown|csDropDownList"))

using webcontrols::EnQuote;

namespace {

// The value is written as given, so callers must quote text that may hold a quotation mark or
// markup.
std::string Attribute(std::string_view Name, std::string_view Value) {
    return " " + std::string(Name) + "=\"" + std::string(Value) + "\"";
}

// Replaces the target's content rather than adding to it. The two lists must be different objects,
// since clearing a shared one would leave nothing to copy.
void CopyStrings(const TStringList& Source, TStringList& Target) {
    Target.Clear();
    for (std::int32_t i = 0; i < Source.Count(); ++i)
        Target.Add(Source.Strings(i));
}

std::string TabIndex(std::int32_t TabOrder) { return Attribute("tabindex", IntToStr(TabOrder)); }

} // namespace

// --- ListBox --------------------------------------------------------------------------------

ListBox::ListBox() : Items(New<TStringList>()) { CtrlStyles |= csOverflow | csBackgroundImg; }

void ListBox::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<ListBox*>(&Template)) {
        // The strings are copied, not the list pointer, so later changes to this control's items
        // leave the template alone.
        CopyStrings(*T->Items, *Items);
        Sorted = T->Sorted;
        EncodeHTMLEntities = T->EncodeHTMLEntities;
    }
}

std::string ListBox::GetItemName(std::int32_t Index) const {
    const std::string& Text = Items->Strings(Index);
    // Rows filled from data are escaped whatever EncodeHTMLEntities says. Only design-time items
    // with the flag off are written as they stand, so they may contain markup.
    return EncodeHTMLEntities || FItemsFromData ? EnQuote(Text) : Text;
}

std::string ListBox::GetItemValue(std::int32_t Index) const { return Items->Strings(Index); }

std::string ListBox::GetCtrlTabIndexValue() const { return TabIndex(fTabOrder); }

// The tabindex attribute is appended after the base result, so what is returned is a run of
// attributes and not only a style.
std::string ListBox::GetCtrlHTMLStyle() { return TWebControl::GetCtrlHTMLStyle() + GetCtrlTabIndexValue(); }

std::string ListBox::GetCtrlInnerHTMLStyle() { return TWebControl::GetCtrlInnerHTMLStyle() + "outline:none;"; }

// The item part's padding becomes the margin of each row; without that part, or without padding,
// the row style gets nothing extra.
std::string ListBox::GetCtrlInnerMarginStyle() const {
    const TWebControl* Item = GetPart(ListBoxItem::StaticClass());
    if (!Item)
        return {};
    const TYQMargins& P = Item->Design().fPadding;
    const std::string Text = GetPaddingOrMarginStr(P.Left, P.Top, P.Right, P.Bottom);
    return Text.empty() ? Text : "margin:" + Text + ";";
}

void ListBox::RenderControlHTML(TWebCanvas& Canvas) {
    // The style shared by the rows is built once before the loop; the loop copies it so that an
    // addition for one row does not reach the next.
    std::string ItemStyle = "list-style-type:none;" + GetCtrlInnerMarginStyle();
    if (const TWebControl* Item = GetPart(ListBoxItem::StaticClass()))
        if (Item->Background() && Item->Background()->HasBackground())
            ItemStyle += Item->Background()->GetProperty_BackgroundDivStyle();
    Canvas.WritelnString("<ul " + GetCtrlIDExt("List") + GetCtrlEnabledState() +
                         Attribute("style", "position:absolute;overflow:auto;padding:0px;margin:0px;" +
                                                GetCtrlInnerHTMLPositionStyle() + GetCtrlInnerHTMLSizeStyle()) +
                         ">");
    for (std::int32_t i = 0; i < Items->Count(); ++i) {
        const std::string Name = GetItemName(i);
        std::string Style = ItemStyle;
        // An empty row would otherwise collapse to no height; it gets the font size in points, for
        // example "height:9pt;" with a 9-point font.
        if (Name.empty())
            Style += "height:" + IntToStr(Design().fFont.GetProperty_Size()) + "pt;";
        // The value attribute is escaped once; the browser reads the value as it was.
        Canvas.WritelnString("<li" + Attribute("style", Style) + Attribute("itemvalue", EnQuote(GetItemValue(i))) +
                             ">" + Name + "</li>");
    }
    Canvas.WritelnString("</ul>");
}

// --- PopupListbox ---------------------------------------------------------------------------

PopupListbox::PopupListbox() : FValues(New<TStringList>()) {}

std::string PopupListbox::GetItemValue(std::int32_t Index) const {
    // Maps a row to its value through FValueIndexes. With items "Red", "Blue", values "B", "R" and
    // indexes 1, 0, row 0 gives "R" and row 1 gives "B". A row without an index, or whose index
    // lies outside FValues, falls back to its own text.
    const std::int32_t V = Index >= 0 && static_cast<std::size_t>(Index) < FValueIndexes.size()
                               ? FValueIndexes[static_cast<std::size_t>(Index)]
                               : -1;
    if (V >= 0 && V < FValues->Count())
        return FValues->Strings(V);
    return Items->Strings(Index);
}

void PopupListbox::RenderControlHTML(TWebCanvas& Canvas) {
    // Only a list inside a combo box in lookup mode is refilled; another keeps its design-time
    // items. The refill must come before the base call, which reads Items and the values.
    if (auto* Combo = dynamic_cast<ComboBox*>(Parent); Combo && Combo->InLookupMode()) {
        const TLookupItems& Lookup = Combo->GetProperty_Lookup();
        // Cleared first, so drawing the list again does not double its rows.
        Items->Clear();
        FValues->Clear();
        for (const std::string& Text : Lookup.Items)
            Items->Add(Text);
        for (const std::string& Value : Lookup.Values)
            FValues->Add(Value);
        FValueIndexes = Lookup.ValueIndexes;
        // Makes GetItemName escape the rows from here on.
        FItemsFromData = true;
    }
    ListBox::RenderControlHTML(Canvas);
}

// --- ButtonEditor and ComboBox --------------------------------------------------------------

ButtonEditor::ButtonEditor() { CtrlStyles |= csBackgroundImg; }

ComboBox::ComboBox() : Items(New<TStringList>()) {}

// The list part's items win over the combo's own, which serve only when there is no such part.
TStringList& ComboBox::GetItems() const {
    if (auto* List = static_cast<PopupListbox*>(GetPart(PopupListbox::StaticClass())))
        return *List->Items;
    return *Items;
}

void ComboBox::InitFromTemplate(TWebControl& Template) {
    inherited::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<ComboBox*>(&Template)) {
        LookupTextField = T->LookupTextField;
        LookupDataField = T->LookupDataField;
        LookupDataSource = T->LookupDataSource;
        LookupMaxRecords = T->LookupMaxRecords;
        Style = T->Style;
        // Reads through GetItems, so the strings come from the template's list part if it has one,
        // but they are stored in this combo's own Items.
        CopyStrings(T->GetItems(), *Items);
    }
}

void ComboBox::Loaded() {
    TWebControl::Loaded();
    // In this style the user picks from the list, so the edit part is made read-only. A combo
    // without an edit part is left as it is.
    if (Style == TComboStyle::csDropDownList)
        if (TWebControl* Edit = GetPart(TextEditPart::StaticClass())) {
            Edit->fReadOnly = 1;
            Edit->fCursor = -2;
        }
    CheckRelationship();
}

// An unbound combo has an empty value; the caption is not used in its place.
std::string ComboBox::GetProperty_Value() { return IsVariant && DBField ? GetProperty_DBValue() : std::string(); }

// Fills only the lookup settings left blank, so a value set in the design wins over the field's
// relationship. Each is tested separately, and a mix of both sources is possible. Without a data
// field or a relationship nothing changes.
void ComboBox::CheckRelationship() {
    if (Design().fDataField.empty())
        return;
    TDBFieldInfo* Info = GetDBFieldInfo(false);
    if (!Info || Info->FieldRelationshipKind == frkNone)
        return;
    if (LookupTextField.empty())
        LookupTextField = Info->RelatedLabelField;
    if (LookupDataField.empty())
        LookupDataField = Info->RelatedKeyField;
    if (LookupDataSource.empty())
        LookupDataSource = Info->RelatedTable;
}

// Sorting is a setting of the list part; a combo without that part counts as unsorted.
bool ComboBox::GetSorted() const {
    auto* List = static_cast<PopupListbox*>(GetPart(PopupListbox::StaticClass()));
    return List && List->Sorted;
}

// Loads on the first call and returns the same rows afterwards, so a setting changed later has no
// effect on them. It should therefore be called only after Loaded, where CheckRelationship
// completes the source, data and text fields. The returned reference points into this control and
// must not outlive it.
const TLookupItems& ComboBox::GetProperty_Lookup() {
    if (!fLookup) {
        TLookupSource Source;
        Source.DataSource = LookupDataSource;
        Source.DataField = LookupDataField;
        Source.TextField = LookupTextField;
        Source.MaxRecords = LookupMaxRecords;
        Source.Sorted = GetSorted();
        Source.DBCharSet = GetDBCharset();
        // The request parameters are lent by pointer for this load only, and only when the
        // document has a server.
        if (WebDocument && WebDocument->HttpServer)
            Source.URLParameters = &WebDocument->HttpServer->Request.URLParameters;
        fLookup.emplace();
        LoadLookupItems(Source, *fLookup);
    }
    return *fLookup;
}

std::string ComboBox::GetCtrlTabIndexValue() const { return TabIndex(fTabOrder); }

std::string ComboBox::GetCtrlHTMLStyle() { return TWebControl::GetCtrlHTMLStyle() + GetCtrlTabIndexValue(); }

} // namespace ombrel
