#pragma once

#include "ProcessorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace sorvel::test
{
/** Records what a host would see of the parameters: gesture begin/end and value changes, in order. */
class HostView : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostView (LowPassAudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~HostView() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    /** "begin cutoff", "end cutoff"; value changes as "set cutoff". */
    std::vector<std::string> events;

    /** True when every value change lies inside an open gesture of its own parameter and every
        gesture that opened was closed exactly once. */
    bool balanced() const
    {
        std::map<std::string, int> open;
        for (const auto& e : events)
        {
            const auto space = e.find (' ');
            const auto verb = e.substr (0, space), id = e.substr (space + 1);
            if (verb == "begin" && ++open[id] != 1)
                return false;
            if (verb == "end" && --open[id] != 0)
                return false;
            if (verb == "set" && open[id] != 1)
                return false;
        }
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }

    int count (const std::string& event) const { return (int) std::count (events.begin(), events.end(), event); }

    void clear() { events.clear(); }

private:
    std::string idOf (int index) const
    {
        return static_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID().toStdString();
    }

    void parameterValueChanged (int index, float) override { events.push_back ("set " + idOf (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + idOf (index));
    }

    LowPassAudioProcessor& processor;
};

/** Builds mouse events for calling a component's handlers directly. */
struct Mouse
{
    static juce::MouseEvent at (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                juce::Time time = juce::Time::getCurrentTime(), int clicks = 1)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, time, position, time, clicks, false };
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys shift() { return left().withFlags (juce::ModifierKeys::shiftModifier); }
    static juce::ModifierKeys alt() { return left().withFlags (juce::ModifierKeys::altModifier); }
    static juce::ModifierKeys ctrl() { return left().withFlags (juce::ModifierKeys::ctrlModifier); }
};

/** Where the editor tests leave what they draw (PNG renders, text widths), under their working folder:
    the side-by-side check of two builds compares these files. */
inline juce::File artefactFolder()
{
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** Colour distance: the largest difference of the four channels. */
inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}
} // namespace sorvel::test
