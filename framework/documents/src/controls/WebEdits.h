// TextEdit is the input field of forms (single line, password or multi-line) and prints as a
// framed text; MaskEdit is registered under its own name; TextEditPart and the in-place edits are
// the edit parts of composite controls, which take their value and field from their parent. One
// request thread.
#pragma once

#include <ombrel/documents/WebControl.h>

#include <cstdint>
#include <string>

namespace ombrel {

enum class TCharCase : std::uint8_t { ccNoChange, ccLowerCase, ccUpperCase };

class TextEdit : public TWebControl {
    OMBREL_DECLARE_CLASS(TextEdit, TWebControl)
public:
    TextEdit();
    // Mask, CharCase, EmptyChar, MaskEmptyChar and RichTextFormat are read and kept; the
    // output does not use them.
    std::string RichTextFormat;
    std::uint8_t IsPassword = 0, MultiLine = 0;
    std::int32_t MaxLength = -1; // -1: no limit
    std::string Mask;
    TCharCase CharCase = TCharCase::ccNoChange;
    std::string EmptyChar = " ", MaskEmptyChar = "_";

    void InitFromTemplate(TWebControl& Template) override;
    // The control whose value the edit shows: itself, or the composite it is part of.
    virtual TWebControl& ValueOwner() { return *this; }
    // Fitted to the text in reports.
    std::int32_t GetProperty_dynHeight() override;
    std::string GetCtrlHTMLColorStyle() const override;
    std::string GetCtrlInnerHTMLSizeStyle() override;
    // The input or textarea inside the control's div; the value is escaped once.
    void RenderControlHTML(TWebCanvas& Canvas) override;
    bool RenderPDF(TWebCanvas& Canvas) override;
};

class MaskEdit : public TextEdit {
    OMBREL_DECLARE_CLASS(MaskEdit, TextEdit)
};

// An edit inside a composite control: no border and no colour of its own.
class TextEditPart : public TextEdit {
    OMBREL_DECLARE_CLASS(TextEditPart, TextEdit)
public:
    TextEditPart();
    std::string GetCtrlEnabledState() const override;
};

// The edit of a date-time edit: its parent's value and field.
class DateTimeInplaceEdit : public TextEditPart {
    OMBREL_DECLARE_CLASS(DateTimeInplaceEdit, TextEditPart)
public:
    TWebControl& ValueOwner() override { return Parent ? *Parent : *this; }
    std::string GetProperty_Value() override;
    std::string DataFieldSysName() const override;
};

// The edit of a combo box: its parent's value when the parent is bound, and its parent's field.
class ComboInplaceEdit : public TextEditPart {
    OMBREL_DECLARE_CLASS(ComboInplaceEdit, TextEditPart)
public:
    TWebControl& ValueOwner() override { return Parent && Parent->IsVariant && Parent->DBField ? *Parent : *this; }
    std::string GetProperty_Value() override;
    std::string DataFieldSysName() const override;
    TDBFieldInfo* GetDBFieldInfo(bool UseBaseTables) const override;
};

using TWebEdit = TextEdit;

} // namespace ombrel
