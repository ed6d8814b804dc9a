#pragma once

#include "KeyRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Returns a slider to its double-click value (the parameter's default, through its attachment) as
    one complete host gesture. Sliders without a double-click value are left alone. */
inline void resetToDefaultAsOneGesture (juce::Slider& slider)
{
    if (! slider.isDoubleClickReturnEnabled())
        return;

    KeyRun::endAnyOn (slider); // a held key's gesture ends before this one opens
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
}

/** How the custom sliders answer a press: nothing while disabled or for the pop-up menu's button, the
    default as one gesture with Alt, and otherwise a drag whose gesture opens on the press, so that the
    host sees it even if the mouse never moves. True when a drag has begun. */
inline bool beginDrag (juce::Slider& slider, const juce::MouseEvent& e, std::optional<juce::Slider::ScopedDragNotification>& gesture)
{
    if (! slider.isEnabled() || e.mods.isPopupMenu())
        return false;

    if (e.mods.isAltDown())
    {
        resetToDefaultAsOneGesture (slider);
        return false;
    }

    gesture.reset();
    KeyRun::endAnyOn (slider);
    gesture.emplace (slider);
    return true;
}
