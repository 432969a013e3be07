/*
 * Paints windowed controls into bitmaps, one for each top-level control, and hands out contexts on
 * them. PaintPending walks the top-level controls, PaintTree paints a control before its windowed
 * children, and PaintOne sends the frame, erase and paint messages with a clip built from the
 * pending update region. Handlers of these messages may destroy the control, so it is checked for
 * life after them. GetWindowDC serves drawing on the whole window and can be diverted to another
 * context by a TPrintRedirect.
 */
#include "controls/Painting.h"

#include <unordered_map>
#include <utility>

#include "Desktop.h"
#include "controls/WinControl.h"

namespace controls {

namespace {

// Being per thread, a redirect affects only GetWindowDC calls made on the thread that set it up.
thread_local std::unordered_map<HWND, HDC> printRedirects;

// A context on the control's top-level surface with its origin at Origin (surface pixels).
std::unique_ptr<canvas::TDC> SurfaceDC(TWinControl& Control, TPoint Origin, const canvas::TRegion& Clip) {
    TWinControl* Top = detail::TopLevelOf(&Control);
    // CreateWnd makes a surface just for a control without a parent, so there is none until the
    // top-level control has its handle.
    auto It = detail::Desktop().Surfaces.find(Top);
    if (It == detail::Desktop().Surfaces.end())
        return nullptr;
    auto DC = std::make_unique<canvas::TDC>(&It->second);
    DC->SelectClipRgn(&Clip);
    canvas::TXForm X;
    X.Dx = Origin.X;
    X.Dy = Origin.Y;
    DC->SetWorldTransform(X);
    return DC;
}

} // namespace

class TPaintEngine {
public:
    static void PaintOne(TWinControl& C) {
        if (!C.HandleAllocated() || !C.Showing())
            return;
        TAliveToken Alive(C);
        if (C.FFrameNeeded) {
            // Cleared before the message, so a frame request made by the handler is kept for the
            // next pass.
            C.FFrameNeeded = false;
            detail::SendTo(&C, WM_NCPAINT, 0, 0);
            if (!Alive.Alive())
                return;
        }
        if (C.FUpdateRgn.IsEmpty())
            return;
        TPoint Origin = detail::SurfaceOrigin(&C);
        Origin.X += C.FClientArea.Left;
        Origin.Y += C.FClientArea.Top;
        canvas::TRegion Clip = detail::VisibleWindowRegion(&C);
        Clip.Intersect(canvas::Bounds(Origin.X, Origin.Y, C.FClientArea.Width(), C.FClientArea.Height()));
        if (C.FParams.Style & WS_CLIPCHILDREN) {
            for (TControl* Child : C.Controls()) {
                auto* W = dynamic_cast<TWinControl*>(Child);
                if (W != nullptr && W->Visible() && W->HandleAllocated())
                    Clip.Exclude(canvas::OffsetRect(W->BoundsRect(), Origin.X, Origin.Y));
            }
        }
        // The update region is in client coordinates and the clip in surface pixels. With the
        // client origin at (10, 20), an update of (0, 0, 5, 5) becomes (10, 20, 15, 25).
        canvas::TRegion Update = C.FUpdateRgn;
        Update.Offset(Origin.X, Origin.Y);
        Clip.Intersect(Update);
        // Emptied before any handler runs; whatever the handlers invalidate is collected for the
        // next paint and not lost.
        C.FUpdateRgn = {};
        bool Erase = std::exchange(C.FEraseNeeded, false);
        auto DC = SurfaceDC(C, Origin, Clip);
        if (DC == nullptr)
            return;
        if (Erase)
            detail::SendTo(&C, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC.get()), 0);
        if (!Alive.Alive())
            return;
        // WM_PAINT is sent with a zero WParam, so TWinControl::Dispatch takes the context from
        // this field. The context dies with this call, hence the reset below if the control still
        // exists.
        C.FPaintDC = DC.get();
        detail::SendTo(&C, WM_PAINT, 0, 0);
        if (Alive.Alive())
            C.FPaintDC = nullptr;
    }

    static void PaintTree(TWinControl& C) {
        TAliveToken Alive(C);
        PaintOne(C);
        if (!Alive.Alive())
            return;
        for (TControl* Child : std::vector<TControl*>(C.Controls())) {
            if (!Alive.Alive())
                return;
            if (auto* W = dynamic_cast<TWinControl*>(Child); W != nullptr && C.ContainsControl(W))
                PaintTree(*W);
        }
    }
};

HDC GetWindowDC(HWND Window) {
    if (auto It = printRedirects.find(Window); It != printRedirects.end())
        return It->second;
    TWinControl* C = detail::FindControl(Window);
    if (C == nullptr)
        return nullptr;
    auto DC = SurfaceDC(*C, detail::SurfaceOrigin(C), detail::VisibleWindowRegion(C));
    if (DC == nullptr)
        return nullptr;
    HDC Result = DC.get();
    // The desktop owns the context until ReleaseDC erases it. A redirected context is returned
    // above without being stored here.
    detail::Desktop().WindowDCs[Result] = std::move(DC);
    return Result;
}

void ReleaseDC(HWND, HDC DC) { detail::Desktop().WindowDCs.erase(DC); }

TPrintRedirect::TPrintRedirect(HWND Window, HDC DC) : FWindow(Window) {
    auto It = printRedirects.find(Window);
    // The earlier redirect is put back by the destructor, so redirects for one window may nest but
    // must end in reverse order.
    FPrevious = It == printRedirects.end() ? nullptr : It->second;
    printRedirects[Window] = DC;
}

TPrintRedirect::~TPrintRedirect() {
    if (FPrevious != nullptr)
        printRedirects[FWindow] = FPrevious;
    else
        printRedirects.erase(FWindow);
}

void PaintPending() {
    // Painting one window may close another, so the loop walks a copy and looks each pointer up in
    // the live list before using it.
    for (TWinControl* Top : std::vector<TWinControl*>(detail::Desktop().TopLevels)) {
        auto& Tops = detail::Desktop().TopLevels;
        if (std::find(Tops.begin(), Tops.end(), Top) != Tops.end())
            TPaintEngine::PaintTree(*Top);
    }
}

void PaintPendingOf(TWinControl& Control) { TPaintEngine::PaintTree(Control); }

const canvas::TBitmap32* WindowSurface(const TWinControl& Control) {
    auto& Surfaces = detail::Desktop().Surfaces;
    auto It = Surfaces.find(detail::TopLevelOf(&Control));
    return It == Surfaces.end() ? nullptr : &It->second;
}

canvas::TBitmap32 CaptureWindow(TWinControl& Control) {
    canvas::TBitmap32 Out(Control.Width(), Control.Height());
    const canvas::TBitmap32* S = WindowSurface(Control);
    if (S == nullptr)
        return Out;
    TPoint O = detail::SurfaceOrigin(&Control);
    // Pixels that fall outside the surface are skipped and keep the value the new bitmap gave
    // them.
    for (std::int32_t Y = 0; Y < Out.Height(); ++Y)
        for (std::int32_t X = 0; X < Out.Width(); ++X)
            if (S->BoundsRect().Contains(O.X + X, O.Y + Y))
                Out.SetPixel(X, Y, S->Pixel(O.X + X, O.Y + Y));
    return Out;
}

} // namespace controls
