// List boxes and combo boxes.
#include <ombrel/WebLists.h>

namespace ombrel {

// Publishes the properties of list boxes and combo boxes and gives the list classes their string
// lists at construction. List boxes and button editors also add style groups to those set by their
// base class.
OMBREL_DEFINE_CLASS(ListBox, Field<&ListBox::Items>("Items"), Field<&ListBox::Sorted>("Sorted"),
                    Field<&ListBox::EncodeHTMLEntities>("EncodeHTMLEntities"))
OMBREL_DEFINE_CLASS(PopupListbox)
OMBREL_DEFINE_CLASS(ButtonEditor)
OMBREL_DEFINE_CLASS(ComboBox, Field<&ComboBox::LookupTextField>("LookupTextField"),
                    Field<&ComboBox::LookupDataField>("LookupDataField"),
                    Field<&ComboBox::LookupDataSource>("LookupDataSource"),
                    Field<&ComboBox::LookupMaxRecords>("LookupMaxRecords"), Field<&ComboBox::Items>("Items"),
                    EnumField<&ComboBox::Style>("Style", "csDropDown|csDropDownList"))

ListBox::ListBox() : Items(New<TStringList>()) { CtrlStyles |= csOverflow | csBackgroundImg; }

PopupListbox::PopupListbox() : FValues(New<TStringList>()) {}

ButtonEditor::ButtonEditor() { CtrlStyles |= csBackgroundImg; }

// Each combo box makes its own list, so filling one leaves the items of the others alone.
ComboBox::ComboBox() : Items(New<TStringList>()) {}

} // namespace ombrel
