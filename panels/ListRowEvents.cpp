/*
 * Shared mouse handling for custom list rows: the hot bit lives in a button-state mask the caller
 * owns, so this function only flips that bit, repaints, and forwards right clicks as a menu
 * notification.
 */
#include "panels/ListRowEvents.h"

#include "dui/PaintManager.h"

bool HandleRowHoverAndMenu(dui::CControlUI& row, dui::UINT& buttonState, bool menuUsed,
                           const dui::TEventUI& event)
{
    switch (event.Type) {
    case dui::UIEVENT_MOUSEENTER:
        if (row.IsEnabled()) {
            buttonState |= dui::UISTATE_HOT;
            row.Invalidate();
        }
        // Reports the event as handled even for a disabled row, where the state is left unchanged.
        return true;
    case dui::UIEVENT_MOUSELEAVE:
        // Clears the bit whether or not the row is enabled, so a row disabled while hot still
        // loses its hot look.
        buttonState &= ~dui::UISTATE_HOT;
        row.Invalidate();
        return true;
    case dui::UIEVENT_CONTEXTMENU:
        if (menuUsed && row.GetManager())
            row.GetManager()->SendNotify(&row, dui::DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return true;
    default:
        return false;
    }
}
