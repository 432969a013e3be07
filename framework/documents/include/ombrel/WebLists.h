// List boxes and combo boxes: ListBox writes its items as a list, PopupListbox is the list part
// of a combo box, ButtonEditor the base of edits with a drop-down button, ComboBox an edit with a
// list of items or of looked-up records. The string lists are owned by their control. One
// request thread.
#pragma once

#include <ombrel/StringList.h>
#include <ombrel/WebControl.h>

#include <cstdint>
#include <string>

namespace ombrel {

enum class TComboStyle : std::uint8_t { csDropDown, csDropDownList };

class ListBox : public TWebControl {
    OMBREL_DECLARE_CLASS(ListBox, TWebControl)
public:
    ListBox();
    TOwned<TStringList> Items;
    std::uint8_t Sorted = 0, EncodeHTMLEntities = 0;
};

class PopupListbox : public ListBox {
    OMBREL_DECLARE_CLASS(PopupListbox, ListBox)
public:
    PopupListbox();
    TOwned<TStringList> FValues;
};

class ButtonEditor : public TWebControl {
    OMBREL_DECLARE_CLASS(ButtonEditor, TWebControl)
public:
    ButtonEditor();
};

class ComboBox : public ButtonEditor {
    OMBREL_DECLARE_CLASS(ComboBox, ButtonEditor)
public:
    ComboBox();
    std::string LookupTextField, LookupDataField, LookupDataSource;
    std::int32_t LookupMaxRecords = 0;
    TOwned<TStringList> fLookupItems, fLookupValues; // made on first use
    TOwned<TStringList> Items;
    TComboStyle Style = TComboStyle::csDropDown;
};

using TWebListBox = ListBox;
using TWebComboBox = ComboBox;

} // namespace ombrel
