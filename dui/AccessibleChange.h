#pragma once
// What assistive technology hears of a control: the controls report their changes here, and the
// accessibility layer (AccessibleControl.cpp), while a screen reader or other client listens, turns
// them into Qt accessibility events. Without a listener a report costs one test of a flag.

namespace dui {

class CControlUI;

enum class AccessibleChange
{
    Focus,     // the control took the window's keyboard focus
    Value,     // its value (slider, progress, edit text, combo choice) changed
    State,     // checked, selected, enabled, visible or focused (lost) changed
    Name,      // its text or tool tip changed (the interface language too)
    Destroyed, // the control is being deleted; its accessible object must go
};

// Reports a change of the control (UI thread).
void NotifyAccessible(CControlUI* control, AccessibleChange change);

// The receiver of the reports (nullptr: none); the accessibility layer sets it while it is active.
using AccessibleSink = void (*)(CControlUI* control, AccessibleChange change);
void SetAccessibleSink(AccessibleSink sink);

} // namespace dui
