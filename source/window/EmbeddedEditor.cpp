#include "window/EmbeddedEditor.h"

#include "window/X11Desktop.h"

#include <cmath>

namespace sorvel
{
/** The window the host embeds: it holds the editor, drawn at the host's scale, and gives it its size. */
class EmbeddedEditor::Frame : public juce::Component
{
public:
    explicit Frame (EmbeddedEditor& o) : owner (o) { setOpaque (true); }

    // The editor covers all of it but for a rounding's sliver at the edges.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (owner.editor->findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override { owner.fitEditorToFrame(); }

    // With nothing focused, keys come to this window itself (a host that passes its keys down without
    // giving the window the system's focus, as suil does): the editor takes the focus, then the key,
    // as if the window were the editor's own.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (passingOn)
            return false;
        owner.editor->grabKeyboardFocus();
        auto* peer = getPeer();
        if (peer == nullptr || ! owner.editor->hasKeyboardFocus (true))
            return false;
        const juce::ScopedValueSetter<bool> once (passingOn, true);
        return peer->handleKeyPress (key);
    }

private:
    EmbeddedEditor& owner;
    bool passingOn = false;
};

std::unique_ptr<EmbeddedEditor> EmbeddedEditor::create (juce::AudioProcessor& processor, double scale)
{
    if (processor.getActiveEditor() != nullptr)
        return nullptr;
    auto* editor = processor.createEditorIfNeeded();
    if (editor == nullptr)
        return nullptr;
    return std::unique_ptr<EmbeddedEditor> (new EmbeddedEditor (processor, editor, scale));
}

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessor& p, juce::AudioProcessorEditor* e, double hostScale)
    : processor (p), editor (e), frame (std::make_unique<Frame> (*this))
{
    if (isUsableScale (hostScale))
        scale = hostScale;
    frame->addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    applyScale();
}

EmbeddedEditor::~EmbeddedEditor()
{
    editor->removeComponentListener (this);
    processor.editorBeingDeleted (editor.get());
    editor.reset(); // ends a drag still open, whose gesture end reaches the processor's listeners
    frame.reset();
}

bool EmbeddedEditor::isUsableScale (double s) noexcept { return std::isfinite (s) && s >= 0.25 && s <= 8.0; }

void EmbeddedEditor::attachTo (void* parentWindow)
{
    hostWindow = parentWindow;
#if JUCE_LINUX
    frame->addToDesktop (juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowHasTitleBar, parentWindow);
    // A resizable window with a constrainer is one whose limits JUCE's X11 peer tells the embedder
    // (where it can: it rewrites its hints with every resize).
    if (auto* peer = frame->getPeer())
        peer->setConstrainer (&frameLimits);
#else
    // A plain child of the host's window: on Windows a title bar would make it a window of its own
    // (owned by the host's, not inside it), and there a constrainer would hold the host's sizes to the
    // limits, which the host has from the plug-in instead.
    frame->addToDesktop (0, parentWindow);
#endif
    applyScale(); // the platform's own scale for the window is known now
    frame->setVisible (true);
    publishSizeLimits();
}

void EmbeddedEditor::publishSizeLimits()
{
#if JUCE_LINUX
    if (! frame->isOnDesktop())
        return;
    // JUCE's own requests first (a round trip sends them), so that these hints are the window's last.
    juce::Desktop::getInstance().getMousePosition();
    const auto least = getMinimumSize(), most = getMaximumSize(), now = getSize();
    x11::publishSizeHints (frame->getWindowHandle(), least.x, least.y, most.x, most.y, now.x, now.y);
#endif
}

void* EmbeddedEditor::getWindowHandle() const { return frame->getWindowHandle(); }

void EmbeddedEditor::setVisible (bool shouldBeVisible) { frame->setVisible (shouldBeVisible); }

void EmbeddedEditor::setScale (double newScale)
{
    if (! isUsableScale (newScale))
        return;
    scale = newScale;
    applyScale();
    publishSizeLimits();
}

double EmbeddedEditor::platformScale() const
{
    if (auto* peer = frame->getPeer())
        return peer->getPlatformScaleFactor();
    return 1.0;
}

double EmbeddedEditor::editorScale() const { return scale / platformScale(); }

juce::Point<int> EmbeddedEditor::toHost (juce::Point<int> editorPixels) const
{
    return { juce::roundToInt (editorPixels.x * scale), juce::roundToInt (editorPixels.y * scale) };
}

juce::Point<int> EmbeddedEditor::toEditor (juce::Point<int> hostPixels) const
{
    return { juce::roundToInt (hostPixels.x / scale), juce::roundToInt (hostPixels.y / scale) };
}

