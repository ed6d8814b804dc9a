#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Returns a slider to its double-click value (the parameter's default, through its attachment) as
    one complete host gesture. Sliders without a double-click value are left alone. */
inline void resetToDefaultAsOneGesture (juce::Slider& slider)
{
    if (! slider.isDoubleClickReturnEnabled())
        return;

    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
}
