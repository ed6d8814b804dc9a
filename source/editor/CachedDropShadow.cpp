#include "CachedDropShadow.h"

#include "DevicePixels.h"
#include "util/ExactCompare.h"

void CachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path, const juce::Component& owner)
{
    // The area juce::DropShadow blurs and draws: the shape with its offset and blur, within reach of
    // the clip.
    const auto pathBounds = path.getBounds();
    const auto wholeArea = (pathBounds.getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);
    const auto area = wholeArea.getIntersection (g.getClipBounds().expanded (shadow.radius + 1));

    if (area != wholeArea || ! sorvel::editor::rendersInSoftware (g))
    {
        shadow.drawForPath (g, path);
        return;
    }
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    if (area != blurredArea || pathBounds != blurredPathBounds || ! blurred.isValid())
    {
        // juce::DropShadow makes the blurred shape itself, in white on a single channel that starts
        // at zero: every pixel ends up holding the shadow's coverage exactly. This image is its whole
        // area, so it blurs the same pixels as on the real context.
        blurred = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics coverage (blurred);
        coverage.setOrigin (-area.getPosition());
        juce::DropShadow (juce::Colours::white, shadow.radius, shadow.offset).drawForPath (coverage, path);
        blurredArea = area;
        blurredPathBounds = pathBounds;
        onDevice = {};
    }

    g.setColour (shadow.colour);

    // Scaled, the coverage is resampled for every device pixel; kept at the device's resolution (made
    // the same way, white on zero) it is copied instead, where a copy lands on the same pixels. Only at
    // scales of 2, 4 and so on (the doubled editor, a double-density screen): JUCE's resampling steps
    // through the image in fixed point from where the image starts on the device, and only where those
    // steps are exact does a copy made elsewhere round every pixel the same way.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool exactSteps = scale > 1.0f && juce::isPowerOfTwo ((int) scale) && sorvel::exactlyEquals (scale, std::round (scale));
    if (exactSteps && sorvel::editor::copiesPixelForPixel (owner, area.getPosition().toFloat(), scale))
    {
        if (! onDevice.isValid() || sorvel::exactlyDiffers (scale, onDeviceScale))
        {
            onDevice = juce::Image (juce::Image::SingleChannel, (int) std::ceil ((float) area.getWidth() * scale),
                                    (int) std::ceil ((float) area.getHeight() * scale), true, juce::SoftwareImageType());
            juce::Graphics device (onDevice);
            device.addTransform (juce::AffineTransform::scale (scale));
            device.setColour (juce::Colours::white);
            device.drawImageAt (blurred, 0, 0, true);
            onDeviceScale = scale;
        }
        g.drawImageTransformed (onDevice, juce::AffineTransform::scale (1.0f / scale).translated (area.getPosition().toFloat()), true);
        return;
    }

    g.drawImageAt (blurred, area.getX(), area.getY(), true);
}
