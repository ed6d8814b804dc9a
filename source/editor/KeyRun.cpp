#include "KeyRun.h"

#include <algorithm>
#include <vector>

namespace
{
/** The runs with a gesture open now: few (one per editor while a key is held), on the message thread. */
std::vector<KeyRun*>& openRuns()
{
    static std::vector<KeyRun*> runs;
    return runs;
}
} // namespace

KeyRun::~KeyRun()
{
    end();
}

void KeyRun::press (const juce::KeyPress& key, std::initializer_list<juce::Slider*> pressed)
{
    jassert (pressed.size() >= 1 && pressed.size() <= mostSliders);
    std::array<juce::Slider*, mostSliders> wanted {};
    std::copy_n (pressed.begin(), std::min (pressed.size(), mostSliders), wanted.begin());

    if (isOpen() && key.getKeyCode() == keyCode && wanted == sliders)
        return; // the key repeats: the same gesture goes on

    end();
    // Anything else holding a gesture on these sliders ends first (another editor's keys cannot, but
    // a run must never nest in another).
    for (auto* s : wanted)
        if (s != nullptr)
            endAnyOn (*s);

    sliders = wanted;
    keyCode = key.getKeyCode();
    for (size_t i = 0; i < mostSliders; ++i)
        if (sliders[i] != nullptr)
            gestures[i].emplace (*sliders[i]);
    openRuns().push_back (this);
}

void KeyRun::keyReleased()
{
    if (isOpen() && ! juce::KeyPress::isKeyCurrentlyDown (keyCode))
        end();
}

void KeyRun::end()
{
    if (! isOpen())
        return;

    auto& runs = openRuns();
    runs.erase (std::remove (runs.begin(), runs.end(), this), runs.end());
    for (auto& g : gestures) // in order: the first slider's gesture ends first, as it began
        g.reset();
    sliders = {};
    keyCode = 0;
}

void KeyRun::endAnyOn (const juce::Slider& slider)
{
    // Copied: ending a run takes it out of the list.
    const auto runs = openRuns();
    for (auto* run : runs)
        if (std::find (run->sliders.begin(), run->sliders.end(), &slider) != run->sliders.end())
            run->end();
}
