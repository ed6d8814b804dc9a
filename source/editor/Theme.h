#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's palette. Every control draws with these; a translucent variant keeps a colour's RGB
    and replaces its alpha byte (juce::Colour::withAlpha). */
namespace Theme
{
inline const juce::Colour background { 0xff0a0a0a }; // editor, panel, graph background, node backing
inline const juce::Colour surface    { 0xff111111 }; // value being edited, plot area
inline const juce::Colour line       { 0xff262626 }; // unlit tracks, 0 dB line, frames
inline const juce::Colour lineStrong { 0xff4d4d4d }; // edit outlines, resize corner at rest
inline const juce::Colour text       { 0xfff5f5f5 }; // main text and highlights, curve and node
inline const juce::Colour textSoft   { 0xffcfcfcf }; // value readouts at rest
inline const juce::Colour muted      { 0xffa3a3a3 }; // captions, subtitle, active resize corner
inline const juce::Colour dim        { 0xff5c5c5c }; // footer, axis labels
inline const juce::Colour fog        { 0xff4c5c66 }; // text selection, fill under the curve
inline const juce::Colour fogLight   { 0xffa3b4be }; // lit tracks, focus outline, marker, glow, halo
} // namespace Theme
