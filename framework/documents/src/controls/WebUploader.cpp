// The file uploader and its edit.
#include "WebUploader.h"

#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/server/ScriptCallback.h>
#include <ombrel/server/ServiceConnector.h>

#include <cstdint>
#include <string>

namespace ombrel {

// Writes an upload form whose answer lands in a hidden frame, so the page around it stays in
// place. The frame's control ID ties the pieces together: it is the form's target, the frame's
// name, and the upload ID that the script sends and the answer brings back. The script finds the
// form, the file input and the edit by walking from that frame, so the nesting and the field names
// written here must match what it looks for. RowKey supplies the row the file belongs to.
OMBREL_DEFINE_CLASS(FileUploader, Field<&FileUploader::ShowSubmitButton>("ShowSubmitButton"))
OMBREL_DEFINE_CLASS(FileEdit)

using webcontrols::EnQuote;

namespace {

// Sends the form when a file is set on its input, into its frame, and shows the answer in the
// uploader's read-only edit: the file's name once stored, else the server's message. The
// function runs with the frame's name, which the upload handler's answer hands back to
// $gv_.fileuploaded (set on the page's client object with the first file sent). Without the
// client object nothing is sent.
constexpr std::string_view cUploadScript =
    "(function(Frame){var Form=document.getElementsByName(Frame)[0].parentNode,"
    "File=Form.elements[\"YRQ$UPLOADCONTENT\"];"
    "if(typeof $gv_!==\"object\"||!File)return;"
    "File.addEventListener(\"change\",function(){if(!File.files.length)return;"
    "$gv_.fileuploaded=$gv_.fileuploaded||function(Id,Success,Message){"
    "var Sent=document.getElementsByName(Id)[0];if(!Sent)return;"
    "var Edit=Sent.parentNode.parentNode.querySelector(\"input[readonly]\"),"
    "Chosen=Sent.parentNode.elements[\"YRQ$UPLOADCONTENT\"].files[0];"
    "if(Edit)Edit.value=Success&&Chosen?Chosen.name:Message;};"
    "Form.action=$gv_.baseurl+\"?cls=upl&cbf=$gv_.fileuploaded&upid=\"+encodeURIComponent(Frame);"
    "Form.submit();});})";

} // namespace

// The upload script finds the edit to fill by the selector input[readonly], so an edit that is not
// read-only would not receive the file name or the message.
FileEdit::FileEdit() { fReadOnly = 1; }

void FileUploader::InitFromTemplate(TWebControl& Template) {
    Container::InitFromTemplate(Template);
    if (auto* From = dynamic_cast<FileUploader*>(&Template))
        ShowSubmitButton = From->ShowSubmitButton;
}

void FileUploader::RenderControlHTML(TWebCanvas& Canvas) {
    // Escaped once here for use in attributes; the script at the end takes the raw ID instead.
    const std::string FrameID = EnQuote(GetControlID("IFrame"));
    Canvas.WritelnString("<form target=\"" + FrameID + "\" " + GetCtrlIDExt("Form") + HtmlAttribute("method", "POST") +
                         HtmlAttribute("enctype", "multipart/form-data") + HtmlAttribute("action", "") + ">");

    const std::string DocumentName = WebDocument ? WebDocument->Name : std::string();
    const std::string TableName = WebDocument ? WebDocument->fDataSource : std::string();
    // Both stay empty when RowKey finds no single key, and the two hidden fields are still
    // written, with empty values.
    std::string KeyName, KeyValue;
    RowKey(KeyName, KeyValue);
    // The table holds pointers rather than copies, so the strings above must stay alive until the
    // loop has run.
    const std::pair<const char*, const std::string*> Fields[] = {
        {"YRQ$CTRL_NAME", &Name},         {"YRQ$FORM_NAME", &DocumentName},
        {"YRQ$TABLE_NAME", &TableName},   {"YRQ$FIELD_NAME", &Design().fDataField},
        {"YRQ$KEY_FIELD_NAME", &KeyName}, {"YRQ$KEY_FIELD_VALUE", &KeyValue},
    };
    // The ids carry the control's row and instance, so uploaders repeated in a form stay apart.
    for (const auto& [FieldName, Value] : Fields)
        Canvas.WritelnString("<input" + HtmlAttribute("type", "hidden") + HtmlAttribute("name", FieldName) +
                             HtmlAttribute("id", EnQuote(GetControlID(FieldName))) +
                             HtmlAttribute("value", EnQuote(*Value)) + "/>");

    // This box lies over the select part and clips the browser's file input. The input is anchored
    // to the box's right edge, so whatever is too wide is cut off on the left.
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
    // The name must be the one the script looks up in Form.elements; otherwise it returns before
    // attaching its change listener and a chosen file is not sent.
    Canvas.WritelnString("<input type=file name=\"YRQ$UPLOADCONTENT\" " + GetCtrlIDExt("YRQ$UPLOADCONTENT") + " " +
                         Browse.Get() + (fEnabled ? "" : " DISABLED=\"disabled\" ") + "/>");
    Canvas.WritelnString("</div>");

    // The frame has to be a direct child of the form: the script takes the frame's parent node as
    // the form, and searches the form's parent for the edit.
    Canvas.WritelnString("<iframe id=\"" + FrameID + "\" name=\"" + FrameID + "\"" +
                         HtmlAttribute("style", "height:0px;width:0px;border:none;") + "></iframe>");
    Canvas.WritelnString("</form>");
    // Must follow the frame and the file input, because the function runs at once and looks both
    // up. The ID goes in as a script literal, since HTML entities are not decoded inside a script
    // element.
    Canvas.WritelnString("<script type=\"text/javascript\">" + std::string(cUploadScript) + "(" +
                         ScriptStringLiteral(GetControlID("IFrame")) + ");</script>");
}

void FileUploader::RowKey(std::string& KeyName, std::string& KeyValue) const {
    TAnyDBRecordset* Recordset = GetDBRecordSet();
    TTableData* Table = WebDocument ? Catalog().GetProperty_TableData(WebDocument->fDataSource) : nullptr;
    // The null checks come first, so the end-of-data test runs only on an existing record set.
    if (!Recordset || !Table || Recordset->EOF_())
        return;
    const TDBFieldInfo* Key = nullptr;
    for (const auto& Field : Table->Fields)
        if (Field->IsKeyField) {
            if (Key)
                return; // a key of several columns names no row by one value
            Key = Field.get();
        }
    // The key column may be absent from the record set even though the table has it; the row then
    // stays unnamed.
    TAnyDBField* Value = Key ? Recordset->FindField(Key->Name) : nullptr;
    if (!Value)
        return;
    // Name and value are assigned together at the very end, so an early return leaves both
    // arguments untouched. A table with the single key ID and a current record of 42 gives "ID"
    // and "42"; one keyed by two columns gives nothing.
    KeyName = Key->Name;
    KeyValue = Value->GetProperty_AsString();
}

} // namespace ombrel
