#include "PluginEditor.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "compat/JuceCompatGui.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
const juce::Colour dividerColour { 0xff1a1a1a };

void drawLeft (juce::Graphics& g, const juce::String& text, float x, float baseline)
{
    g.drawSingleLineText (text, juce::roundToInt (x), juce::roundToInt (baseline), juce::Justification::left);
}

void drawRight (juce::Graphics& g, const juce::String& text, float x, float baseline)
{
    g.drawSingleLineText (text, juce::roundToInt (x), juce::roundToInt (baseline), juce::Justification::right);
}

/** Screen readers announce a control by its parameter's name, then its value text, and tell on request
    which keys move it. */
void nameForAccessibility (juce::Slider& control, juce::Component& readout, LowPassAudioProcessor& p, const char* id, const KeySteps& keys)
{
    const auto name = p.parameterState.getParameter (id)->getName (64);
    control.setTitle (name);
    control.setHelpText (keys.help (control));
    readout.setTitle (name);
    readout.setHelpText ("Enter: type a value.");
}
} // namespace

//==============================================================================
LowPassFilterGUI::Content::Content (LowPassAudioProcessor& p)
    : cutoffAttachment (p.parameterState, sorvel::parameters::cutoff.id, cutoffKnob),
      resonanceAttachment (p.parameterState, sorvel::parameters::resonance.id, resonanceKnob),
      mixAttachment (p.parameterState, sorvel::parameters::mix.id, mixFader),
      outputAttachment (p.parameterState, sorvel::parameters::output.id, outputFader),
      cutoffReadout (cutoffKnob),
      resonanceReadout (resonanceKnob),
      mixReadout (mixFader),
      outputReadout (outputFader),
      responseDisplay ([&p] { return p.getFilterSampleRate(); }, cutoffKnob, resonanceKnob),
      keyboard (*this,
                { { &responseDisplay, KeyboardFocus::Ring::ownDrawing },
                  { &cutoffKnob, KeyboardFocus::Ring::round }, { &cutoffReadout, KeyboardFocus::Ring::text },
                  { &resonanceKnob, KeyboardFocus::Ring::round }, { &resonanceReadout, KeyboardFocus::Ring::text },
                  { &mixFader, KeyboardFocus::Ring::box }, { &mixReadout, KeyboardFocus::Ring::text },
                  { &outputFader, KeyboardFocus::Ring::box }, { &outputReadout, KeyboardFocus::Ring::text } },
                [this] (juce::Component&, bool shown) { responseDisplay.setShowsFocus (shown); }),
      cutoffKeys (cutoffKnob, KeySteps::cutoff, [this] { keyboard.keyboardUsed(); }),
      resonanceKeys (resonanceKnob, KeySteps::resonance, [this] { keyboard.keyboardUsed(); }),
      mixKeys (mixFader, KeySteps::mix, [this] { keyboard.keyboardUsed(); }),
      outputKeys (outputFader, KeySteps::output, [this] { keyboard.keyboardUsed(); }),
      nodeKeys (responseDisplay, cutoffKnob, resonanceKnob, [this] { keyboard.keyboardUsed(); }),
      cutoffReadoutKeys (cutoffReadout, [this] { keyboard.keyboardUsed(); }),
      resonanceReadoutKeys (resonanceReadout, [this] { keyboard.keyboardUsed(); }),
      mixReadoutKeys (mixReadout, [this] { keyboard.keyboardUsed(); }),
      outputReadoutKeys (outputReadout, [this] { keyboard.keyboardUsed(); }),
      repaints (*new FrameRepaints (*this)),
      frameClock (sorvel::compat::attachVBlank (this, [this] (double t) { onVerticalBlank (t); })),
      titleWidth (sorvel::compat::getStringBounds (fonts->display (38.0f), "SORVEL").getWidth())
{
    setCachedComponentImage (&repaints);
    resonanceKnob.setInverted (true);

    cutoffReadout.setFont (fonts->mono (14.0f));
    resonanceReadout.setFont (fonts->mono (14.0f));
    mixReadout.setFont (fonts->mono (12.0f));
    mixReadout.setJustificationType (juce::Justification::centredRight);
    outputReadout.setFont (fonts->mono (12.0f));
    outputReadout.setJustificationType (juce::Justification::centredRight);

    nameForAccessibility (cutoffKnob, cutoffReadout, p, sorvel::parameters::cutoff.id, KeySteps::cutoff);
    nameForAccessibility (resonanceKnob, resonanceReadout, p, sorvel::parameters::resonance.id, KeySteps::resonance);
    nameForAccessibility (mixFader, mixReadout, p, sorvel::parameters::mix.id, KeySteps::mix);
    nameForAccessibility (outputFader, outputReadout, p, sorvel::parameters::output.id, KeySteps::output);
    responseDisplay.setTitle ("Response");
    responseDisplay.setKeysHelp (nodeKeys.help());

    // A press on the panel's ground leaves the focus where it is (the keyboard's focus says where it goes).
    setMouseClickGrabsKeyboardFocus (false);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &responseDisplay, &cutoffKnob, &resonanceKnob, &mixFader, &outputFader,
             &cutoffReadout, &resonanceReadout, &mixReadout, &outputReadout })
        addAndMakeVisible (child);
}