juce::Point<int> EmbeddedEditor::getSize() const
{
    const auto p = platformScale();
    return { juce::roundToInt (frame->getWidth() * p), juce::roundToInt (frame->getHeight() * p) };
}

void EmbeddedEditor::setSize (juce::Point<int> hostPixels)
{
    const auto p = platformScale();
    const auto side = [p] (int pixels) { return juce::roundToInt (juce::jlimit (1, largestSide, pixels) / p); };
    frame->setSize (juce::jmax (1, side (hostPixels.x)), juce::jmax (1, side (hostPixels.y)));
}

juce::Point<int> EmbeddedEditor::fitSize (juce::Point<int> hostPixels) const
{
    const auto* limits = editor->getConstrainer();
    if (limits == nullptr)
        return getSize();
    double width = hostPixels.x / scale, height = hostPixels.y / scale;
    const double aspect = limits->getFixedAspectRatio();
    if (aspect > 0.0)
    {
        if (! (height > 0.0) || width / height > aspect)
            width = height * aspect;
        width = juce::jlimit ((double) limits->getMinimumWidth(), (double) limits->getMaximumWidth(), width);
        // The height as the editor's constrainer rounds it, so that the size fitted is one it keeps.
        const int editorWidth = juce::roundToInt (width);
        return toHost ({ editorWidth, juce::roundToInt (editorWidth / aspect) });
    }
    return toHost ({ juce::roundToInt (juce::jlimit ((double) limits->getMinimumWidth(), (double) limits->getMaximumWidth(), width)),
                     juce::roundToInt (juce::jlimit ((double) limits->getMinimumHeight(), (double) limits->getMaximumHeight(), height)) });
}

juce::Point<int> EmbeddedEditor::getMinimumSize() const
{
    const auto* limits = editor->getConstrainer();
    return limits == nullptr ? getSize() : toHost ({ limits->getMinimumWidth(), limits->getMinimumHeight() });
}

juce::Point<int> EmbeddedEditor::getMaximumSize() const
{
    const auto* limits = editor->getConstrainer();
    return limits == nullptr ? getSize() : toHost ({ limits->getMaximumWidth(), limits->getMaximumHeight() });
}

void EmbeddedEditor::applyScale()
{
    const auto t = editorScale();
    editor->setScaleFactor ((float) t);
    if (const auto* limits = editor->getConstrainer())
        frameLimits.setSizeLimits (juce::roundToInt (limits->getMinimumWidth() * t), juce::roundToInt (limits->getMinimumHeight() * t),
                                   juce::roundToInt (limits->getMaximumWidth() * t), juce::roundToInt (limits->getMaximumHeight() * t));
    const juce::ScopedValueSetter<bool> ours (resizing, true);
    frame->setSize (juce::jmax (1, juce::roundToInt (editor->getWidth() * t)), juce::jmax (1, juce::roundToInt (editor->getHeight() * t)));
}

void EmbeddedEditor::fitEditorToFrame()
{
    if (resizing)
        return;
    // Whatever the host gives: the editor places its panel within it.
    {
        const juce::ScopedValueSetter<bool> ours (resizing, true);
        const auto t = editorScale();
        editor->setBounds (0, 0, juce::jmax (1, juce::roundToInt (frame->getWidth() / t)), juce::jmax (1, juce::roundToInt (frame->getHeight() / t)));
    }
    // Too small for the whole panel (it shows its top left meanwhile): the host hears what it takes.
    const auto given = getSize(), least = getMinimumSize();
    if ((given.x < least.x || given.y < least.y) && onResize)
        onResize ({ juce::jmax (given.x, least.x), juce::jmax (given.y, least.y) });
}

void EmbeddedEditor::matchHostWindow()
{
    int width = 0, height = 0;
    if (! frame->isOnDesktop() || ! x11::windowSize (hostWindow, width, height))
        return;
    const auto least = getMinimumSize(), most = getMaximumSize();
    const juce::Point<int> host (width, height);
    if (host != getSize() && host.x >= least.x && host.y >= least.y && host.x <= most.x && host.y <= most.y)
        setSize (host);
}

void EmbeddedEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (resizing || ! wasResized)
        return;
    // The editor resized itself (its corner, within its limits): the window follows, and the host hears.
    {
        const juce::ScopedValueSetter<bool> ours (resizing, true);
        const auto t = editorScale();
        frame->setSize (juce::jmax (1, juce::roundToInt (editor->getWidth() * t)), juce::jmax (1, juce::roundToInt (editor->getHeight() * t)));
    }
    if (onResize)
        onResize (getSize());
}
} // namespace sorvel
