#pragma once

#include <juce_core/juce_core.h>

namespace sorvel::test
{
/** The text of a fresh instance's state, as it saves it. */
inline const juce::String freshStateText =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters editorWidth="0"><PARAM id="cutoff" value="1000.0"/>)"
    R"(<PARAM id="output" value="0.5"/><PARAM id="resonance" value="0.5"/><PARAM id="wetDry" value="1.0"/></Parameters>)";

/** The plug-in's state container: "VC2!" magic, a little-endian length, UTF-8 XML text, a zero byte. */
inline juce::MemoryBlock stateBlob (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock withLengthWord (juce::MemoryBlock blob, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    bytes[4] = (juce::uint8) (length & 0xff);
    bytes[5] = (juce::uint8) ((length >> 8) & 0xff);
    bytes[6] = (juce::uint8) ((length >> 16) & 0xff);
    bytes[7] = (juce::uint8) ((length >> 24) & 0xff);
    return blob;
}

inline juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}
} // namespace sorvel::test
