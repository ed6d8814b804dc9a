#pragma once

#include "util/ExactCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace sorvel::editor
{
/** Whether a picture of part of a component, made at the device's resolution, gives exactly the
    pixels drawing gives when it is copied instead: only in JUCE's software renderer (Linux; Windows on
    JUCE 7), which made the picture (Direct2D and CoreGraphics anti-alias and set text their own way),
    at a device scale of 1, 2, 4 and so on, and with the picture's corner (`origin`, in the component)
    on a whole device pixel. At those scales the copy is a plain pixel copy, and a picture made by
    resampling an image (a shadow's blur at twice the size) steps through it as the window would: JUCE
    resamples in fixed point from where the image starts on the device, and only these scales step
    exactly. */
bool copyIsExact (juce::Graphics&, const juce::Component&, juce::Point<int> origin);

/** A picture of an area of a component, kept at the device's resolution between paints and copied
    instead of drawn wherever copyIsExact says the copy is what drawing gives. It is made again when
    its key, its area or the device scale changes; the key is whatever the picture's pixels depend on
    besides those two (a size, a shape). Single-channel pictures are coverage: copied in the context's
    current colour. */
template <typename Key>
class KeptPicture
{
public:
    explicit KeptPicture (juce::Image::PixelFormat pixelFormat) : format (pixelFormat) {}

    /** Copies the picture of `area` for `key` (making it with `draw` if the kept one is of another
        key, area or scale) and returns true; returns false, drawing nothing, where a copy would not be
        exact. `draw` gets a context in the owner's coordinates. */
    template <typename Draw>
    bool copyOrMake (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<int> area, const Key& key, Draw&& draw)
    {
        if (area.isEmpty() || ! copyIsExact (g, owner, area.getPosition()))
            return false;

        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (! picture.isValid() || ! (key == keptKey) || area != keptArea || sorvel::exactlyDiffers (scale, keptScale))
        {
            picture = juce::Image (format, (int) std::ceil ((float) area.getWidth() * scale), (int) std::ceil ((float) area.getHeight() * scale),
                                   true, juce::SoftwareImageType());
            juce::Graphics made (picture);
            made.addTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()).scaled (scale));
            draw (made);
            keptKey = key;
            keptArea = area;
            keptScale = scale;
        }
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale).translated (area.getPosition().toFloat()),
                                format == juce::Image::SingleChannel);
        return true;
    }

    void forget() { picture = {}; }

private:
    juce::Image::PixelFormat format;
    juce::Image picture;
    Key keptKey {};
    juce::Rectangle<int> keptArea;
    float keptScale = 0.0f;
};
} // namespace sorvel::editor
