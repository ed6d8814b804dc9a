#pragma once

#include "BareXServer.h"
#include "EditorHarness.h"

#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorvel::test
{
/** The window manager's atoms, made before JUCE opens its display (at the program's start), which
    looks them up once; kept for the program's life. */
inline const DesktopAtoms desktopAtoms;

/** The editor in a window of its own (a display is needed: the test command runs in Xvfb), holding
    the keyboard's focus as a window a user clicked would. Keys go in through the window's peer, as
    the system's key events do: the focused control first, then its parents, and JUCE's Tab fallback
    last. KeyPress::isKeyCurrentlyDown knows of no key here, so a key's release is seen as the
    release of every key. */
struct FocusedEditor : ::testing::Test
{
    FocusedEditor()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->grabKeyboardFocus();
        host.clear();
    }

    ~FocusedEditor() override
    {
        if (editor != nullptr) // a test may have closed it
            editor->removeFromDesktop();
    }

    void SetUp() override { ASSERT_TRUE (editor->hasKeyboardFocus (false)) << "the window could not take the focus"; }

    juce::ComponentPeer& peer() { return *editor->getPeer(); }

    /** A key goes down (or repeats, held); true when the editor used it. */
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }
    void release() { peer().handleKeyUpOrDown (false); }
    bool tap (const juce::KeyPress& key)
    {
        const bool used = press (key);
        release();
        return used;
    }
    static juce::KeyPress key (int code, juce::ModifierKeys::Flags mods = juce::ModifierKeys::noModifiers)
    {
        return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
    }

    /** The mouse through the window, as the system's events come (so a press reaches the panel's
        listeners and the control under it, which takes the focus): at a point of the window. */
    void mouseDown (juce::Point<float> at) { mouse (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
    void mouseUp (juce::Point<float> at) { mouse (at, {}); }
    void click (juce::Point<float> at)
    {
        mouseDown (at);
        mouseUp (at);
    }
    void mouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, (juce::int64) (++mouseTime));
    }

    /** Focus on a control as a click would give it, without a click's other effects. */
    void focus (juce::Component& c) { c.grabKeyboardFocus(); }
    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    float value (const ParameterSpec& spec) { return processor->parameterState.getRawParameterValue (spec.id)->load(); }

    std::unique_ptr<LowPassAudioProcessor> processor = makeProcessor (2);
    HostView host { *processor };
    std::unique_ptr<LowPassFilterGUI> editor = std::make_unique<LowPassFilterGUI> (*processor);
    LowPassFilterGUI::Content& panel = editor->getContent();
    juce::uint32 mouseTime = juce::Time::getMillisecondCounter();
};
} // namespace sorvel::test
