#pragma once
// CCircleProgressUI: a progress shown as a ring: the disk inscribed in the control in the background
// colour, the part of it the value covers as a pie in the fore colour from the bottom of the circle
// clockwise, and a white disk 10 pixels inside that leaves the ring.

#include "dui/Progress.h"

class CCircleProgressUI : public dui::CProgressUI
{
public:
    static constexpr std::string_view kClassName = "CircleProgress";
    // The white middle is this many pixels inside the control on every side (not scaled).
    static constexpr int kRingWidth = 10;

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void PaintBkColor(dui::HDC hDC) override;
    // The pie and the white middle (the progress's fore colour step).
    void PaintStatusImage(dui::HDC hDC) override;
    // The angle the value covers: value / (maximum - minimum) * 360, cut to whole degrees.
    int SweepDegrees() const;
};
