/*
 * Implements the behaviour of a form as a top-level window: showing and hiding, sizing by client
 * area, and moving the focus between its controls with the keyboard. Dispatch receives the dialog
 * keys that the focused control did not want, and passes them through SelectNext and
 * FindNextControl to SetFocus. The active control is not stored but derived from the global focus.
 */
#include "controls/Forms.h"

#include "Desktop.h"
#include "controls/Application.h"
#include "controls/Input.h"

namespace controls {

namespace {

// Collects in depth-first order, a parent before its children and siblings in the order of
// Controls(). A hidden or disabled control is left out together with everything inside it.
void CollectTabStops(const TWinControl* Parent, std::vector<TWinControl*>& Out) {
    for (TControl* C : Parent->Controls()) {
        auto* W = dynamic_cast<TWinControl*>(C);
        if (W == nullptr || !W->Visible() || !W->Enabled())
            continue;
        if (W->TabStop())
            Out.push_back(W);
        CollectTabStops(W, Out);
    }
}

} // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
    // A form starts hidden and appears only when Show is called.
    SetVisible(false);
    FControlStyle |= csAcceptsControls;
}

TCustomForm::~TCustomForm() {
    // Keeps the application from holding a pointer to a destroyed form.
    if (Application().MainForm() == this)
        Application().SetMainForm(nullptr);
}

void TCustomForm::Show() {
    // The form is made visible before its handle is requested. The first form shown while the
    // application has no main form becomes the main form.
    SetVisible(true);
    HandleNeeded();
    Perform(CM_SHOWINGCHANGED, 0, 0);
    if (Application().MainForm() == nullptr)
        Application().SetMainForm(this);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetClientSize(std::int32_t AWidth, std::int32_t AHeight) {
    // The difference between outer and client size is kept as it is. With 816 outside and 800
    // inside, asking for 400 gives 816 - 800 + 400 = 416.
    TRect C = ClientRect();
    SetBounds(Left(), Top(), Width() - C.Width() + AWidth, Height() - C.Height() + AHeight);
}

// Null when nothing has the focus or when it lies in another form.
TWinControl* TCustomForm::ActiveControl() const {
    TWinControl* Focused = detail::FindControl(GetFocus());
    if (Focused == nullptr || detail::TopLevelOf(Focused) != this)
        return nullptr;
    return Focused;
}

TWinControl* TCustomForm::FindNextControl(TWinControl* Current, bool GoForward) const {
    std::vector<TWinControl*> Stops;
    CollectTabStops(this, Stops);
    if (Stops.empty())
        return nullptr;
    auto It = std::find(Stops.begin(), Stops.end(), Current);
    // A control that is not a stop, or null, starts the round at the first or the last stop.
    if (It == Stops.end())
        return GoForward ? Stops.front() : Stops.back();
    auto Index = static_cast<std::size_t>(It - Stops.begin());
    std::size_t N = Stops.size();
    // Wraps at both ends. Adding N first keeps the unsigned index from going below zero: of three
    // stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    return Stops[GoForward ? (Index + 1) % N : (Index + N - 1) % N];
}

void TCustomForm::SelectNext(TWinControl* Current, bool GoForward) {
    if (TWinControl* Next = FindNextControl(Current, GoForward))
        Next->SetFocus();
}

void TCustomForm::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_DIALOGKEY) {
        auto Key = static_cast<int>(Message.WParam);
        bool Back = GetKeyState(VK_SHIFT) < 0;
        if (Key == VK_TAB || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) {
            // Shift reverses Tab only; the arrow keys carry their own direction.
            bool Forward = Key == VK_TAB ? !Back : (Key == VK_RIGHT || Key == VK_DOWN);
            SelectNext(ActiveControl(), Forward);
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::Dispatch(Message);
}

} // namespace controls
