#include "KeptPicture.h"

namespace sorvel::editor
{
bool copyIsExact (juce::Graphics& g, const juce::Component& component, juce::Point<int> origin)
{
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) == nullptr)
        return false;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale >= 1.0f && scale <= 64.0f) || sorvel::exactlyDiffers (scale, std::round (scale)) || ! juce::isPowerOfTwo ((int) scale))
        return false;

    // The origin's place in the window goes through every transform on the way; the window's own
    // scale is what the context's scale leaves over.
    const auto* window = component.getTopLevelComponent();
    const float toWindow = window->getLocalArea (&component, juce::Rectangle<float> (1.0f, 1.0f)).getWidth();
    if (! (toWindow > 0.0f))
        return false;

    const auto device = window->getLocalPoint (&component, origin.toFloat()) * (scale / toWindow);
    auto whole = [] (float v) { return std::abs (v - std::round (v)) < 1.0e-3f; };
    return whole (device.x) && whole (device.y);
}
} // namespace sorvel::editor
