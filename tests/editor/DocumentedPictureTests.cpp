// The picture of the editor that the documentation shows (docs/editor.png) is what this build
// draws: a fresh render by the same code must give the committed pixels, so that a change of the
// drawing or of the version the footer shows fails here until the picture is made again.
// scripts/make-pictures.sh runs these cases with SORVEL_WRITE_PICTURES=1, which writes the pictures
// instead of comparing them.

#include "EditorHarness.h"
#include "RepaintRecorder.h"

#include "PluginEditor.h"

#include <gtest/gtest.h>

using namespace sorvel::test;

namespace
{
/** The editor as a new instance first shows it, at the width given: every parameter at its
    default, nothing hovered, the footer showing the project's version. */
juce::Image renderNewEditor (int width)
{
    auto processor = makeProcessor (2);
    LowPassFilterGUI editor (*processor);
    editor.setSize (width, juce::roundToInt (width * 560 / 440.0));
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A picture as a PNG file gives it back, so that both sides of a comparison went through the
    same encoding (PNG keeps straight alpha, the render premultiplied). */
juce::Image throughPng (const juce::Image& image)
{
    const auto bytes = encodePng (image);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

bool writesPictures()
{
    return juce::SystemStats::getEnvironmentVariable ("SORVEL_WRITE_PICTURES", {}).isNotEmpty();
}

/** Two levels of a channel: what a different maths library can move an anti-aliased edge by. A
    changed text or shape differs by far more: the version's last digit, in the footer's dim text,
    changes 36 pixels by up to 67 levels. */
constexpr int allowedLevels = 2;

bool writePng (const juce::Image& image, const juce::File& file)
{
    const auto bytes = encodePng (image);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (DocumentedPicture, IsWhatThisBuildDraws)
{
    const auto committedFile = juce::File (SORVEL_DOCS_DIR).getChildFile ("editor.png");
    const auto drawn = renderNewEditor (440);
    ASSERT_EQ (drawn.getWidth(), 440);

    if (writesPictures())
    {
        ASSERT_TRUE (writePng (drawn, committedFile)) << committedFile.getFullPathName();
        return;
    }

    // Left beside the other renders, to look at when the two differ.
    const auto builtFile = artefactFolder().getChildFile ("docs-editor.png");
    ASSERT_TRUE (writePng (drawn, builtFile));
    const juce::String mend = "run scripts/make-pictures.sh and commit docs/editor.png (this build's render: "
                            + builtFile.getFullPathName() + ")";

    const auto committed = juce::ImageFileFormat::loadFrom (committedFile);
    ASSERT_TRUE (committed.isValid()) << "docs/editor.png is missing or not a picture: " << mend;
    ASSERT_EQ (committed.getBounds(), drawn.getBounds()) << "docs/editor.png has another size: " << mend;

    const auto difference = differenceBetween (committed.convertedToFormat (juce::Image::ARGB), throughPng (drawn));
    EXPECT_LE (difference.furthest, allowedLevels)
        << "docs/editor.png is not what this build draws (" << difference.pixels << " pixels differ, by up to "
        << difference.furthest << " levels): " << mend;
}
