#include "KeyboardFocus.h"

#include "Theme.h"
#include "compat/JuceCompatGui.h"

namespace
{
// The ring's gap to the control it marks; a readout's ring reaches this far beyond its text.
constexpr float roundGap = 3.0f, boxGap = 2.0f, textPadX = 6.0f, textPadY = 3.0f;
constexpr float corner = 4.0f;
} // namespace

KeyboardFocus::RingComponent::RingComponent()
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

void KeyboardFocus::RingComponent::paint (juce::Graphics& g)
{
    // The component reaches a thickness beyond the ring's line all round.
    const auto line = getLocalBounds().toFloat().reduced (ringThickness);
    g.setColour (Theme::fogLight);
    if (round)
        g.drawEllipse (line, ringThickness);
    else
        g.drawRoundedRectangle (line, corner, ringThickness);
}

KeyboardFocus::KeyboardFocus (juce::Component& p, std::vector<Stop> order, std::function<void (juce::Component&, bool)> drawsOwnRing)
    : panel (p), stops (std::move (order)), ownRing (std::move (drawsOwnRing))
{
    for (size_t i = 0; i < stops.size(); ++i)
    {
        stops[i].control->setWantsKeyboardFocus (true);
        stops[i].control->setExplicitFocusOrder ((int) i + 1);
    }
    panel.addChildComponent (ring);
    ring.setAlwaysOnTop (true);
    panel.addMouseListener (this, true);
}

KeyboardFocus::~KeyboardFocus()
{
    detach();
    panel.removeMouseListener (this);
}

void KeyboardFocus::attachTo (juce::Component& e)
{
    detach();
    editor = &e;
    editor->addKeyListener (this);
}

void KeyboardFocus::detach()
{
    if (editor != nullptr)
        editor->removeKeyListener (this);
    editor = nullptr;
}

void KeyboardFocus::keyboardUsed()
{
    keyboardInUse = true;
    follow();
}

void KeyboardFocus::enter (bool forwards)
{
    keyboardInUse = true;
    if (! stops.empty())
        focus (forwards ? 0 : stops.size() - 1);
    follow();
}

void KeyboardFocus::frame()
{
    // A window embedded in a host's (an LV2 UI, whose keys the host passes on while its own window
    // holds the system's focus) takes the focus when the keyboard first moves in it, and on taking
    // it gives it to the editor, over the control Tab went to: while the keyboard is used, that
    // control takes it back.
    if (keyboardInUse && lastKeyboardStop != nullptr && editor != nullptr && editor->hasKeyboardFocus (false))
        lastKeyboardStop->grabKeyboardFocus();

    // A window that holds the editor may keep the focus itself (the Standalone's does), where no key
    // reaches the editor: the editor takes it, so that Tab leads into the controls.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        editor != nullptr && focused != nullptr && focused->isParentOf (editor) && editor->isShowing())
        editor->grabKeyboardFocus();

    follow();
}

const KeyboardFocus::Stop* KeyboardFocus::focusedStop() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    for (const auto& stop : stops)
        if (stop.control == focused)
            return &stop;
    return nullptr;
}

void KeyboardFocus::focus (size_t index)
{
    // A stop that cannot take the focus (hidden or disabled) is passed over.
    for (size_t tries = 0; tries < stops.size(); ++tries)
    {
        auto* control = stops[(index + tries) % stops.size()].control;
        if (! control->isShowing() || ! control->isEnabled())
            continue;

        // A readout's open text field holds the rest modal: it is told, as a click elsewhere tells
        // it (it takes the typed value and closes), before the focus goes on.
        if (control->isCurrentlyBlockedByAnotherModalComponent())
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->inputAttemptWhenModal();
        if (! control->isCurrentlyBlockedByAnotherModalComponent())
            control->grabKeyboardFocus();
        lastKeyboardStop = control;
        return;
    }
}

bool KeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // With any modifier: a JUCE window takes Tab for its focus whatever else is held.
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;

    const bool forwards = ! key.getModifiers().isShiftDown();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto n = stops.size();
    for (size_t i = 0; i < n; ++i)
    {
        // A readout's text field counts as the readout: Tab leaves it for the next control.
        if (stops[i].control == focused || stops[i].control->isParentOf (focused))
        {
            keyboardInUse = true;
            focus (forwards ? (i + 1) % n : (i + n - 1) % n);
            follow();
            return true;
        }
    }
    enter (forwards);
    return true;
}

void KeyboardFocus::mouseDown (const juce::MouseEvent& e)
{
    keyboardInUse = false;
    lastKeyboardStop = nullptr;
    // The panel's ground takes no focus of its own: a press there leaves no control focused, so that
    // Tab begins again at the first.
    if (e.eventComponent == &panel && editor != nullptr && editor->isShowing())
        editor->grabKeyboardFocus();
    follow();
}

juce::Rectangle<float> KeyboardFocus::ringArea (const Stop& stop) const
{
    const auto bounds = stop.control->getBounds().toFloat();
    switch (stop.ring)
    {
        case Ring::round:
        {
            const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f + roundGap;
            return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (bounds.getCentre());
        }
        case Ring::text:
            if (auto* label = dynamic_cast<juce::Label*> (stop.control))
            {
                if (label->getText() != measuredText)
                {
                    measuredText = label->getText();
                    measuredWidth = sorvel::compat::getStringWidth (label->getFont(), measuredText);
                }
                const juce::Rectangle<float> text (measuredWidth + 2.0f * textPadX, label->getFont().getHeight() + 2.0f * textPadY);
                return label->getJustificationType().appliedToRectangle (text, bounds.expanded (textPadX, 0.0f));
            }
            return bounds.expanded (boxGap);
        case Ring::box:
        case Ring::ownDrawing:
            break;
    }
    return bounds.expanded (boxGap);
}

void KeyboardFocus::follow()
{
    const auto* shown = keyboardInUse ? focusedStop() : nullptr;

    // A control that draws its own ring is told when that changes (the ring follows it as it moves).
    auto* ownShown = shown != nullptr && shown->ring == Ring::ownDrawing ? shown->control : nullptr;
    if (ownShown != ownRingOn && ownRing != nullptr)
    {
        if (ownRingOn != nullptr)
            ownRing (*ownRingOn, false);
        if (ownShown != nullptr)
            ownRing (*ownShown, true);
    }
    ownRingOn = ownShown;

    if (shown == nullptr || shown->ring == Ring::ownDrawing)
    {
        ring.setVisible (false);
        return;
    }

    const auto area = ringArea (*shown).expanded (ringThickness).getSmallestIntegerContainer();
    ring.round = shown->ring == Ring::round;
    if (ring.getBounds() != area)
        ring.setBounds (area);
    ring.setVisible (true);
    ring.toFront (false);
}
