#pragma once

#include "editor/BrandFonts.h"
#include "editor/ControlKeys.h"
#include "editor/Fader.h"
#include "editor/FrameRepaints.h"
#include "editor/KeyboardFocus.h"
#include "editor/Knob.h"
#include "editor/ResponseDisplay.h"
#include "editor/SorvelLookAndFeel.h"
#include "editor/ValueReadout.h"

#include <juce_audio_processors/juce_audio_processors.h>

class LowPassAudioProcessor;

/** The plug-in window: one 440 x 560 panel drawn in design pixels and scaled as a whole, centred in
    whatever area the window has. The panel's width is remembered in the processor, so a reopened
    editor or a reloaded project comes back at that size. */
class LowPassFilterGUI : public juce::AudioProcessorEditor
{
public:
    explicit LowPassFilterGUI (LowPassAudioProcessor&);
    ~LowPassFilterGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Tab from outside (a host's or the Standalone's controls) goes on to the first control, Shift-Tab
        to the last. */
    void focusGained (FocusChangeType) override;

    static constexpr int designWidth = 440, designHeight = 560;
    static constexpr int minWidth = 330, minHeight = 420, maxWidth = 880, maxHeight = 1120;

    /** Where the panel lies in an editor of the area's size: as large as fits within the size limits,
        its proportions kept, centred. */
    static juce::Rectangle<float> panelBoundsWithin (juce::Rectangle<int> area);

    /** The panel: every control, bound to its parameter, laid out in design pixels. */
    class Content : public juce::Component
    {
    public:
        explicit Content (LowPassAudioProcessor&);
        ~Content() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        /** The panel itself is nothing to screen readers: its controls are the editor's elements. */
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        /** One frame of the vertical-blank clock (seconds): the graph glides, then everything the
            frame changed goes to the window at once. Public so frame times can be fed in. */
        void onVerticalBlank (double timestampSeconds);

        static constexpr float margin = 28.0f;

    private:
        using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        juce::SharedResourcePointer<BrandFonts> fonts;

    public:
        // Declaration order matters: the readouts and the display read their sliders' values when
        // they are built, after the attachments have given the sliders the parameters' values; and
        // they go before the attachments, which go before the sliders.
        Knob cutoffKnob, resonanceKnob;
        Fader mixFader, outputFader;
        Attachment cutoffAttachment, resonanceAttachment, mixAttachment, outputAttachment;
        ValueReadout cutoffReadout, resonanceReadout, mixReadout, outputReadout;
        ResponseDisplay responseDisplay;

        juce::Rectangle<float> frequencyCaptionArea, resonanceCaptionArea, mixCaptionArea, outputCaptionArea;

        /** The keyboard: the focus order and its ring, and each control's keys (after the controls,
            so that a key's gesture still open ends while it can reach the host). */
        KeyboardFocus keyboard;

    private:
        SliderKeys cutoffKeys, resonanceKeys, mixKeys, outputKeys;
        NodeKeys nodeKeys;
        ReadoutKeys cutoffReadoutKeys, resonanceReadoutKeys, mixReadoutKeys, outputReadoutKeys;

        FrameRepaints& repaints; // the panel's cached image, owned by the panel
        juce::VBlankAttachment frameClock; // after the display: goes first

        // The header's texts lie above the graph, the footer's below the fader rows.
        static constexpr int headerBottom = 94, footerTop = 530;
        const float titleWidth; // of "SORVEL" in the title font: the rule under it is as wide
        JUCE_DECLARE_NON_COPYABLE (Content)
    };

    Content& getContent() { return content; }

private:
    LowPassAudioProcessor& processorRef;
    SorvelLookAndFeel lookAndFeel;
    Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassFilterGUI)
};
