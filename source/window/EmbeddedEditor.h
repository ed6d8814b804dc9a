#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace sorvel
{
/** The plug-in's editor in a window that a host embeds in one of its own, for the formats whose
    wrappers are ours (the LV2 UI; CLAP's gui): what JUCE's own wrappers do for the VST3 and the AU.

    The host speaks in its own pixels and may draw at a scale (2 on a display of twice the density):
    sizes go to and come from it in those pixels, and the editor is drawn at the scale, through a frame
    that holds it as JUCE's VST3 wrapper holds its editors. The host may give the window any size,
    larger, smaller or of other proportions than the editor's; the panel then keeps its proportions in
    the middle (LowPassFilterGUI), and the window tells the host its limits. Message thread only. */
class EmbeddedEditor : private juce::ComponentListener
{
public:
    /** The processor's editor, or nothing when it has one open already (an editor has one owner). */
    static std::unique_ptr<EmbeddedEditor> create (juce::AudioProcessor&, double scale);
    ~EmbeddedEditor() override;

    /** Shows the editor inside the host's window (an X11 Window, an HWND, an NSView). */
    void attachTo (void* parentWindow);
    void* getWindowHandle() const;
    void setVisible (bool);

    /** The host's scale: 1 draws the editor at its own pixel size, 1.5 half as large again. Values that
        are no scale (0, negative, NaN, absurdly large) are ignored. */
    void setScale (double);
    double getScale() const noexcept { return scale; }

    /** The window's size in the host's pixels. */
    juce::Point<int> getSize() const;
    /** The host gives the window this size (its pixels): the editor takes it, whatever it is, from a
        pixel a side up to largestSide. */
    void setSize (juce::Point<int> hostPixels);

    /** No larger than a display has (8K's 7680 wide, with room): past that the window would show nothing
        more, and drawing it would take memory by the gigabyte (a host asking for 16384 a side had the
        window take a gigabyte). */
    static constexpr int largestSide = 8192;
    /** The size the editor would take for one a host offers: its proportions, within its limits, as
        large as fits (the smallest there is where nothing fits). */
    juce::Point<int> fitSize (juce::Point<int> hostPixels) const;
    juce::Point<int> getMinimumSize() const;
    juce::Point<int> getMaximumSize() const;

    /** Tells the window's embedder the window's limits again (X11: its size hints, which JUCE rewrites
        without them as it settles a new size). Done on attaching and on a new scale. */
    void publishSizeLimits();

    /** Takes the size of the host's window that holds this one, where that is a size the editor can
        take: for hosts that let the editor resize its own window but keep theirs as it was (the
        editor's corner dragged smaller than the host allows). Known on X11 only. */
    void matchHostWindow();

    /** Told the size (the host's pixels) the window should have: the editor changed it itself (a drag of
        its resize corner), or the host gave less than the smallest the panel takes. */
    std::function<void (juce::Point<int>)> onResize;

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    /** What a scale factor from a host or a desktop may be. */
    static bool isUsableScale (double) noexcept;

private:
    EmbeddedEditor (juce::AudioProcessor&, juce::AudioProcessorEditor*, double scale);

    class Frame;

    /** The editor's pixels per frame pixel: the host's scale, less what the platform already scales
        the frame's window by. */
    double editorScale() const;
    double platformScale() const;
    juce::Point<int> toHost (juce::Point<int> editorPixels) const;
    juce::Point<int> toEditor (juce::Point<int> hostPixels) const;
    void applyScale();
    void fitEditorToFrame();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;
    void* hostWindow = nullptr;
    juce::ComponentBoundsConstrainer frameLimits;
    double scale = 1.0;
    bool resizing = false; // frame and editor are being matched: their resizes are ours
};
} // namespace sorvel
