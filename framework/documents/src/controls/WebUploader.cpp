// The file uploader and its edit.
#include "WebUploader.h"

#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>

#include <cstdint>
#include <string>

namespace ombrel {

OMBREL_DEFINE_CLASS(FileUploader, Field<&FileUploader::ShowSubmitButton>("ShowSubmitButton"))
OMBREL_DEFINE_CLASS(FileEdit)

using webcontrols::EnQuote;

FileEdit::FileEdit() { fReadOnly = 1; }

void FileUploader::InitFromTemplate(TWebControl& Template) {
    Container::InitFromTemplate(Template);
    if (auto* From = dynamic_cast<FileUploader*>(&Template))
        ShowSubmitButton = From->ShowSubmitButton;
}

void FileUploader::RenderControlHTML(TWebCanvas& Canvas) {
    const std::string FrameID = EnQuote(GetControlID("IFrame"));
    Canvas.WritelnString("<form target=\"" + FrameID + "\" " + GetCtrlIDExt("Form") + HtmlAttribute("method", "POST") +
                         HtmlAttribute("enctype", "multipart/form-data") + HtmlAttribute("action", "") + ">");

    const std::string DocumentName = WebDocument ? WebDocument->Name : std::string();
    const std::string TableName = WebDocument ? WebDocument->fDataSource : std::string();
    const std::pair<const char*, const std::string*> Fields[] = {
        {"YRQ$CTRL_NAME", &Name},        {"YRQ$FORM_NAME", &DocumentName},
        {"YRQ$TABLE_NAME", &TableName},  {"YRQ$FIELD_NAME", &Design().fDataField},
        {"YRQ$KEY_FIELD_NAME", nullptr}, {"YRQ$KEY_FIELD_VALUE", nullptr},
    };
    // The ids carry the control's row and instance, so uploaders repeated in a form stay apart.
    for (const auto& [FieldName, Value] : Fields)
        Canvas.WritelnString("<input" + HtmlAttribute("type", "hidden") + HtmlAttribute("name", FieldName) +
                             HtmlAttribute("id", EnQuote(GetControlID(FieldName))) +
                             HtmlAttribute("value", Value ? EnQuote(*Value) : "") + "/>");

    THtmlStyler Inner;
    Inner.AddString("background", "transparent");
    Inner.AddString("z-index", "100");
    Inner.AddString("overflow", "hidden");
    Inner.AddString("position", "absolute");
    if (const TWebControl* Select = GetPartByID("FileSelect")) {
        Inner.AddString("left", GetCoordStr(Select->fLeft));
        Inner.AddString("top", GetCoordStr(Select->fTop));
        Inner.AddString("width", GetCoordStr(Select->fWidth));
        Inner.AddString("height", GetCoordStr(Select->fHeight));
    }
    Inner.SetBorder(fColor, 0, TBorderStyle::bsNone, fBorderSides, false);
    Canvas.WritelnString("<div " + Inner.Get() + ">");

    THtmlStyler Browse;
    Browse.AddString("top", "0px");
    Browse.AddString("right", "0px");
    Browse.AddString("height", "100%");
    Browse.AddString("position", "absolute");
    Browse.AddString("overflow", "hidden");
    Browse.AddString("cursor", CSSCursorName());
    Browse.AddString("text-align", "Left");
    Browse.AddColor("background-color", fColor);
    Browse.SetBorder(fColor, 0, TBorderStyle::bsNone, fBorderSides, false);
    Browse.SetFont(Design().fFont);
    Canvas.WritelnString("<input type=file name=\"YRQ$UPLOADCONTENT\" " + GetCtrlIDExt("YRQ$UPLOADCONTENT") + " " +
                         Browse.Get() + (fEnabled ? "" : " DISABLED=\"disabled\" ") + "/>");
    Canvas.WritelnString("</div>");

    Canvas.WritelnString("<iframe id=\"" + FrameID + "\" name=\"" + FrameID + "\"" +
                         HtmlAttribute("style", "height:0px;width:0px;border:none;") + "></iframe>");
    Canvas.WritelnString("</form>");
}

} // namespace ombrel
