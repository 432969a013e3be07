// List boxes and combo boxes: ListBox writes its items as a list, PopupListbox is the list part
// of a combo box, ButtonEditor the base of edits with a drop-down button, ComboBox an edit with a
// list of items or of looked-up records. The string lists and the lookup are owned by their
// control. One request thread.
#pragma once

#include <ombrel/documents/ComboLookup.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/documents/WebControl.h>
#include "WebControlContainer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrel {

enum class TComboStyle : std::uint8_t { csDropDown, csDropDownList };

class ListBox : public TWebControl {
    OMBREL_DECLARE_CLASS(ListBox, TWebControl)
public:
    ListBox();
    TOwned<TStringList> Items;
    std::uint8_t Sorted = 0, EncodeHTMLEntities = 1;

    void InitFromTemplate(TWebControl& Template) override;
    // The text written for an item: escaped when EncodeHTMLEntities is set or the item came
    // from the database.
    virtual std::string GetItemName(std::int32_t Index) const;
    // The item's value, unescaped.
    virtual std::string GetItemValue(std::int32_t Index) const;
    virtual std::string GetCtrlTabIndexValue() const;
    std::string GetCtrlHTMLStyle() override;
    std::string GetCtrlInnerHTMLStyle() override;
    std::string GetCtrlInnerMarginStyle() const;
    void RenderControlHTML(TWebCanvas& Canvas) override;

protected:
    bool FItemsFromData = false; // the items were read from a lookup
};

class PopupListbox : public ListBox {
    OMBREL_DECLARE_CLASS(PopupListbox, ListBox)
public:
    PopupListbox();
    TOwned<TStringList> FValues;
    std::vector<std::int32_t> FValueIndexes; // per item: the index of its value in FValues, or -1

    std::string GetItemValue(std::int32_t Index) const override;
    std::string GetCtrlTabIndexValue() const override { return {}; }
    void RenderControlHTML(TWebCanvas& Canvas) override;
};

class ButtonEditor : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(ButtonEditor, TWebControlContainer)
public:
    ButtonEditor();
};

class ComboBox : public ButtonEditor {
    OMBREL_DECLARE_CLASS(ComboBox, ButtonEditor)
public:
    ComboBox();
    std::string LookupTextField, LookupDataField, LookupDataSource;
    std::int32_t LookupMaxRecords = 50;
    TOwned<TStringList> Items;
    TComboStyle Style = TComboStyle::csDropDown;

    void InitFromTemplate(TWebControl& Template) override;
    void Loaded() override;
    // A combo shows its parts: its caption reads empty, so only a bound combo has a value.
    std::string GetProperty_Value() override;
    // Empty lookup names filled from the catalogue's relationship of the bound field.
    void CheckRelationship();
    // The list part's items when there is one, else the combo's own.
    TStringList& GetItems() const;
    bool GetSorted() const;
    bool InLookupMode() const { return !LookupDataField.empty() && !LookupDataSource.empty(); }
    // The looked-up texts and keys, read on first use.
    const TLookupItems& GetProperty_Lookup();
    std::string GetCtrlTabIndexValue() const;
    std::string GetCtrlHTMLStyle() override;

private:
    std::optional<TLookupItems> fLookup;
};

using TWebListBox = ListBox;
using TWebComboBox = ComboBox;

} // namespace ombrel