void LowPassFilterGUI::Content::onVerticalBlank (double timestampSeconds)
{
    // A key's gesture ends when the focus has gone; the ring follows the focus wherever it went.
    for (auto* keys : { &cutoffKeys, &resonanceKeys, &mixKeys, &outputKeys })
        keys->endIfFocusLeft();
    nodeKeys.endIfFocusLeft();
    keyboard.frame();

    responseDisplay.onVerticalBlank (timestampSeconds);
    repaints.handOver();
}

std::unique_ptr<juce::AccessibilityHandler> LowPassFilterGUI::Content::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}

LowPassFilterGUI::Content::~Content()
{
    // The attachments go before the sliders, so a drag still open must end now, while its gesture can
    // still reach the host.
    cutoffKnob.endGesture();
    resonanceKnob.endGesture();
    mixFader.endGesture();
    outputFader.endGesture();
}

void LowPassFilterGUI::Content::resized()
{
    const float width = (float) getWidth() - 2.0f * margin;
    auto place = [] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h));
    };

    place (responseDisplay, margin, 94.0f, width, 166.0f);

    // Two knob columns at a quarter and three quarters of the width.
    const float knobSize = 108.0f, knobTop = 280.0f;
    struct Column { float centre; Knob& knob; ValueReadout& readout; juce::Rectangle<float>& caption; };
    for (const auto& column : { Column { margin + 0.25f * width, cutoffKnob, cutoffReadout, frequencyCaptionArea },
                                Column { margin + 0.75f * width, resonanceKnob, resonanceReadout, resonanceCaptionArea } })
    {
        place (column.knob, column.centre - knobSize * 0.5f, knobTop, knobSize, knobSize);
        place (column.readout, column.centre - 75.0f, knobTop + knobSize + 8.0f, 150.0f, 20.0f);
        column.caption = { column.centre - 75.0f, knobTop + knobSize + 32.0f, 150.0f, 14.0f };
    }

    // Fader rows: caption, fader, then a readout whose right edge is the right margin.
    struct Row { float y; Fader& fader; ValueReadout& readout; juce::Rectangle<float>& caption; };
    for (const auto& row : { Row { 462.0f, mixFader, mixReadout, mixCaptionArea },
                             Row { 498.0f, outputFader, outputReadout, outputCaptionArea } })
    {
        const float captionWidth = juce::jmin (width, 64.0f);
        const float rest = width - captionWidth;
        const float readoutWidth = juce::jmin (rest, 76.0f);
        row.caption = { margin, row.y, captionWidth, 28.0f };
        place (row.readout, margin + captionWidth + rest - readoutWidth, row.y, readoutWidth, 28.0f);
        place (row.fader, margin + captionWidth, row.y, juce::jmax (rest - readoutWidth - 12.0f, 0.0f), 28.0f);
    }
}

void LowPassFilterGUI::Content::paint (juce::Graphics& g)
{
    const float right = (float) juce::roundToInt ((float) getWidth() - margin);

    g.fillAll (Theme::background);

    // Most repaints are of one control: the texts of the header and the footer are set only when
    // the repaint reaches them.
    const auto clip = g.getClipBounds();
    if (clip.getY() < headerBottom)
    {
        // Title with its rule exactly as wide as the word, the maker's name opposite.
        g.setColour (Theme::text);
        g.setFont (fonts->display (38.0f));
        drawLeft (g, "SORVEL", margin, 62.0f);
        g.fillRect (juce::Rectangle<float> (margin, 70.0f, titleWidth, 4.0f));

        g.setFont (fonts->brand (17.0f));
        drawRight (g, "quillane.", right, 62.0f);

        g.setColour (Theme::muted);
        g.setFont (fonts->mono (10.0f, 0.12f));
        drawRight (g, "LOW PASS FILTER", right, 74.0f);
    }

    g.setColour (Theme::muted);
    g.setFont (fonts->mono (10.0f, 0.12f));
    g.drawText ("FREQUENCY", frequencyCaptionArea, juce::Justification::centred, true);
    g.drawText ("RESONANCE", resonanceCaptionArea, juce::Justification::centred, true);
    g.drawText ("MIX", mixCaptionArea, juce::Justification::centredLeft, true);
    g.drawText ("OUTPUT", outputCaptionArea, juce::Justification::centredLeft, true);

    // A hairline between the knob section and the fader rows.
    g.setColour (dividerColour);
    g.fillRect (juce::Rectangle<float> (margin, 446.0f, (float) getWidth() - 2.0f * margin, 1.0f));

    if (clip.getBottom() > footerTop)
    {
        g.setColour (Theme::dim);
        g.setFont (fonts->mono (9.5f, 0.12f));
        drawLeft (g, "V" + juce::String (JucePlugin_VersionString), margin, 546.0f);
        drawRight (g, "QUILLANE.AUDIO", right, 546.0f);
    }
}

//==============================================================================
LowPassFilterGUI::LowPassFilterGUI (LowPassAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p), content (p)
{
    // Read before the limits are applied: every resize from here on overwrites the stored width.
    const int storedWidth = processorRef.editorWidth.load();

    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    // The editor holds the focus when no control does (a host gives it to the window), and takes Tab
    // from there; the controls' order is the panel's.
    setTitle (JucePlugin_Name);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    content.keyboard.attachTo (*this);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const int width = storedWidth < 1 ? designWidth : juce::jlimit (minWidth, maxWidth, storedWidth);
    setSize (width, juce::roundToInt (width * designHeight / (double) designWidth));
}

LowPassFilterGUI::~LowPassFilterGUI()
{
    content.keyboard.detach();
    setLookAndFeel (nullptr);
}

void LowPassFilterGUI::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByTabKey)
        content.keyboard.enter (! juce::ModifierKeys::currentModifiers.isShiftDown());
}

void LowPassFilterGUI::paint (juce::Graphics& g)
{
    // Only seen where the scaled panel does not reach: its rounded edges, one pixel deep (the panel
    // draws them over this), and any sliver beyond it. Its inside is left to the panel.
    g.excludeClipRegion (getLocalArea (&content, content.getLocalBounds()).reduced (1));
    g.fillAll (Theme::background);
}

juce::Rectangle<float> LowPassFilterGUI::panelBoundsWithin (juce::Rectangle<int> area)
{
    // The width decides where the area is at least as tall as that width's panel (every size the
    // editor's constrainer makes is: its height is the width's, rounded), the height elsewhere; then the
    // size limits. A host may give any area (an LV2 host's window, maximised): the panel keeps its
    // proportions in the middle of it.
    const int heightForWidth = juce::roundToInt (area.getWidth() * designHeight / (double) designWidth);
    const double fitted = area.getHeight() >= heightForWidth ? area.getWidth() / (double) designWidth
                                                               : area.getHeight() / (double) designHeight;
    const auto scale = (float) juce::jlimit ((double) minWidth / designWidth, (double) maxWidth / designWidth, fitted);
    const float width = (float) designWidth * scale, height = (float) designHeight * scale;
    // On whole pixels, and never above or left of the area: an area too small for the panel shows its
    // top left, the title.
    const float x = juce::jmax (0.0f, std::round (((float) area.getWidth() - width) * 0.5f));
    const float y = juce::jmax (0.0f, std::round (((float) area.getHeight() - height) * 0.5f));
    return { x, y, width, height };
}

void LowPassFilterGUI::resized()
{
    // The panel keeps its design size; one transform scales and places all of it.
    const auto panel = panelBoundsWithin (getLocalBounds());
    content.setTransform (juce::AffineTransform::scale (panel.getWidth() / (float) designWidth).translated (panel.getX(), panel.getY()));
    content.setBounds (0, 0, designWidth, designHeight);
    processorRef.editorWidth = juce::roundToInt (panel.getWidth());
}

// The processor's editor, defined with the editor so that the processor needs none of its headers.
juce::AudioProcessorEditor* LowPassAudioProcessor::createEditor() { return new LowPassFilterGUI (*this); }
